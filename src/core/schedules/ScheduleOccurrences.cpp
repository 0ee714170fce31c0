/*
 * Works out when schedule entries play and where two of them play together, on a timeline of whole
 * seconds that counts local times as the clock face shows them. Lifetime and WindowOf reduce an
 * entry to the moments it may play and its daily window. FaceOccurrences lists an entry's spans in
 * a range, and ScheduleOccurrences turns them back into local times through FaceDateTime.
 * ForEachScheduleOverlap walks every pair of entries, uses WeekPattern to pass over repeating
 * pairs that never share a weekday hour, and reports each pair's first clash within a bounded
 * search. FindScheduleOverlaps and SummarizeScheduleOverlaps collect those reports, from which the
 * text functions build the editor's messages.
 */
#include "ScheduleOccurrences.h"

#include "ScheduleFile.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;
// Two weeks and a day: every clash two entries ever have shows within that much of the first moment both
// may play, as their windows repeat weekly (the day more is for windows that run past midnight).
constexpr std::int64_t kClashSearchSeconds = 15 * kSecondsPerDay;
constexpr int kEveryDay = Monday | Tuesday | Wednesday | Thursday | Friday | Saturday | Sunday;

// Rounds toward minus infinity, unlike /: FloorDiv(-1, 86400) is -1, so the second before the base
// day falls on day -1, at 86399 seconds into it.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

// FaceDateTime counts days from this date, so face second 0 is this date at 00:00.
QDate BaseDate()
{
    return {1899, 12, 30};
}

// The weekday bit of the day counted from the base day, a Saturday.
int WeekdayBitOfDay(std::int64_t day)
{
    // Shifts the count so that Monday is 0. Day 0 (Saturday) gives 5 and bit 2, day 2 gives 0 and
    // bit 64, and day -1 gives 4, Friday's bit 4; the added 7 keeps negative days in range.
    const auto mondayFirst = static_cast<int>(((day + 5) % 7 + 7) % 7);
    return 64 >> mondayFirst;
}

// The moments the entry may play at all, [from, to); empty when never.
FaceSpan Lifetime(const ScheduleItem& item)
{
    if (!item.start.isValid() || !item.end.isValid())
        return {};
    // A one-off entry lives from start to end. A repeating one lives from start to until, with its
    // end giving only the daily window. An end or until before the start gives an empty span
    // rather than a reversed one.
    const std::int64_t start = FaceSecond(item.start);
    if (item.repeat == 0)
        return {start, std::max(start, FaceSecond(item.end))};
    if (!item.until.isValid() || (item.weekdays & kEveryDay) == 0)
        return {};
    return {start, std::max(start, FaceSecond(item.until))};
}

// A repetition's daily window: its start as seconds into the day, and its length. A window that ends at or
// before its start ends on the next day.
struct DailyWindow {
    std::int64_t start = 0;
    std::int64_t length = 0;
};
DailyWindow WindowOf(const ScheduleItem& item, const FaceSpan& life)
{
    // life.from is the start, so this is the start's time of day; only the end's time counts, not
    // its date. A start at 22:00 and an end at 02:00 give 79200 and a length of 7200 - 79200 +
    // 86400 = 14400, four hours into the next day; equal times give a whole day.
    const std::int64_t start = life.from - FloorDiv(life.from, kSecondsPerDay) * kSecondsPerDay;
    const std::int64_t endSecond = FaceSecond(item.end);
    const std::int64_t end = endSecond - FloorDiv(endSecond, kSecondsPerDay) * kSecondsPerDay;
    return {start, end > start ? end - start : end - start + kSecondsPerDay};
}

// Where in a week (seconds from Monday 00:00) a repeating entry may play, as spans that do not wrap; a one-off
// entry has no pattern. Two entries whose patterns never meet never play together, whatever their dates, so
// most pairs of a long schedule are settled without listing their repetitions.
struct WeekPattern {
    bool known = false;
    std::vector<FaceSpan> spans;
};
constexpr std::int64_t kSecondsPerWeek = 7 * kSecondsPerDay;

WeekPattern PatternOf(const ScheduleItem& item, const FaceSpan& life)
{
    WeekPattern pattern;
    // The pattern is known only for a repetition that plays at all; an unknown pattern makes
    // MayMeet assume the pair can meet.
    if (item.repeat == 0 || life.to <= life.from)
        return pattern;
    pattern.known = true;
    const DailyWindow window = WindowOf(item, life);
    for (int mondayFirst = 0; mondayFirst < 7; ++mondayFirst) {
        if ((item.weekdays & (64 >> mondayFirst)) == 0)
            continue;
        const std::int64_t from = mondayFirst * kSecondsPerDay + window.start;
        const std::int64_t to = from + window.length;
        pattern.spans.push_back({from, std::min(to, kSecondsPerWeek)});
        // A window that runs past the end of Sunday is split: Sunday 22:00 for four hours gives
        // [597600, 604800) and [0, 7200), the latter on Monday morning.
        if (to > kSecondsPerWeek)
            pattern.spans.push_back({0, to - kSecondsPerWeek});
    }
    return pattern;
}

