#pragma once

#include "CliArguments.h"
#include "CommandTable.h"
#include "comm/DeviceProgram.h"
#include "devices/DeviceInfo.h"
#include "devices/DeviceItem.h"
#include "schedules/ScheduleItem.h"

#include <QString>
#include <QStringList>

#include <cstddef>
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

// The schedule actions and their pieces, shared by "schedule ADDRESS" and "group schedule GROUP".
extern const QStringList kScheduleActions;
// The entry "add" describes: --program, --from, --to, and for a repeating one --days, --start and --until
// (a week after the start when left out). Input that makes no entry is a usage error.
ScheduleItem ScheduleEntryArgument(Arguments& arguments);
// N of "remove N", counted from 1 as "get" lists the entries.
std::size_t ScheduleEntryNumber(Arguments& arguments);
// Removes entry N; a usage error when there is none.
void RemoveScheduleEntry(std::vector<ScheduleItem>& items, std::size_t number);
// A usage error unless the program is one a new entry may name (ScheduleProgramChoices).
void RequireSchedulableProgram(
    const std::vector<std::vector<DeviceProgram>>& programLists, bool group, const std::string& program);
// Before a schedule with a new last entry is written: too long a list is refused, overlaps of the new entry
// are told on standard error.
void CheckScheduleAddition(const std::vector<ScheduleItem>& items);
// One JSON line per pair of entries that overlap, and a sentence on standard error.
void PrintScheduleOverlaps(const std::vector<ScheduleItem>& items);
