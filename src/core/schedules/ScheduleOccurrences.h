#pragma once

#include "ScheduleItem.h"

#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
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

// "overlaps 'Lunch' on Tuesday 12:00–12:30", naming the other entry's program; a clash running past midnight
// names the day it ends on too: "… on Friday 23:00–Saturday 01:00".
QString OverlapText(const std::string& otherProgram, const ScheduleOverlap& overlap);
// What happens where entries overlap: the displays do not document a rule, so we say so.
QString OverlapRuleText();
