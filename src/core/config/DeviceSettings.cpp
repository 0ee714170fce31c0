#include "DeviceSettings.h"

#include "DeviceCommands.h"
#include "comm/CTerminalInterface.h"
#include "devices/DeviceInfo.h"
#include "programs/ProgramFiles.h"
#include "shell/Progress.h"
#include "shell/TextUtil.h"

#include <chrono>
#include <thread>

namespace {

constexpr int kResetStartedPercent = 40;
constexpr int kResetDonePercent = 100;

} // namespace

QString ConnectionTypeText(int connectionType)
{
    switch (connectionType) {
    case ConnectionUsb:
        return QStringLiteral("USB");
    case ConnectionHotspot:
        return QStringLiteral("WiFi Hotspot");
    case ConnectionNetwork:
        return QStringLiteral("WiFi");
    default:
        return QStringLiteral("LAN");
    }
}

ProgramChoices ChooseProgramEntries(const std::vector<DeviceProgram>& programs)
{
    ProgramChoices choices;
    for (const DeviceProgram& program : programs) {
        if (program.isReserved)
            continue;
        if (program.storageType == "lan") {
            if (program.isPlaying)
                choices.playing = static_cast<int>(choices.names.size());
            choices.names.push_back(program.name);
        } else if (program.storageType == "usb" || program.storageType == "usb-synced") {
            choices.hasUsbProgram = true;
            choices.usbPlaying = choices.usbPlaying || program.isPlaying;
        }
    }
    return choices;
}

bool DeviceNameFits(const QString& name)
{
    return CTerminalInterface::FitsNameBody(ToUtf8(name));
}

QString NameTooLongMessage()
{
    return QStringLiteral("The name is too long.");
}

void ShowIdentity(CTerminalInterface& terminal, const DeviceInfo& record)
{
    terminal.SetDviInput();
    std::this_thread::sleep_for(std::chrono::milliseconds(kInputSettleMs));
    terminal.SetOffset(0, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(kInputSettleMs));
    terminal.UploadProgramFile(kIdentityProgramName, IdentityProgram(record.name, record.sn));
}

std::string IdentityProgram(const std::string& name, const std::string& sn)
{
    return BuildTextProgram(FitTextProgramText(name + '\n' + sn));
}

QString ResettingText()
{
    return QStringLiteral("Resetting device");
}

QString ResetFinishedText()
{
    return QStringLiteral("The device has been reset, it will automatically reboot. If you lose connection to the "
                          "device, re-connect after it restarts.");
}

void FactoryReset(CTerminalInterface& device, const ResetChoices& choices)
{
    if (choices.customWallpaper)
        device.UploadCustomWallpaper();
    device.Reset(choices.keepNetwork, choices.customWallpaper);
}

void RunFactoryReset(CTerminalInterface& device, const ResetChoices& choices, const WindowHandle& progressWindow)
{
    SendProgress(progressWindow, kResetStartedPercent, ResettingText());
    FactoryReset(device, choices);
    SendProgress(progressWindow, kResetDonePercent, ResettingText());
    SendProgress(progressWindow, kProgressFinishedWithMessage, ResetFinishedText());
}
