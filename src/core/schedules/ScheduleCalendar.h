#pragma once

#include "ScheduleItem.h"
#include "comm/DeviceProgram.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

// What the schedule editor shows and how it reads a group's schedules, shared by the editor and the command
// line. Texts are English whatever the system's language; times are local.

// One coloured part of a calendar cell: from startFraction × the row's height to endFraction × it,
// measured from the cell's top.
struct CalendarBand {
    std::uint32_t rgb = 0; // 0xRRGGBB
    float endFraction = 1.0F;
    float startFraction = 0.0F;
    bool overlapping = false; // another entry plays at that time too
    bool operator==(const CalendarBand&) const = default;
};

// The week calendar: column 0 the time of day, columns 1 to 7 Sunday to Saturday, rows the 24 hours.
inline constexpr int kCalendarColumns = 8;
inline constexpr int kCalendarRows = 24;
inline constexpr int kScheduleColorCount = 15;

// The colour of the k-th entry of a schedule, in the list and in the calendar; from the 16th on the
// colours repeat (k mod 15).
std::uint32_t ScheduleColor(std::size_t index);

// Sunday 00:00 of the week that holds the date.
QDateTime WeekStartOf(const QDate& date);
// "Feb 18-24, 2024", "Jan 28-Feb 03, 2024", "Dec 31, 2023-Jan 06, 2024".
QString WeekLabel(const QDateTime& weekStart);
// A day column's title: "Sun(02/18)".
QString DayColumnTitle(const QDate& day);
// Row h's label: "12:00 AM 12:30 AM" for 0, "01:00 PM 01:30 PM" for 13.
QString HourRowLabel(int hour);
// "02/18/2024 07:30:00 AM"; empty for a date that is not valid.
QString ScheduleTimeText(const AutomationDate& date);
// "No Repeat", "Every Day Until …", "Mon-Wed,Fri Until …", "Sat-Sun Until …".
QString RepeatText(const ScheduleItem& item);

// The bands of the shown week, by (column, row), and the row to bring into view.
struct WeekCalendar {
    std::map<std::pair<int, int>, std::vector<CalendarBand>> cells;
    int visibleRow = 0; // the hour of the next start (row 23 from 20:00 on)
};
// Each time an entry plays in the week colours the hours it covers, the first entry's bands painted last (on
// top): a one-off entry from start to end, a repeating one on each of its days. Where another entry plays
// at the same time the band is cut there and marked overlapping.
WeekCalendar BuildWeekCalendar(
    const std::vector<ScheduleItem>& items, const QDateTime& weekStart, const QDateTime& now);

// A group's schedule, from its members' lists in member order.
struct GroupSchedule {
    std::vector<ScheduleItem> items; // empty when the members disagree
    bool inconsistent = false; // more than one distinct list
};
GroupSchedule CombineMemberSchedules(const std::vector<std::vector<ScheduleItem>>& memberLists);

// The editor's notice at its first fill; empty when the list is to be shown.
QString ScheduleNotice(bool group, bool inconsistent, bool empty);
// "The schedules below apply to all devices in the group"
QString GroupScheduleHeading();

// The add dialog's start: now + 90 minutes on the clock's face, seconds 0, minutes 0 when they were 30 or
// less, else 30; in the hour skipped when the clocks go forward, the first half hour after it.
QDateTime DefaultScheduleStart(const QDateTime& now);
// The programs a new entry may name: on a single display its "lan" programs that are not reserved, in
// its order; for a group the names every member holds so, in ascending byte order.
std::vector<std::string> ScheduleProgramChoices(const std::vector<std::vector<DeviceProgram>>& memberLists, bool group);
