/*
 * Builds what the schedule page shows: a week calendar of coloured bands in hour cells, the labels
 * for weeks, days and hours, the texts for times and repetition, notices for groups, the default
 * start of a new entry, and the program names a schedule may use. BuildWeekCalendar takes each
 * entry's occurrences in the shown week from FaceOccurrences, and MarkClashes records where
 * different entries overlap. Pieces then splits each occurrence into overlapping and clear
 * stretches, and PaintSpan lays those into hour cells to the minute. Spans are whole seconds as
 * FaceSecond gives them, and painting measures them from the week's start.
 */
#include "ScheduleCalendar.h"

#include "ScheduleFile.h"
#include "ScheduleOccurrences.h"
#include "shell/TextUtil.h"

#include <QLocale>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// ScheduleColor picks from this table by entry index modulo its size, so entries past the last
// colour reuse the colours from the start.
constexpr std::array<std::uint32_t, kScheduleColorCount> kScheduleColors = {
    0xD0D8D8,
    0xE9E6AF,
    0x94A3A8,
    0xD4C9CA,
    0xB8CCB8,
    0xF0F500,
    0xB09286,
    0x80726C,
    0x828F99,
    0xB4BABF,
    0xB6BAAF,
    0x9DA197,
    0xB5C9B6,
    0x90A390,
    0x506650,
};

constexpr std::int64_t kSecondsPerDay = 86400;
constexpr int kMinutesPerDay = 24 * 60;
constexpr int kMinutesPerWeek = 7 * kMinutesPerDay;

// The C locale's names are the English ones the editor shows everywhere.
QString Format(const QDateTime& time, const char* pattern)
{
    return QLocale::c().toString(time, QString::fromLatin1(pattern));
}

QString Format(const QDate& date, const char* pattern)
{
    return QLocale::c().toString(date, QString::fromLatin1(pattern));
}

// One time an entry plays in the shown week, with the times another entry plays then too (apart and in order,
// so that a list of many entries at the same time stays one span).
struct Played {
    std::size_t entry = 0;
    FaceSpan span;
    std::vector<FaceSpan> clashes;
};

// Keeps the clash list sorted and disjoint. lower_bound finds the first span that does not end
// before clash.from, and each span from there that starts at or before clash.to is merged in.
// Adding [15,32] to [10,20],[30,40] leaves [10,40], and spans that only touch, such as [10,20] and
// [20,25], merge too.
void AddClash(std::vector<FaceSpan>& clashes, FaceSpan clash)
{
    auto at = std::lower_bound(
        clashes.begin(), clashes.end(), clash, [](const FaceSpan& a, const FaceSpan& b) { return a.to < b.from; });
    while (at != clashes.end() && at->from <= clash.to) {
        clash = {std::min(clash.from, at->from), std::max(clash.to, at->to)};
        at = clashes.erase(at);
    }
    clashes.insert(at, clash);
}

void MarkClashes(std::vector<Played>& played)
{
    // The indices are sorted rather than the spans themselves, so played keeps its painting order.
    std::vector<std::size_t> order(played.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
        [&played](std::size_t a, std::size_t b) { return played[a].span.from < played[b].span.from; });
    // Earliest first, each span meets only those that start before it ends.
    for (std::size_t a = 0; a < order.size(); ++a) {
        Played& early = played[order[a]];
        // Because the spans are sorted by start, the inner loop can stop at the first later span
        // that begins at or after early ends, since none after it can overlap. An entry's own
        // occurrences never count as clashes with each other.
        for (std::size_t b = a + 1; b < order.size() && played[order[b]].span.from < early.span.to; ++b) {
            Played& late = played[order[b]];
            if (late.entry == early.entry)
                continue;
            // The loop ensures late starts no earlier than early and before early ends, so the
            // overlap runs from late's start to the earlier end. The check drops an overlap of
            // zero length.
            const FaceSpan both{late.span.from, std::min(early.span.to, late.span.to)};
            if (both.from < both.to) {
                AddClash(early.clashes, both);
                AddClash(late.clashes, both);
            }
        }
    }
}

// The span cut where clashes begin and end, each piece with whether another entry plays then.
std::vector<std::pair<FaceSpan, bool>> Pieces(const Played& played)
{
    std::vector<std::int64_t> cuts = {played.span.from, played.span.to};
    for (const FaceSpan& clash : played.clashes) {
        cuts.push_back(clash.from);
        cuts.push_back(clash.to);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    std::vector<std::pair<FaceSpan, bool>> pieces;
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const FaceSpan piece{cuts[i], cuts[i + 1]};
        // The cuts include every clash boundary, so each piece lies either wholly inside one
        // merged clash or outside all of them.
        const bool overlapping = std::any_of(played.clashes.begin(), played.clashes.end(),
            [&piece](const FaceSpan& clash) { return clash.from <= piece.from && clash.to >= piece.to; });
        // Neighbouring pieces with the same flag are joined. For a span [0,100] with the clash
        // [20,50] the cuts are 0, 20, 50, 100, giving [0,20] clear, [20,50] overlapping and
        // [50,100] clear.
        if (pieces.empty() || pieces.back().second != overlapping)
            pieces.emplace_back(piece, overlapping);
        else
            pieces.back().first.to = piece.to;
    }
    return pieces;
}

