#pragma once

#include "comm/CTerminalInterface.h"
#include "comm/DeviceProgram.h"
#include "comm/DeviceSteps.h"
#include "shell/WindowMessage.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class DeviceInfo;

// How a display is reached, as the device panel words it.
QString ConnectionTypeText(int connectionType);
// A simulated display's, whatever its record says.
QString VirtualConnectionText();

// What the program combo and the input radios show for the programs stored on a display. The display's
// own reserved programs are left out; programs on its USB drive are not offered by name.
struct ProgramChoices {
    std::vector<std::string> names; // the internal ("lan") programs, in the display's order
    int playing = -1; // index into names of the one playing, -1 when none of them is
    bool hasUsbProgram = false;
    bool usbPlaying = false;
};
ProgramChoices ChooseProgramEntries(const std::vector<DeviceProgram>& programs);

// A display name must fit the rename request: at most this many bytes of UTF-8 once JSON-escaped.
inline constexpr std::size_t kMaxDeviceNameBytes = 93;
bool DeviceNameFits(const QString& name);
// Shown (caption "Lumaslab") when it does not.
QString NameTooLongMessage();

// The identity page: a text program with the name over the serial number, played under this name.
// IdentitySteps show it: the display's own content, a zero offset, then the page, 200 ms apart. ShowIdentity
// runs them the blocking way; the identity dialog and the fleet view queue them.
inline constexpr char kIdentityProgramName[] = "$SYS$";
// The text is cut at a UTF-8 character boundary when it would not fit the text program.
std::string IdentityProgram(const std::string& name, const std::string& sn);
DeviceSteps IdentitySteps(const std::string& name, const std::string& sn);
void ShowIdentity(CTerminalInterface& terminal, const DeviceInfo& record);

// The two choices of the reset options.
struct ResetChoices {
    bool keepNetwork = false;
    bool customWallpaper = true;
};

enum class ResetOutcome {
    Reset,
    ResetWithoutWallpaper, // reset, but the custom wallpaper did not arrive first
    NotReset, // the display did not answer the reset request or refused it
};

// How a factory reset went, with the clock and schedule requests that go before the reset request.
struct ResetReport {
    ResetOutcome outcome = ResetOutcome::NotReset;
    ResetSteps steps;

    // Reset, with everything that goes with it.
    bool complete() const { return outcome == ResetOutcome::Reset && steps.clockSet && steps.scheduleCleared; }
};

// The factory reset's requests: the custom wallpaper first when chosen, then the reset (which sets the
// clock and clears the schedule first).
ResetReport FactoryReset(CTerminalInterface& device, const ResetChoices& choices);
// The factory reset behind the progress dialog: the custom wallpaper first when chosen, then the reset,
// reported to the dialog as 40 %, 100 % and the closing text of the report (code 240) on every path.
// `decided` hears the outcome before the closing text goes, so it is known once the dialog can close.
ResetReport RunFactoryReset(CTerminalInterface& device, const ResetChoices& choices, const WindowHandle& progressWindow,
    const std::function<void(ResetOutcome)>& decided = {});
QString ResettingText();
QString ResetFinishedText();
// What the progress dialog closes with: the outcome, and what changed on a display that was not reset or
// what did not on one that was.
QString ResetReportText(const ResetReport& report);