bool MayMeet(const WeekPattern& a, const WeekPattern& b)
{
    if (!a.known || !b.known)
        return true;
    for (const FaceSpan& x : a.spans) {
        for (const FaceSpan& y : b.spans) {
            // Spans are half-open, so one that ends exactly where the other begins does not meet
            // it.
            if (x.from < y.to && y.from < x.to)
                return true;
        }
    }
    return false;
}

QString FaceText(const QDateTime& time, const char* pattern)
{
    // The C locale keeps the day names English whatever the system's language.
    return QLocale::c().toString(time, QString::fromLatin1(pattern));
}

} // namespace

std::int64_t FaceSecond(const AutomationDate& date)
{
    // Rounded to the nearest second, so the fraction of a day in linearDays lands on a whole face
    // second.
    return std::llround(date.linearDays() * static_cast<double>(kSecondsPerDay));
}

std::int64_t FaceSecond(const QDateTime& local)
{
    return FaceSecond(AutomationDate::fromDateTime(local));
}

QDateTime FaceDateTime(std::int64_t second)
{
    const std::int64_t day = FloorDiv(second, kSecondsPerDay);
    const auto time = static_cast<int>(second - day * kSecondsPerDay);
    const QDate date = BaseDate().addDays(day);
    const QTime clock = QTime::fromMSecsSinceStartOfDay(time * 1000);
    const QDateTime local(date, clock);
    if (local.isValid())
        return local;
    // A time the clocks skip: read with the offset from before the change, it is as much later as they jumped.
    const int before = QDateTime(date, clock, Qt::UTC).addSecs(-kSecondsPerDay).toLocalTime().offsetFromUtc();
    // With clocks jumping from 02:00 to 03:00, face 02:30 is read at the offset of a day earlier
    // and comes back as 03:30 local.
    return QDateTime(date, clock, Qt::OffsetFromUTC, before).toLocalTime();
}

std::vector<FaceSpan> FaceOccurrences(const ScheduleItem& item, std::int64_t from, std::int64_t to)
{
    std::vector<FaceSpan> spans;
    const FaceSpan life = Lifetime(item);
    // Empty when the entry never plays or its life lies wholly outside [from, to).
    if (life.to <= life.from || life.to <= from || life.from >= to)
        return spans;
    if (item.repeat == 0) {
        // A one-off span is returned whole, not clipped to the range; ForEachScheduleOverlap clips
        // it itself.
        spans.push_back(life);
        return spans;
    }
    const DailyWindow window = WindowOf(item, life);
    // The day before the range may reach into it.
    const std::int64_t firstDay = std::max(FloorDiv(life.from, kSecondsPerDay), FloorDiv(from, kSecondsPerDay) - 1);
    // Using to - 1 keeps a range that ends exactly at midnight from taking in the next day.
    const std::int64_t lastDay = std::min(FloorDiv(life.to, kSecondsPerDay), FloorDiv(to - 1, kSecondsPerDay));
    for (std::int64_t day = firstDay; day <= lastDay; ++day) {
        if ((item.weekdays & WeekdayBitOfDay(day)) == 0)
            continue;
        // Spans are clipped to the lifetime only, so one may begin before from. Days run in order
        // with one span each, so the list is earliest first.
        const std::int64_t begins = std::max(day * kSecondsPerDay + window.start, life.from);
        const std::int64_t ends = std::min(day * kSecondsPerDay + window.start + window.length, life.to);
        if (begins < ends && ends > from && begins < to)
            spans.push_back({begins, ends});
    }
    return spans;
}

std::vector<Occurrence> ScheduleOccurrences(const ScheduleItem& item, const QDateTime& from, const QDateTime& to)
{
    std::vector<Occurrence> occurrences;
    for (const FaceSpan& span : FaceOccurrences(item, FaceSecond(from), FaceSecond(to)))
        occurrences.push_back({FaceDateTime(span.from), FaceDateTime(span.to)});
    return occurrences;
}