// Colours the hours the span covers in whole minutes, cut to the week.
void PaintSpan(WeekCalendar& calendar, const FaceSpan& span, std::int64_t week, std::uint32_t rgb, bool overlapping)
{
    // Seconds become whole minutes from the week's start by integer division, which truncates
    // toward zero.
    const std::int64_t s = (span.from - week) / 60;
    const std::int64_t e = (span.to - week) / 60;
    // A span lying wholly before or after the week paints nothing.
    if (e <= 0 || s >= kMinutesPerWeek)
        return;
    const double first = static_cast<double>(std::max<std::int64_t>(s, 0)) / 60;
    const double last = static_cast<double>(std::min<std::int64_t>(e, kMinutesPerWeek)) / 60;
    const int lastHour = static_cast<int>(last);
    // Each step jumps to the next whole hour, so only the first band can start partway through a
    // cell. Minutes 90 to 200 give first = 1.5 and last ≈ 3.33, painting hour 1 from 0.5 to 1,
    // hour 2 whole, and hour 3 from 0 to about 0.33.
    for (double hour = first; hour < last; hour = std::floor(hour) + 1) {
        const int i = static_cast<int>(hour);
        CalendarBand band;
        band.rgb = rgb;
        band.startFraction = static_cast<float>(hour - i);
        band.endFraction = i == lastHour ? static_cast<float>(last - lastHour) : 1.0F;
        band.overlapping = overlapping;
        // The cell key is the day column, counted from 1 for the week's first day, and the hour
        // row 0 to 23.
        calendar.cells[{i / 24 + 1, i % 24}].push_back(band);
    }
}

// The nearest whole second, as the texts show a time.
QDateTime ToWholeSecond(const AutomationDate& date)
{
    const QDateTime time = date.toDateTime();
    if (!time.isValid())
        return {};
    // Adding 500 ms and then dropping the milliseconds rounds to the nearest second, so
    // 07:29:59.600 shows as 07:30:00.
    const QDateTime rounded = time.addMSecs(500);
    return QDateTime(rounded.date(), QTime(rounded.time().hour(), rounded.time().minute(), rounded.time().second()));
}

QString UntilText(const ScheduleItem& item)
{
    return QStringLiteral(" Until ") + ScheduleTimeText(item.until);
}

} // namespace

std::uint32_t ScheduleColor(std::size_t index)
{
    return kScheduleColors[index % kScheduleColors.size()];
}

// Sunday has dayOfWeek 7, so 7 % 7 = 0 keeps it in place, while a Wednesday (3) steps back three
// days to Sunday.
QDateTime WeekStartOf(const QDate& date)
{
    // Qt counts Monday 1 to Sunday 7; the week begins on Sunday.
    return QDateTime(date.addDays(-(date.dayOfWeek() % 7)), QTime(0, 0));
}

QString WeekLabel(const QDateTime& weekStart)
{
    const QDate first = weekStart.date();
    const QDate last = first.addDays(6);
    // A week that crosses a year shows both years, a week within one month names the month once,
    // and otherwise both months are named with the year shown once.
    if (first.year() != last.year())
        return Format(first, "MMM dd, yyyy-") + Format(last, "MMM dd, yyyy");
    if (first.month() == last.month())
        return Format(first, "MMM dd-") + Format(last, "dd, yyyy");
    return Format(first, "MMM dd-") + Format(last, "MMM dd, yyyy");
}

QString DayColumnTitle(const QDate& day)
{
    return Format(day, "ddd(MM/dd)");
}

QString HourRowLabel(int hour)
{
    // The date is fixed because only the time is formatted; hour 7 gives "07:00 AM 07:30 AM".
    const QDate day(2000, 1, 1);
    return Format(QDateTime(day, QTime(hour, 0)), "hh:mm AP ") + Format(QDateTime(day, QTime(hour, 30)), "hh:mm AP");
}

QString ScheduleTimeText(const AutomationDate& date)
{
    const QDateTime time = ToWholeSecond(date);
    return time.isValid() ? Format(time, "MM/dd/yyyy hh:mm:ss AP") : QString();
}

QString RepeatText(const ScheduleItem& item)
{
    if (item.repeat == 0)
        return QStringLiteral("No Repeat");
    return WeekdaySetText(item.weekdays) + UntilText(item);
}

