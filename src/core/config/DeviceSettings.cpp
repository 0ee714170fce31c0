/*
 * Words the device panel shows, and the display operations behind it that take several requests.
 * ChooseProgramEntries sorts a display's program list into what the combo and radios offer, and
 * IdentitySteps builds the identity page and the requests that show it. RunFactoryReset wraps
 * FactoryReset in progress messages, then closes the dialog with ResetReportText. ResetReportText
 * words the ResetReport that FactoryReset fills from the device's own reset steps.
 */
#include "DeviceSettings.h"

#include "DeviceCommands.h"
#include "comm/CTerminalInterface.h"
#include "devices/DeviceInfo.h"
#include "programs/ProgramFiles.h"
#include "shell/Progress.h"
#include "shell/TextUtil.h"

#include <QStringList>

namespace {

// Progress values sent just before and just after the reset requests; the closing text goes with
// kProgressFinishedWithMessage instead.
constexpr int kResetStartedPercent = 40;
constexpr int kResetDonePercent = 100;

// "its clock was set to follow this computer's and its schedule was cleared", of the steps given.
QString StepsText(bool clock, bool schedule)
{
    // Both steps give "a and b", one gives that step alone, and none gives an empty text, which
    // ResetReportText takes as nothing to add.
    QStringList steps;
    if (clock)
        steps << QStringLiteral("its clock was set to follow this computer's");
    if (schedule)
        steps << QStringLiteral("its schedule was cleared");
    return steps.join(QStringLiteral(" and "));
}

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
    // Any other value, unknown ones included, is worded as LAN.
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
    // Example: [reserved, lan A, usb B playing, lan C playing] gives names A, C, playing 1 and
    // both USB flags true. The playing index is read before the push, so it is the slot the name
    // then takes; when several internal programs play, the last one wins.
    for (const DeviceProgram& program : programs) {
        if (program.isReserved)
            continue;
        // Other storage types are neither offered nor counted.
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
    // The limit is on UTF-8 bytes, so a short name made of multibyte characters can still fail.
    return CTerminalInterface::FitsNameBody(ToUtf8(name));
}

QString NameTooLongMessage()
{
    return QStringLiteral("The name is too long.");
}

DeviceSteps IdentitySteps(const std::string& name, const std::string& sn)
{
    // The identity program is built once, here, and moved into the last closure, so queued steps
    // upload the page as built now; the requests' own results are discarded.
    return {RequestStep([](CTerminalInterface& device) { device.SetDviInput(); }), PauseStep(kInputSettleMs),
        RequestStep([](CTerminalInterface& device) { device.SetOffset(0, 0); }), PauseStep(kInputSettleMs),
        RequestStep([program = IdentityProgram(name, sn)](
                        CTerminalInterface& device) { device.UploadProgramFile(kIdentityProgramName, program); })};
}

void ShowIdentity(CTerminalInterface& terminal, const DeviceInfo& record)
{
    RunDeviceSteps(terminal, IdentitySteps(record.name, record.sn));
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

QString ResetReportText(const ResetReport& report)
{
    const ResetSteps& steps = report.steps;
    // A display that was not reset lists only the steps that did happen; one that was lists the
    // steps that did not.
    if (report.outcome == ResetOutcome::NotReset) {
        QString text = QStringLiteral("The device was not reset: it did not answer the reset request or refused it.");
        const QString changed = StepsText(steps.clockSet, steps.scheduleCleared);
        if (!changed.isEmpty())
            text += QStringLiteral(" Before that, ") + changed + u'.';
        return text;
    }
    QString text = ResetFinishedText();
    if (report.outcome == ResetOutcome::ResetWithoutWallpaper)
        text += QStringLiteral(" The custom wallpaper could not be sent to it.");
    if (!steps.clockSet)
        text += QStringLiteral(" Its clock could not be set to follow this computer's first.");
    if (!steps.scheduleCleared)
        text += QStringLiteral(" Its schedule could not be cleared first.");
    return text;
}

ResetReport FactoryReset(CTerminalInterface& device, const ResetChoices& choices)
{
    // Stays true when no custom wallpaper is asked for, so the outcome can then only be Reset or
    // NotReset.
    bool wallpaperSent = true;
    if (choices.customWallpaper) {
        // The upload counts as sent when the device's count of unanswered exchanges did not grow
        // during it.
        const int unansweredBefore = device.unansweredExchanges();
        device.UploadCustomWallpaper();
        wallpaperSent = device.unansweredExchanges() == unansweredBefore;
    }
    ResetReport report;
    // The reset is requested even when the wallpaper did not arrive.
    report.steps = device.Reset(choices.keepNetwork, choices.customWallpaper);
    // Without a reset the outcome keeps its default, NotReset.
    if (report.steps.reset)
        report.outcome = wallpaperSent ? ResetOutcome::Reset : ResetOutcome::ResetWithoutWallpaper;
    return report;
}

ResetReport RunFactoryReset(CTerminalInterface& device, const ResetChoices& choices, const WindowHandle& progressWindow,
    const std::function<void(ResetOutcome)>& decided)
{
    SendProgress(progressWindow, kResetStartedPercent, ResettingText());
    const ResetReport report = FactoryReset(device, choices);
    SendProgress(progressWindow, kResetDonePercent, ResettingText());
    // An empty std::function is skipped.
    if (decided)
        decided(report.outcome);
    SendProgress(progressWindow, kProgressFinishedWithMessage, ResetReportText(report));
    return report;
}