void ForEachScheduleOverlap(
    const std::vector<ScheduleItem>& items, const std::function<bool(std::size_t, std::size_t, const FaceSpan&)>& visit)
{
    std::vector<FaceSpan> lives;
    std::vector<WeekPattern> patterns;
    lives.reserve(items.size());
    patterns.reserve(items.size());
    // Lifetimes and patterns are worked out once per entry rather than once per pair.
    for (const ScheduleItem& item : items) {
        lives.push_back(Lifetime(item));
        patterns.push_back(PatternOf(item, lives.back()));
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            // A pair can clash only where both lifetimes overlap. An empty intersection, or
            // patterns that never meet, skip the pair without listing any spans.
            const std::int64_t from = std::max(lives[i].from, lives[j].from);
            const std::int64_t to = std::min(lives[i].to, lives[j].to);
            if (from >= to || !MayMeet(patterns[i], patterns[j]))
                continue;
            // Listing stops kClashSearchSeconds after the first common moment, which keeps two
            // long repetitions to about fifteen days of spans each.
            const std::int64_t until = std::min(to, from + kClashSearchSeconds);
            const std::vector<FaceSpan> a = FaceOccurrences(items[i], from, until);
            const std::vector<FaceSpan> b = FaceOccurrences(items[j], from, until);
            // Both lists run earliest first: the first pair that meets is the first clash.
            for (std::size_t x = 0, y = 0; x < a.size() && y < b.size();) {
                // A one-off span may reach outside the common range, so the meeting is clipped to
                // [from, to) as well.
                const std::int64_t begins = std::max({a[x].from, b[y].from, from});
                const std::int64_t ends = std::min({a[x].to, b[y].to, to});
                if (begins < ends) {
                    // A visit that returns false ends the search over all pairs; otherwise the
                    // pair is done after its first clash.
                    if (!visit(i, j, {begins, ends}))
                        return;
                    break;
                }
                // The span that ends first cannot meet any later span of the other list, so it is
                // the one passed over.
                if (a[x].to <= b[y].to)
                    ++x;
                else
                    ++y;
            }
        }
    }
}

// One overlap per clashing pair, ordered by the first index and then the second.
std::vector<ScheduleOverlap> FindScheduleOverlaps(const std::vector<ScheduleItem>& items)
{
    std::vector<ScheduleOverlap> overlaps;
    ForEachScheduleOverlap(items, [&](std::size_t i, std::size_t j, const FaceSpan& clash) {
        overlaps.push_back({i, j, FaceDateTime(clash.from), FaceDateTime(clash.to)});
        return true;
    });
    return overlaps;
}

OverlapSummary SummarizeScheduleOverlaps(const std::vector<ScheduleItem>& items, const std::function<bool()>& stop)
{
    OverlapSummary summary;
    summary.entries.resize(items.size());
    // Starting at items.size(), which no pair index equals, makes the first reported pair call
    // stop as well. After that, stop is asked each time the first index changes, and only for
    // indices that have a clash.
    std::size_t row = items.size();
    ForEachScheduleOverlap(items, [&](std::size_t i, std::size_t j, const FaceSpan& clash) {
        if (i != row) {
            row = i;
            // Stopping keeps what was gathered so far.
            if (stop && stop()) {
                summary.complete = false;
                return false;
            }
        }
        if (summary.pairs++ == 0)
            summary.first = {i, j, FaceDateTime(clash.from), FaceDateTime(clash.to)};
        // Each pair counts for both of its entries, and each entry keeps the first partner and
        // clash it got. Pairs (0,1) and (0,2) give entry 0 a count of 2 with other 1, and entries
        // 1 and 2 a count of 1 each with other 0.
        for (const auto& [entry, other] : {std::pair{i, j}, std::pair{j, i}}) {
            EntryOverlaps& each = summary.entries[entry];
            if (each.count++ == 0) {
                each.other = other;
                each.clash = clash;
            }
        }
        return true;
    });
    return summary;
}

QString OverlapText(const std::string& otherProgram, const ScheduleOverlap& overlap)
{
    QString text = QStringLiteral("overlaps '") + QString::fromStdString(otherProgram) + QStringLiteral("' on ")
        + FaceText(overlap.from, "dddd HH:mm") + QChar(0x2013);
    // An end at midnight of the next day counts as the same day, so 22:00 to 00:00 prints "Monday
    // 22:00–00:00". An end at 01:00 the next day prints that day's name too.
    const bool sameDay = overlap.to.date() == overlap.from.date()
        || (overlap.to.date() == overlap.from.date().addDays(1) && overlap.to.time() == QTime(0, 0));
    return text + FaceText(overlap.to, sameDay ? "HH:mm" : "dddd HH:mm");
}

