#pragma once

#include "schedules/ScheduleItem.h"
#include "shell/WindowMessage.h"

#include <QString>

#include <functional>
#include <string>
#include <vector>

class DeviceItem;

// Writing one schedule to every member of a group, shared by the schedule editor and the command line.

// The group write: each member in order gets the schedule, 500 ms apart; each answer is checked, and a member
// that did not take it leaves an Err record.
struct MemberScheduleResult {
    std::string sn;
    std::string name;
    bool written = false;
    QString notReached; // why nothing was sent to it ("not found", ...); empty when it was asked
};
// `progress(percent, text)` before each member: (i × 99 + 99) / n and "Setting schedules for <name>".
std::vector<MemberScheduleResult> WriteGroupSchedule(const std::vector<DeviceItem>& members,
    const std::vector<ScheduleItem>& items, const std::function<void(int percent, const QString& text)>& progress);
// "Program Scheduled on 3 devices Successfully" when every member took it; otherwise how many did and which
// did not, with why for a member that was not reached.
QString GroupScheduleResultText(const std::vector<MemberScheduleResult>& results);
// The group write behind the progress dialog: each member's serial number is confirmed at its address first
// (side by side), and only the members confirmed get the write; the progress messages, then code 240 with
// the text above. `done` hears the results, in the members' order, before the last message goes.
// A schedule longer than can be read back is written to no member: code 240 says why, and `done` is not
// called.
// A member marked in `unread` (by position; shorter means the rest were read) is one whose own schedule
// could not be read: the list would replace entries nobody saw, so it is left alone and named.
void RunGroupScheduleWrite(const std::vector<DeviceItem>& members, const std::vector<ScheduleItem>& items,
    const WindowHandle& window, const std::function<void(const std::vector<MemberScheduleResult>&)>& done = {},
    const std::vector<bool>& unread = {});