WeekCalendar BuildWeekCalendar(const std::vector<ScheduleItem>& items, const QDateTime& weekStart, const QDateTime& now)
{
    WeekCalendar calendar;
    const std::int64_t week = FaceSecond(weekStart);
    const std::int64_t nowSecond = FaceSecond(now);
    // This is the fallback when no occurrence in the shown week starts after now; the row then
    // follows now's own hour.
    std::int64_t nextStart = nowSecond + 100 * kSecondsPerDay;
    // In painting order: the last entry first.
    std::vector<Played> played;
    // Counting with k-- > 0 walks the unsigned index down to 0 without wrapping.
    for (std::size_t k = items.size(); k-- > 0;) {
        // Occurrences are asked for the seven days from the week's start, in seconds.
        for (const FaceSpan& span : FaceOccurrences(items[k], week, week + kMinutesPerWeek * 60LL)) {
            played.push_back({k, span, {}});
            if (span.from > nowSecond)
                nextStart = std::min(nextStart, span.from);
        }
    }
    MarkClashes(played);
    for (const Played& each : played) {
        for (const auto& [piece, overlapping] : Pieces(each))
            PaintSpan(calendar, piece, week, ScheduleColor(each.entry), overlapping);
    }
    const QDateTime next = FaceDateTime(nextStart);
    const int hour = next.isValid() ? next.time().hour() : 0;
    // From 20:00 onward the view goes to the last row instead of the hour itself.
    calendar.visibleRow = hour >= 20 ? kCalendarRows - 1 : hour;
    return calendar;
}

GroupSchedule CombineMemberSchedules(const std::vector<std::vector<ScheduleItem>>& memberLists)
{
    std::vector<const std::vector<ScheduleItem>*> distinct;
    for (const std::vector<ScheduleItem>& list : memberLists) {
        // Lists are compared whole with ScheduleItem's ==, and identical lists are folded into
        // one. The stored pointers point into memberLists and are used only during this call.
        if (std::none_of(distinct.begin(), distinct.end(), [&list](const auto* seen) { return *seen == list; }))
            distinct.push_back(&list);
    }
    GroupSchedule combined;
    // No member lists gives a result that is neither inconsistent nor holding items. Two or more
    // different lists give inconsistent with no items.
    combined.inconsistent = distinct.size() > 1;
    if (distinct.size() == 1)
        combined.items = *distinct.front();
    return combined;
}

QString ScheduleNotice(bool group, bool inconsistent, bool empty)
{
    // Inconsistency is reported ahead of emptiness.
    if (inconsistent)
        return QStringLiteral("The schedules across the devices in this group are inconsistent.");
    if (!empty)
        return {};
    return group ? QStringLiteral("There is no program scheduled on the devices in this group.")
                 : QStringLiteral("There is no program scheduled on the current device.");
}

QString GroupScheduleHeading()
{
    return QStringLiteral("The schedules below apply to all devices in the group");
}

QDateTime DefaultScheduleStart(const QDateTime& now)
{
    if (!now.isValid())
        return {};
    // Counted on the local clock's face, as the pickers show it.
    const QDateTime local = now.toLocalTime();
    // At 13:10, later is 880 minutes (14:40), which gives minute 870 and a start of 14:30. At
    // 23:00, later is 1470, which moves to the next day with 30 % 60 = 30, giving 00:00.
    const int later = local.time().hour() * 60 + local.time().minute() + 90;
    QDate day = local.date().addDays(later / kMinutesPerDay);
    int minute = later % kMinutesPerDay / 60 * 60 + (later % 60 <= 30 ? 0 : 30);
    // A time the clocks skip when they go forward is no start: the next half hour that exists is.
    for (int step = 0; step < 2 * 24; ++step) {
        const QDateTime start(day, QTime(minute / 60, minute % 60));
        if (start.isValid())
            return start;
        minute += 30;
        if (minute == kMinutesPerDay) {
            minute = 0;
            day = day.addDays(1);
        }
    }
    return {};
}

std::vector<std::string> ScheduleProgramChoices(const std::vector<std::vector<DeviceProgram>>& memberLists, bool group)
{
    // Only programs whose storage type is "lan" and that are not reserved are offered.
    const auto offered
        = [](const DeviceProgram& program) { return program.storageType == "lan" && !program.isReserved; };
    std::vector<std::string> names;
    // A single device uses only the first list, keeping its order.
    if (!group) {
        if (!memberLists.empty()) {
            for (const DeviceProgram& program : memberLists.front()) {
                if (offered(program))
                    names.push_back(program.name);
            }
        }
        return names;
    }
    // The map yields names in sorted order.
    std::map<std::string, std::size_t> counts; // byte order
    for (const std::vector<DeviceProgram>& list : memberLists) {
        for (const DeviceProgram& program : list) {
            if (offered(program))
                ++counts[program.name];
        }
    }
    for (const auto& [name, count] : counts) {
        // A name is kept when its offered occurrences across all lists equal the number of lists;
        // with one occurrence per list, that means every member offers it.
        if (count == memberLists.size())
            names.push_back(name);
    }
    return names;
}