QString OverlapRuleText()
{
    return QStringLiteral("Where entries overlap, the display decides which one plays.");
}

QString CheckEditedScheduleEntry(const ScheduleItem& item)
{
    // These checks apply only to a repeating entry with a program; otherwise CheckScheduleItem
    // runs alone and asks for the program first.
    if (item.repeat != 0 && !item.program.empty()) {
        if ((item.weekdays & kEveryDay) == 0)
            return QStringLiteral("Choose at least one day for the entry to repeat on.");
        const FaceSpan life = Lifetime(item);
        const std::int64_t start = FaceSecond(item.start);
        const std::int64_t end = FaceSecond(item.end);
        // Only the times of day are compared. A start at 22:00 and an end at 02:00 give 7200 ≤
        // 79200 and are refused, as are equal times, though WindowOf would read them as running
        // into the next day.
        if (item.start.isValid() && item.end.isValid()
            && end - FloorDiv(end, kSecondsPerDay) * kSecondsPerDay
                <= start - FloorDiv(start, kSecondsPerDay) * kSecondsPerDay)
            return QStringLiteral("A repeating entry plays within each of its days, so it must end later in the day "
                                  "than it starts. For a window past midnight add two entries: one until 11:59:59 PM "
                                  "and one from 12:00:00 AM on the following days.");
        // With days chosen, this fails when until is invalid or not after the start.
        if (life.to <= life.from)
            return QStringLiteral("Invalid repeat until time.");
    }
    return CheckScheduleItem(item);
}

int WeekdayBitOf(const QDate& date)
{
    // Qt numbers Monday 1 to Sunday 7, so Monday gives 64 and Sunday gives 1.
    return 64 >> (date.dayOfWeek() - 1);
}

ScheduleItem RepeatOnDays(const ScheduleItem& once, int weekdays, const QDate& lastDay)
{
    ScheduleItem item = once;
    const QDateTime start = once.start.toDateTime();
    const QDateTime end = once.end.toDateTime();
    item.repeat = 1;
    // The start's own weekday is always added, so the first occurrence stays on the day the entry
    // was set; bits outside the week are dropped.
    item.weekdays = static_cast<std::uint8_t>((weekdays | WeekdayBitOf(start.date())) & kEveryDay);
    // The window becomes the start's day at the end's time. A one-off from Tuesday 10:00 to
    // Thursday 12:00 repeats 10:00 to 12:00, until lastDay at 12:00.
    item.end = AutomationDate::fromDateTime(QDateTime(start.date(), end.time()));
    item.until = AutomationDate::fromDateTime(QDateTime(lastDay, end.time()));
    // The fields no longer match what a kept entry held, so it is dropped and the entry is written
    // from the fields.
    item.kept = Json::Value();
    item.keptNumbered = false;
    return item;
}

namespace {

QString ProgramName(const std::vector<ScheduleItem>& items, std::size_t index)
{
    // An index past the list gives empty text.
    return index < items.size() ? QString::fromStdString(items[index].program) : QString();
}

} // namespace

QString OverlapQuestion(const std::vector<ScheduleItem>& items, const OverlapSummary& summary)
{
    if (summary.pairs == 0)
        return {};
    const ScheduleOverlap& first = summary.first;
    // Names the first pair's entries: the first one through ProgramName and the second through
    // OverlapText.
    QString text = QStringLiteral("Some entries play at the same time: '") + ProgramName(items, first.first)
        + QStringLiteral("' ") + OverlapText(items.at(first.second).program, first);
    if (summary.pairs > 1)
        text += QStringLiteral(", and %1 more pairs").arg(summary.pairs - 1);
    return text + QStringLiteral(". ") + OverlapRuleText() + QStringLiteral("\n\nSet the schedule anyway?");
}

QString OverlapToolTip(const std::vector<ScheduleItem>& items, const OverlapSummary& summary, std::size_t index)
{
    if (index >= summary.entries.size() || summary.entries[index].count == 0)
        return {};
    const EntryOverlaps& each = summary.entries[index];
    // The smaller index goes first, in the same order the pairs are reported.
    const ScheduleOverlap first{std::min(index, each.other), std::max(index, each.other), FaceDateTime(each.clash.from),
        FaceDateTime(each.clash.to)};
    QString text = OverlapText(items.at(each.other).program, first);
    // The count past the first is of further clashing entries, so a count of 3 reads ", and 2 more
    // entries".
    if (each.count > 1)
        text += each.count == 2 ? QStringLiteral(", and 1 more entry")
                                : QStringLiteral(", and %1 more entries").arg(each.count - 1);
    return text + QStringLiteral(".\n") + OverlapRuleText();
}
