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

QString VirtualConnectionText()
{
    return QStringLiteral("Virtual");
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

QString ResetOutcomeText(ResetOutcome outcome)
{
    switch (outcome) {
    case ResetOutcome::Reset:
        break;
    case ResetOutcome::ResetWithoutWallpaper:
        return ResetFinishedText() + QStringLiteral(" The custom wallpaper could not be sent to it.");
    case ResetOutcome::NotReset:
        return QStringLiteral("The device was not reset: it did not answer the reset request or refused it.");
    }
    return ResetFinishedText();
}

ResetOutcome FactoryReset(CTerminalInterface& device, const ResetChoices& choices)
{
    bool wallpaperSent = true;
    if (choices.customWallpaper) {
        const int unansweredBefore = device.unansweredExchanges();
        device.UploadCustomWallpaper();
        wallpaperSent = device.unansweredExchanges() == unansweredBefore;
    }
    if (!device.Reset(choices.keepNetwork, choices.customWallpaper))
        return ResetOutcome::NotReset;
    return wallpaperSent ? ResetOutcome::Reset : ResetOutcome::ResetWithoutWallpaper;
}

ResetOutcome RunFactoryReset(CTerminalInterface& device, const ResetChoices& choices,
    const WindowHandle& progressWindow, const std::function<void(ResetOutcome)>& decided)
{
    SendProgress(progressWindow, kResetStartedPercent, ResettingText());
    const ResetOutcome outcome = FactoryReset(device, choices);
    SendProgress(progressWindow, kResetDonePercent, ResettingText());
    if (decided)
        decided(outcome);
    SendProgress(progressWindow, kProgressFinishedWithMessage, ResetOutcomeText(outcome));
    return outcome;
}
