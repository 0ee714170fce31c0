/*
 * Tests ScheduleOccurrences, which expands one schedule item into the local-time windows that
 * touch a range. FindScheduleOverlaps and SummarizeScheduleOverlaps report pairs of items that
 * play at the same time, with the first clash of each pair, and OverlapText words one clash. Items
 * are built with the Once and Weekly helpers as AutomationDate values. Expected windows are
 * QDateTime values in the system's local time. The daylight-saving test only runs when the system
 * zone is Europe/Berlin.
 */
#include "schedules/ScheduleOccurrences.h"

#include "TestClock.h"
#include "TestEnv.h"

#include <QTimeZone>

#include <algorithm>

namespace {

// A QDateTime built from date and time alone is in local time, the zone the windows are expected
// in.
QDateTime Local(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute));
}

AutomationDate At(int year, int month, int day, int hour = 0, int minute = 0)
{
    return AutomationDate::fromParts(year, month, day, hour, minute);
}

// Day flags are combined with |; these two masks are reused by many cases.
constexpr int kWorkdays = Monday | Tuesday | Wednesday | Thursday | Friday;
constexpr int kEveryDay = kWorkdays | Saturday | Sunday;

// Leaves repeat, weekdays and until at their defaults, so the item plays once from start to end.
ScheduleItem Once(const AutomationDate& start, const AutomationDate& end, const std::string& program = "P")
{
    ScheduleItem item;
    item.start = start;
    item.end = end;
    item.program = program;
    return item;
}

// An entry as the add dialog makes one: the first window on the start date, repeated until a date and time.
ScheduleItem Weekly(int days, const AutomationDate& start, const AutomationDate& end, const AutomationDate& until,
    const std::string& program = "P")
{
    ScheduleItem item = Once(start, end, program);
    item.repeat = 1;
    item.weekdays = static_cast<std::uint8_t>(days);
    item.until = until;
    return item;
}

using Spans = std::vector<Occurrence>;

// Occurrence is a from-to pair; expected windows are built with this helper so cases read as
// spans.
Occurrence Span(const QDateTime& from, const QDateTime& to)
{
    return {from, to};
}

// Breakfast Monday to Friday 07:00-10:30 from Wednesday 2024-05-08 until Friday 2024-06-14.
const ScheduleItem kBreakfast = Weekly(kWorkdays, At(2024, 5, 8, 7), At(2024, 5, 8, 10, 30), At(2024, 6, 14, 10, 30));

// Gives count consecutive days from the given date, each 07:00 to 10:30, matching kBreakfast's
// window.
Spans Workdays(const QDate& monday, int count)
{
    Spans spans;
    for (int d = 0; d < count; ++d)
        spans.push_back(Span(QDateTime(monday.addDays(d), QTime(7, 0)), QDateTime(monday.addDays(d), QTime(10, 30))));
    return spans;
}

TEST(ScheduleOccurrencesTest, EveryRepetitionInTheRangeAndNoneOutsideTheEntrysDates)
{
    // 2024-05-04 is a Saturday; each window runs from 22:00 to 02:00 the next day.
    const ScheduleItem lateNight
        = Weekly(Saturday, At(2024, 5, 4, 22), At(2024, 5, 5, 2), At(2024, 12, 29, 2)); // crosses midnight
    // Until falls on Wednesday 2024-06-12 at 09:00, inside that day's window.
    const ScheduleItem lastDayCut = Weekly(kWorkdays, At(2024, 5, 8, 7), At(2024, 5, 8, 10, 30), At(2024, 6, 12, 9));
    const ScheduleItem overWeekEdge = Once(At(2024, 5, 18, 20), At(2024, 5, 20, 6));
    Spans untilWeek = Workdays(QDate(2024, 6, 10), 3);
    // That Wednesday's window ends at until's 09:00 instead of 10:30.
    untilWeek.back().to = Local(2024, 6, 12, 9);
    ScheduleItem noDay = kBreakfast;
    // A repeating entry with no weekday plays nowhere, not even once on its start date.
    noDay.weekdays = 0;
    ScheduleItem noUntil = kBreakfast;
    // A repeating entry without a valid until plays nowhere either.
    noUntil.until = AutomationDate::invalid();

    // Each range starts at a Sunday 00:00 and runs seven days; spans lists every window touching
    // it, in time order.
    const struct {
        const char* name;
        ScheduleItem item;
        QDateTime weekStart;
        Spans spans;
    } cases[] = {
        {"a whole week: five windows", kBreakfast, Local(2024, 5, 12), Workdays(QDate(2024, 5, 13), 5)},
        {"the first week from the Wednesday it starts", kBreakfast, Local(2024, 5, 5), Workdays(QDate(2024, 5, 8), 3)},
        {"until's Friday is played whole", kBreakfast, Local(2024, 6, 9), Workdays(QDate(2024, 6, 10), 5)},
        {"until cuts the last window", lastDayCut, Local(2024, 6, 9), untilWeek},
        {"none after until", kBreakfast, Local(2024, 6, 16), {}},
        {"none before the start", kBreakfast, Local(2024, 4, 28), {}},
        {"windows past midnight reach in from before the week and out past its end", lateNight, Local(2024, 5, 12),
            {Span(Local(2024, 5, 11, 22), Local(2024, 5, 12, 2)), Span(Local(2024, 5, 18, 22), Local(2024, 5, 19, 2))}},
        {"a one-off entry over the week's edge, whole", overWeekEdge, Local(2024, 5, 19),
            {Span(Local(2024, 5, 18, 20), Local(2024, 5, 20, 6))}},
        {"a one-off entry ending as the week begins", Once(At(2024, 5, 18, 20), At(2024, 5, 19)), Local(2024, 5, 19),
            {}},
        {"a one-off entry ending before it starts", Once(At(2024, 5, 20, 8), At(2024, 5, 20, 7)), Local(2024, 5, 19),
            {}},
        {"no weekday", noDay, Local(2024, 5, 12), {}},
        {"no valid until", noUntil, Local(2024, 5, 12), {}},
    };
    for (const auto& c : cases) {
        // The range is half-open: weekStart to seven days later.
        EXPECT_EQ(ScheduleOccurrences(c.item, c.weekStart, c.weekStart.addDays(7)), c.spans) << c.name;
    }
}

