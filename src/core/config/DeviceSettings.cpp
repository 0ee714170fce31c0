#include "DeviceSettings.h"

#include "comm/CTerminalInterface.h"
#include "devices/DeviceInfo.h"
#include "devices/JsonEscape.h"
#include "programs/ProgramFiles.h"
#include "shell/Progress.h"
#include "shell/TextUtil.h"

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
    return JsonEscape(ToUtf8(name)).size() <= kMaxDeviceNameBytes;
}

QString NameTooLongMessage()
{
    return QStringLiteral("The name is too long.");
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

void RunFactoryReset(CTerminalInterface& device, const ResetChoices& choices, const WindowHandle& progressWindow)
{
    SendProgress(progressWindow, kResetStartedPercent, ResettingText());
    if (choices.customWallpaper)
        device.UploadCustomWallpaper();
    device.Reset(choices.keepNetwork, choices.customWallpaper);
    SendProgress(progressWindow, kResetDonePercent, ResettingText());
    SendProgress(progressWindow, kProgressFinishedWithMessage, ResetFinishedText());
}
