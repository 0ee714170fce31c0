#pragma once

#include "ScheduleItem.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// When the entries of a schedule play, shared by the schedule editor and the command line.
//
// A display plays by its clock's face: a repeating entry plays on each of its weekdays from the time of
// `start` to the time of `end` (into the next day when that time is not later), from `start` on and no
// later than `until`; a one-off entry plays from `start` to `end`. So the times here are counted on the
// clock's face, as local date-times; a window on the day the clocks go forward or back lasts an hour less
// or more, and a time the clocks skip is shown as Qt places it (an hour later).

// A span of clock-face seconds since 1899-12-30 00:00, [from, to).
struct FaceSpan {
    std::int64_t from = 0;
    std::int64_t to = 0;
    bool operator==(const FaceSpan&) const = default;
};
// The clock-face second of a date-time, to the nearest second.
std::int64_t FaceSecond(const AutomationDate& date);
std::int64_t FaceSecond(const QDateTime& local);
QDateTime FaceDateTime(std::int64_t second);

// The times the entry plays that touch [from, to), earliest first. A one-off entry is one span, whole even
// where it reaches beyond the range; a repetition's spans are cut only by `start` and `until`. An entry
// whose dates are not valid, or that ends before it starts, plays never.
std::vector<FaceSpan> FaceOccurrences(const ScheduleItem& item, std::int64_t from, std::int64_t to);

// The same as local date-times.
struct Occurrence {
    QDateTime from;
    QDateTime to;
    bool operator==(const Occurrence&) const = default;
};
std::vector<Occurrence> ScheduleOccurrences(const ScheduleItem& item, const QDateTime& from, const QDateTime& to);

// Two entries of a list that play at the same time, with the first time they do.
struct ScheduleOverlap {
    std::size_t first = 0; // the earlier in the list
    std::size_t second = 0;
    QDateTime from;
    QDateTime to;
};
// Every pair that overlaps, in list order of the first entry, then of the second.
std::vector<ScheduleOverlap> FindScheduleOverlaps(const std::vector<ScheduleItem>& items);
// The same pairs one by one, the clash as clock-face seconds, as long as `visit` returns true.
void ForEachScheduleOverlap(const std::vector<ScheduleItem>& items,
    const std::function<bool(std::size_t first, std::size_t second, const FaceSpan& clash)>& visit);

// What the schedule editor shows of the overlaps, in room for one record per entry, however many pairs: two
// thousand entries at the same time are two million pairs.
struct EntryOverlaps {
    std::size_t count = 0; // the entries it overlaps
    std::size_t other = 0; // the first of them in list order
    FaceSpan clash; // and their first clash
};
struct OverlapSummary {
    std::size_t pairs = 0;
    ScheduleOverlap first; // the first pair, when there is one
    std::vector<EntryOverlaps> entries; // one per entry
    bool complete = true; // false when stopped
};
// `stop`, asked between entries, ends the search early: the schedule it was for has changed.
OverlapSummary SummarizeScheduleOverlaps(
    const std::vector<ScheduleItem>& items, const std::function<bool()>& stop = {});

// "overlaps 'Lunch' on Tuesday 12:00–12:30", naming the other entry's program; a clash running past midnight
// names the day it ends on too: "… on Friday 23:00–Saturday 01:00".
QString OverlapText(const std::string& otherProgram, const ScheduleOverlap& overlap);
// What happens where entries overlap: the displays do not document a rule, so we say so.
QString OverlapRuleText();

// What the schedule editor refuses in an entry made or changed there, as a sentence; empty when it may go.
// Beyond what every entry must be, a repeating one needs a day and plays within each of its days.
QString CheckEditedScheduleEntry(const ScheduleItem& item);

// The weekday bit of a date.
int WeekdayBitOf(const QDate& date);
// A one-off entry played at the same times on more days: from its own day through `lastDay` on its own
// weekday and the days given. Check the result with CheckEditedScheduleEntry: a one-off entry that runs
// past midnight makes a repetition that would.
ScheduleItem RepeatOnDays(const ScheduleItem& once, int weekdays, const QDate& lastDay);

// The question "Set Schedule" asks before writing a schedule whose entries overlap; empty when none do.
QString OverlapQuestion(const std::vector<ScheduleItem>& items, const OverlapSummary& summary);
// What a list row says of the entry at `index`: its first clash, how many others it meets, and the rule.
// Empty when it meets none.
QString OverlapToolTip(const std::vector<ScheduleItem>& items, const OverlapSummary& summary, std::size_t index);
