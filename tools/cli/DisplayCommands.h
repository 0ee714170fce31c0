#pragma once

#include "CommandTable.h"
#include "comm/DeviceProgram.h"
#include "devices/DeviceInfo.h"
#include "devices/DeviceItem.h"
#include "schedules/ScheduleItem.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

// The commands that talk to displays: discovery and every display operation.
std::vector<Command> DisplayCommandTable();

// Shared with the group commands.

// Where a display's program list has the program: "play" and "group play" send it only when held. Held
// means an entry on the display's own storage ("lan", "usb-synced"); reserved entries are the display's own
// and count.
enum class ProgramPlace { Held, UsbOnly, Absent };
ProgramPlace PlaceOfProgram(const std::vector<DeviceProgram>& programs, const std::string& name);
// Why "play" sent nothing, naming the display and the program.
QString NotHeldText(const std::string& address, const std::string& program, ProgramPlace place);

// ADDRESS as the display commands take it: a display's IPv4 address, not a simulated one; else a usage error.
std::string DisplayAddress(const QString& text);
// The display's device information as discovery reads it, at that address; false when it did not answer.
bool ReadDisplayInfo(const std::string& address, DeviceItem& record);
// Discovery rounds as "discover" runs them; each notice goes to `notify`.
void RunDiscovery(int rounds, const std::function<void(const DeviceInfo&)>& notify);
// The schedule file FILE.json as "schedule ADDRESS set" reads it; a file that cannot be read or holds a
// refused entry is a local error.
std::vector<ScheduleItem> ReadScheduleArgument(const QString& path);