// The windows are the clock's: on the days the clocks change a window lasts an hour less or more, and the
// calendar-week of such a day still has its seven days.
TEST(ScheduleOccurrencesTest, ClockChangeDaysInBerlin)
{
    if (QTimeZone::systemTimeZone().id() != "Europe/Berlin")
        GTEST_SKIP() << "runs with TZ=Europe/Berlin";
    // One to four in the night every day; on 2025-03-30 the clocks go forward and on 2025-10-26
    // back, so that Sunday's window lasts 2 or 4 hours instead of 3.
    const ScheduleItem night = Weekly(kEveryDay, At(2025, 3, 1, 1), At(2025, 3, 1, 4), At(2025, 12, 31, 4));
    const struct {
        QDate sunday;
        qint64 hoursThatSunday;
    } cases[] = {{QDate(2025, 3, 30), 2}, {QDate(2025, 10, 26), 4}, {QDate(2025, 10, 19), 3}};
    for (const auto& c : cases) {
        const QDateTime week(c.sunday, QTime(0, 0));
        const Spans spans = ScheduleOccurrences(night, week, week.addDays(7));
        // Each calendar week keeps its seven windows, from Sunday 01:00 to Saturday 04:00,
        // whatever the Sunday's length.
        ASSERT_EQ(spans.size(), 7U) << c.sunday.toString().toStdString();
        EXPECT_EQ(spans[0].from, QDateTime(c.sunday, QTime(1, 0)));
        EXPECT_EQ(spans[0].from.secsTo(spans[0].to), c.hoursThatSunday * 3600) << c.sunday.toString().toStdString();
        EXPECT_EQ(spans[6].to, QDateTime(c.sunday.addDays(6), QTime(4, 0)));
    }
    // A window that starts in the hour skipped starts as much later as the clocks jumped: 03:30, as it ends.
    const ScheduleItem skipped = Weekly(Sunday, At(2025, 3, 2, 2, 30), At(2025, 3, 2, 3, 30), At(2025, 12, 31, 4));
    const Spans spring = ScheduleOccurrences(skipped, Local(2025, 3, 30), Local(2025, 3, 31));
    ASSERT_EQ(spring.size(), 1U);
    EXPECT_EQ(spring[0].from, Local(2025, 3, 30, 3, 30));
    // From and to are both 03:30, so the window has no length but is still returned.
    EXPECT_EQ(spring[0].to, Local(2025, 3, 30, 3, 30));
}

TEST(ScheduleOccurrencesTest, PairsThatPlayAtTheSameTimeWithTheirFirstClash)
{
    // Monday to Friday 11:00 to 14:30 from Monday 2024-05-06 until Friday 2024-06-28.
    const ScheduleItem lunch
        = Weekly(kWorkdays, At(2024, 5, 6, 11), At(2024, 5, 6, 14, 30), At(2024, 6, 28, 14, 30), "Lunch");
    const ScheduleItem special = Once(At(2024, 5, 14, 12), At(2024, 5, 14, 12, 30), "Special"); // a Tuesday
    const ScheduleItem weekend
        = Weekly(Saturday | Sunday, At(2024, 5, 4, 7), At(2024, 5, 4, 14), At(2024, 12, 29, 14), "Weekend");
    const ScheduleItem fridayNight
        = Weekly(Friday, At(2024, 5, 10, 22), At(2024, 5, 11, 2), At(2024, 12, 31, 2), "Late");
    const ScheduleItem earlySaturday
        = Weekly(Saturday, At(2024, 5, 4, 1), At(2024, 5, 4, 3), At(2024, 12, 28, 3), "Early");
    const ScheduleItem everyMorning
        = Weekly(kEveryDay, At(2024, 5, 6, 7), At(2024, 5, 6, 10, 30), At(2024, 12, 31, 10, 30), "Morning");
    // Starts in June, weeks after everyMorning, so the first clash is on its first Wednesday.
    const ScheduleItem latestart
        = Weekly(Wednesday, At(2024, 6, 5, 10), At(2024, 6, 5, 11, 30), At(2024, 6, 30, 11, 30), "Wednesday");
    // Starts in July, after lunch's until in June, so the two never meet.
    const ScheduleItem afterLunchEnds
        = Weekly(kEveryDay, At(2024, 7, 1, 12), At(2024, 7, 1, 13), At(2024, 7, 31, 13), "July");

    const struct {
        const char* name;
        std::vector<ScheduleItem> items;
        std::vector<std::pair<std::size_t, std::size_t>> pairs;
        QDateTime firstFrom;
        QDateTime firstTo;
    } cases[] = {
        {"breakfast then lunch", {kBreakfast, lunch}, {}, {}, {}},
        {"one ends as the other starts",
            {lunch, Weekly(kWorkdays, At(2024, 5, 6, 14, 30), At(2024, 5, 6, 16), At(2024, 6, 28, 16))}, {}, {}, {}},
        {"weekdays apart", {lunch, weekend}, {}, {}, {}},
        {"one ends before the other starts", {lunch, afterLunchEnds}, {}, {}, {}},
        {"a one-off inside a repetition", {lunch, special}, {{0, 1}}, Local(2024, 5, 14, 12),
            Local(2024, 5, 14, 12, 30)},
        {"past midnight into Saturday", {earlySaturday, weekend, fridayNight}, {{0, 2}}, Local(2024, 5, 11, 1),
            Local(2024, 5, 11, 2)},
        {"the first time both play, weeks after the first starts", {everyMorning, latestart}, {{0, 1}},
            Local(2024, 6, 5, 10), Local(2024, 6, 5, 10, 30)},
        {"every pair in list order", {special, lunch, special}, {{0, 1}, {0, 2}, {1, 2}}, Local(2024, 5, 14, 12),
            Local(2024, 5, 14, 12, 30)},
    };
    for (const auto& c : cases) {
        const std::vector<ScheduleOverlap> found = FindScheduleOverlaps(c.items);
        std::vector<std::pair<std::size_t, std::size_t>> pairs;
        for (const ScheduleOverlap& overlap : found)
            pairs.emplace_back(overlap.first, overlap.second);
        EXPECT_EQ(pairs, c.pairs) << c.name;
        // The editor's summary counts the same pairs, each entry's first one in list order.
        const OverlapSummary summary = SummarizeScheduleOverlaps(c.items);
        EXPECT_EQ(summary.pairs, pairs.size()) << c.name;
        for (std::size_t k = 0; k < c.items.size(); ++k) {
            const auto first
                = std::find_if(pairs.begin(), pairs.end(), [k](auto p) { return p.first == k || p.second == k; });
            const auto count
                = std::count_if(pairs.begin(), pairs.end(), [k](auto p) { return p.first == k || p.second == k; });
            EXPECT_EQ(summary.entries[k].count, static_cast<std::size_t>(count)) << c.name << " entry " << k;
            if (first != pairs.end()) {
                EXPECT_EQ(summary.entries[k].other, first->first == k ? first->second : first->first) << c.name;
            }
        }
        // Only the first pair's clash times are checked.
        if (!found.empty()) {
            EXPECT_EQ(found.front().from, c.firstFrom) << c.name;
            EXPECT_EQ(found.front().to, c.firstTo) << c.name;
        }
    }
}

TEST(ScheduleOccurrencesTest, TheClashAsTheListNamesIt)
{
    ScheduleOverlap overlap;
    overlap.from = Local(2024, 5, 14, 12);
    overlap.to = Local(2024, 5, 14, 12, 30);
    // 2024-05-14 is a Tuesday; the text gives weekday and start, then the end time after an en
    // dash.
    EXPECT_EQ(OverlapText("Lunch", overlap), QStringLiteral("overlaps 'Lunch' on Tuesday 12:00\u201312:30"));
    overlap.from = Local(2024, 5, 17, 23);
    overlap.to = Local(2024, 5, 18, 1);
    // An end on a later day carries its own weekday name.
    EXPECT_EQ(OverlapText("Late", overlap), QStringLiteral("overlaps 'Late' on Friday 23:00\u2013Saturday 01:00"));
    overlap.to = Local(2024, 5, 18);
    // An end at exactly midnight is written as 00:00 without the next day's name.
    EXPECT_EQ(OverlapText("Late", overlap), QStringLiteral("overlaps 'Late' on Friday 23:00\u201300:00"));
}

} // namespace
