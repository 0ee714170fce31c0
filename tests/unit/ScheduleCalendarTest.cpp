/*
 * Tests the week calendar built from schedule entries, its English texts, how group members'
 * schedules combine, where a new entry starts by default, which programs it may name, and the text
 * reporting a group write. BuildWeekCalendar turns ScheduleItems, a shown week and the present
 * moment into cells keyed by (day column, hour row), each holding coloured bands that give a
 * fraction of that hour, plus the row to scroll into view. The helpers Entry, Band and
 * AddWholeHours build the inputs and the expected cells. Most tests are tables of cases, and each
 * case's name is streamed into its failure message.
 */
#include "schedules/ScheduleCalendar.h"
#include "groups/GroupScheduleWrite.h"

#include "TestClock.h"
#include "TestEnv.h"

#include <QLocale>

#include <cmath>
#include <map>
#include <ostream>

// googletest calls this overload to print a CalendarBand in failure messages: its colour in hex,
// then its fraction range, then an overlap mark.
void PrintTo(const CalendarBand& band, std::ostream* out)
{
    *out << std::hex << band.rgb << std::dec << " " << band.startFraction << ".." << band.endFraction
         << (band.overlapping ? " overlapping" : "");
}

namespace {

// Every date of these tests lies in weeks without a clock change; grid arithmetic runs on the clock's face,
// so the machine's time zone does not matter.
QDateTime Local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

AutomationDate At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return AutomationDate::fromParts(year, month, day, hour, minute, second);
}

// Only start, end and program are set; everything else keeps ScheduleItem's defaults, which the
// tests treat as a one-off entry.
ScheduleItem Entry(const AutomationDate& start, const AutomationDate& end, const std::string& program = "P")
{
    ScheduleItem item;
    item.start = start;
    item.end = end;
    item.program = program;
    return item;
}

// start and end are fractions of the hour: 0.5 to 1.0 is its second half hour.
CalendarBand Band(std::uint32_t rgb, float start, float end, bool overlapping = false)
{
    CalendarBand band;
    band.overlapping = overlapping;
    band.rgb = rgb;
    band.startFraction = start;
    band.endFraction = end;
    return band;
}

using Cells = std::map<std::pair<int, int>, std::vector<CalendarBand>>;

// Whole-hour bands of one colour in one column.
void AddWholeHours(Cells& cells, int column, int firstRow, int lastRow, std::uint32_t rgb)
{
    for (int row = firstRow; row <= lastRow; ++row)
        cells[{column, row}].push_back(Band(rgb, 0.0F, 1.0F));
}

// Columns count from 1 at this Sunday, so Tuesday the 20th is column 3 and Saturday the 24th is
// column 7; rows are hours 0 to 23.
const QDateTime kWeek = Local(2024, 2, 18); // Sunday
const QDateTime kNextWeek = Local(2024, 2, 25);
const std::uint32_t kFirst = 0xD0D8D8;
const std::uint32_t kSecond = 0xE9E6AF;

TEST(ScheduleCalendarTest, EntriesColourTheHoursTheyCoverInTheShownWeek)
{
    const ScheduleItem tuesday = Entry(At(2024, 2, 20, 10, 30), At(2024, 2, 20, 12, 15));
    const ScheduleItem weekend = Entry(At(2024, 2, 24, 22), At(2024, 2, 26, 2));
    const ScheduleItem before = Entry(At(2024, 2, 17, 20), At(2024, 2, 18, 1, 30));

    // 10:30 to 12:15 starts half way into row 10, fills row 11, and covers 15/60 = 0.25 of row 12.
    Cells tuesdayCells = {{{3, 10}, {Band(kFirst, 0.5F, 1.0F)}}, {{3, 11}, {Band(kFirst, 0.0F, 1.0F)}},
        {{3, 12}, {Band(kFirst, 0.0F, 0.25F)}}};
    Cells weekendThisWeek;
    // Its first week shows only Saturday's 22:00 and 23:00 rows. The next week shows all of Sunday
    // (column 1) and Monday's rows 0 and 1.
    AddWholeHours(weekendThisWeek, 7, 22, 23, kFirst);
    Cells weekendNextWeek;
    AddWholeHours(weekendNextWeek, 1, 0, 23, kFirst);
    AddWholeHours(weekendNextWeek, 2, 0, 1, kFirst);
    // An entry that started on the Saturday before is cut at the week's start, leaving Sunday
    // 00:00 to 01:30.
    Cells fromTheWeeksStart = {{{1, 0}, {Band(kFirst, 0.0F, 1.0F)}}, {{1, 1}, {Band(kFirst, 0.0F, 0.5F)}}};
    // Both colour Tuesday 11 AM: the second entry's band goes first, so the first entry is painted on top;
    // the half hour both play is cut out of the first entry's band, and both are marked there.
    Cells overlapping = tuesdayCells;
    overlapping[{3, 11}] = {Band(kSecond, 0.0F, 0.5F, true), Band(kFirst, 0.0F, 0.5F, true), Band(kFirst, 0.5F, 1.0F)};

    const struct {
        const char* name;
        std::vector<ScheduleItem> items;
        QDateTime week;
        Cells cells;
    } cases[] = {
        {"Tuesday 10:30 to 12:15", {tuesday}, kWeek, tuesdayCells},
        {"Saturday 22:00 to Monday 02:00, its first week", {weekend}, kWeek, weekendThisWeek},
        {"Saturday 22:00 to Monday 02:00, the next week", {weekend}, kNextWeek, weekendNextWeek},
        {"starts before the week", {before}, kWeek, fromTheWeeksStart},
        {"ends as the week begins", {Entry(At(2024, 2, 17, 20), At(2024, 2, 18))}, kWeek, {}},
        {"begins as the week ends", {Entry(At(2024, 2, 25), At(2024, 2, 25, 2))}, kWeek, {}},
        {"two entries in one hour", {tuesday, Entry(At(2024, 2, 20, 11), At(2024, 2, 20, 11, 30))}, kWeek, overlapping},
        {"not valid", {Entry(AutomationDate::invalid(), At(2024, 2, 20, 12))}, kWeek, {}},
    };
    for (const auto& c : cases) {
        // The third argument is the present moment. Here it lies before every entry, and only the
        // cells are compared.
        EXPECT_EQ(BuildWeekCalendar(c.items, c.week, Local(2024, 2, 1)).cells, c.cells) << c.name;
    }
}

// A repeating entry colours each of its days in the week shown, and none after its "until".
TEST(ScheduleCalendarTest, RepeatingEntriesColourEveryDayTheyPlay)
{
    // First played on Wednesday the 14th, from 07:00 to 10:30 (rows 7 to 9 whole, half of row 10),
    // on Monday to Friday until 15 March 10:30.
    ScheduleItem workdays = Entry(At(2024, 2, 14, 7), At(2024, 2, 14, 10, 30));
    workdays.repeat = 1;
    workdays.weekdays = Monday | Tuesday | Wednesday | Thursday | Friday;
    workdays.until = At(2024, 3, 15, 10, 30);
    const ScheduleItem tuesday = Entry(At(2024, 2, 20, 10), At(2024, 2, 20, 11), "Q");

    Cells fiveMornings;
    for (int column = 2; column <= 6; ++column) {
        AddWholeHours(fiveMornings, column, 7, 9, kFirst);
        fiveMornings[{column, 10}].push_back(Band(kFirst, 0.0F, 0.5F));
    }
    Cells withTuesday = fiveMornings;
    // Here the second entry, "Q" from 10:00 to 11:00, covers the whole of row 10. So its band is
    // the one cut at the half hour it shares with the workday band. Its band still goes first, and
    // both halves that overlap are marked.
    withTuesday[{3, 10}] = {Band(kSecond, 0.0F, 0.5F, true), Band(kSecond, 0.5F, 1.0F), Band(kFirst, 0.0F, 0.5F, true)};

    const struct {
        const char* name;
        std::vector<ScheduleItem> items;
        QDateTime week;
        Cells cells;
    } cases[] = {
        {"Monday to Friday", {workdays}, kWeek, fiveMornings},
        {"the week of until, its Friday whole", {workdays}, Local(2024, 3, 10), fiveMornings},
        {"the week after until", {workdays}, Local(2024, 3, 17), {}},
        {"a one-off entry over Tuesday's window", {workdays, tuesday}, kWeek, withTuesday},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildWeekCalendar(c.items, c.week, Local(2024, 2, 1)).cells, c.cells) << c.name;
    }
    // The next start to come is the next repetition's.
    EXPECT_EQ(BuildWeekCalendar({workdays}, kWeek, Local(2024, 2, 20, 12)).visibleRow, 7);
}

// The row brought into view is the hour of the earliest start still to come among the entries in the week;
// from 20:00 on the last row, so that the evening is in view.
TEST(ScheduleCalendarTest, TheNextStartComesIntoView)
{
    const ScheduleItem past = Entry(At(2024, 2, 19, 5), At(2024, 2, 19, 6));
    const ScheduleItem tuesday = Entry(At(2024, 2, 20, 10, 30), At(2024, 2, 20, 12, 15));
    const ScheduleItem monday = Entry(At(2024, 2, 19, 14), At(2024, 2, 19, 15));
    const ScheduleItem evening = Entry(At(2024, 2, 19, 20), At(2024, 2, 19, 21));
    const ScheduleItem nextWeek = Entry(At(2024, 2, 26, 3), At(2024, 2, 26, 4));
    // Monday 08:10: the 05:00 entry has already started and no longer counts.
    const QDateTime now = Local(2024, 2, 19, 8, 10);
    const struct {
        const char* name;
        std::vector<ScheduleItem> items;
        QDateTime now;
        int row;
    } cases[] = {
        {"the earliest of those to come", {tuesday, monday, past}, now, 14},
        {"an evening start", {tuesday, evening}, now, 23},
        {"only entries outside the week: the present hour", {nextWeek}, now, 8},
        {"nothing to come: the present hour", {past}, now, 8},
        {"nothing at 21:00", {}, Local(2024, 2, 19, 21), 23},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BuildWeekCalendar(c.items, kWeek, c.now).visibleRow, c.row) << c.name;
    }
}

// English names and AM/PM whatever language the program runs in.
TEST(ScheduleCalendarTest, TextsOfTheWeekAndTheEntries)
{
    // The default locale is saved and set back at the end so that German does not stay for later
    // tests; every check below is an EXPECT, so the restore is still reached when one fails.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

    // The month is named once when the week stays in one month, twice across months, and the year
    // twice across a new year.
    const std::pair<QDate, QString> weeks[] = {
        {QDate(2024, 2, 18), QStringLiteral("Feb 18-24, 2024")},
        {QDate(2024, 1, 28), QStringLiteral("Jan 28-Feb 03, 2024")},
        {QDate(2023, 12, 31), QStringLiteral("Dec 31, 2023-Jan 06, 2024")},
    };
    for (const auto& [first, label] : weeks)
        EXPECT_EQ(WeekLabel(QDateTime(first, QTime(0, 0))), label);

    // Any day goes back to its week's Sunday at 00:00, also across a new year: 2 January 2024
    // gives 31 December 2023.
    const std::pair<QDate, QDate> starts[] = {
        {QDate(2024, 2, 21), QDate(2024, 2, 18)},
        {QDate(2024, 2, 18), QDate(2024, 2, 18)},
        {QDate(2024, 2, 24), QDate(2024, 2, 18)},
        {QDate(2024, 1, 2), QDate(2023, 12, 31)},
    };
    for (const auto& [day, sunday] : starts)
        EXPECT_EQ(WeekStartOf(day), QDateTime(sunday, QTime(0, 0))) << day.toString().toStdString();

    EXPECT_EQ(DayColumnTitle(QDate(2024, 2, 18)), u"Sun(02/18)");
    EXPECT_EQ(DayColumnTitle(QDate(2024, 2, 22)), u"Thu(02/22)");
    // A 12-hour clock with the half hour: hour 0 reads 12 AM and hour 12 reads 12 PM.
    EXPECT_EQ(HourRowLabel(0), u"12:00 AM 12:30 AM");
    EXPECT_EQ(HourRowLabel(12), u"12:00 PM 12:30 PM");
    EXPECT_EQ(HourRowLabel(13), u"01:00 PM 01:30 PM");
    EXPECT_EQ(ScheduleTimeText(At(2024, 2, 18, 7, 30)), u"02/18/2024 07:30:00 AM");
    EXPECT_EQ(ScheduleTimeText(At(2024, 2, 18, 19, 5, 9)), u"02/18/2024 07:05:09 PM");
    EXPECT_EQ(ScheduleTimeText(AutomationDate::invalid()), QString());

    ScheduleItem item = Entry(At(2024, 2, 19, 8), At(2024, 2, 19, 10));
    item.until = At(2024, 3, 31, 18);
    // Days are listed Monday first. Adjacent days join into a range (Mon-Wed, Sat-Sun), Monday and
    // Sunday are not adjacent, and all seven read "Every Day".
    const std::pair<int, const char*> repeats[] = {
        {0, "No Repeat"},
        {Monday | Tuesday | Wednesday | Thursday | Friday | Saturday | Sunday,
            "Every Day Until 03/31/2024 06:00:00 PM"},
        {Monday | Tuesday | Wednesday | Friday, "Mon-Wed,Fri Until 03/31/2024 06:00:00 PM"},
        {Saturday | Sunday, "Sat-Sun Until 03/31/2024 06:00:00 PM"},
        {Monday | Sunday, "Mon,Sun Until 03/31/2024 06:00:00 PM"},
        {Tuesday, "Tue Until 03/31/2024 06:00:00 PM"},
        {Monday | Tuesday | Wednesday | Thursday | Friday | Saturday, "Mon-Sat Until 03/31/2024 06:00:00 PM"},
    };
    for (const auto& [days, text] : repeats) {
        // Any chosen day turns repeating on, and no days turns it off.
        item.repeat = days == 0 ? 0 : 1;
        item.weekdays = static_cast<std::uint8_t>(days);
        EXPECT_EQ(RepeatText(item).toStdString(), text);
    }

    EXPECT_EQ(ScheduleColor(0), 0xD0D8D8u);
    EXPECT_EQ(ScheduleColor(14), 0x506650u);
    // Colours wrap: index 15 gives index 0's colour again.
    EXPECT_EQ(ScheduleColor(15), ScheduleColor(0));
    QLocale::setDefault(previous);
}

TEST(ScheduleCalendarTest, MembersAgreeOrTheGroupShowsNothing)
{
    const ScheduleItem a = Entry(At(2024, 2, 20, 10), At(2024, 2, 20, 11), "A");
    ScheduleItem nearlyA = a;
    // 0.4 seconds later, written in days as AutomationDate counts them (0.4 / 86400 of a day).
    nearlyA.end = AutomationDate(a.end.days() + 0.4 / 86400.0);
    const ScheduleItem b = Entry(At(2024, 2, 20, 10), At(2024, 2, 20, 11), "B");
    using Lists = std::vector<std::vector<ScheduleItem>>;
    const struct {
        const char* name;
        Lists lists;
        bool inconsistent;
        std::vector<ScheduleItem> items;
    } cases[] = {
        {"no members", {}, false, {}},
        {"one member", {{a, b}}, false, {a, b}},
        {"equal within half a second", {{a, b}, {nearlyA, b}}, false, {a, b}},
        {"all empty", {{}, {}}, false, {}},
        {"another program", {{a}, {b}}, true, {}},
        {"another order", {{a, b}, {b, a}}, true, {}},
        {"one member empty (or silent)", {{a}, {a}, {}}, true, {}},
    };
    for (const auto& c : cases) {
        const GroupSchedule combined = CombineMemberSchedules(c.lists);
        EXPECT_EQ(combined.inconsistent, c.inconsistent) << c.name;
        EXPECT_EQ(combined.items, c.items) << c.name;
    }

    const struct {
        bool group, inconsistent, empty;
        const char* notice;
    } notices[] = {
        {true, true, true, "The schedules across the devices in this group are inconsistent."},
        {true, false, true, "There is no program scheduled on the devices in this group."},
        {false, false, true, "There is no program scheduled on the current device."},
        {true, false, false, ""},
        {false, false, false, ""},
    };
    for (const auto& n : notices)
        EXPECT_EQ(ScheduleNotice(n.group, n.inconsistent, n.empty).toStdString(), n.notice);
    EXPECT_EQ(GroupScheduleHeading(), u"The schedules below apply to all devices in the group");
}

// The expected starts are the present time plus 90 minutes, trimmed to a whole or half hour.
// 07:40:25 gives 09:10:25, whose 10:25 past the hour is 30 minutes or less, so 09:00. 07:01 gives
// 08:31, which is past the half hour, so 08:30.
TEST(ScheduleCalendarTest, NewEntriesStartOnTheHourOrHalfHourAfterNinetyMinutes)
{
    const std::pair<QDateTime, QDateTime> cases[] = {
        {Local(2024, 2, 18, 7, 40, 25), Local(2024, 2, 18, 9, 0)}, // 09:10:25
        {Local(2024, 2, 18, 7, 15), Local(2024, 2, 18, 8, 30)}, // 08:45
        {Local(2024, 2, 18, 7, 0), Local(2024, 2, 18, 8, 0)}, // 08:30: thirty or less
        {Local(2024, 2, 18, 7, 1), Local(2024, 2, 18, 8, 30)}, // 08:31
        {Local(2024, 2, 18, 23, 0), Local(2024, 2, 19, 0, 0)}, // 00:30 the next day
        {Local(2023, 12, 31, 22, 59, 59), Local(2024, 1, 1, 0, 0)}, // 00:29:59 in the new year
    };
    for (const auto& [now, start] : cases)
        EXPECT_EQ(DefaultScheduleStart(now), start) << now.toString(Qt::ISODate).toStdString();
}

// Whatever the time, the start is one the clock shows, on the hour or half hour, one to two hours ahead on
// the clock's face: where the clocks skip an hour, the first half hour after it.
TEST(ScheduleCalendarTest, NewEntriesStartAtATimeTheClockShowsAtEveryTimeOfDay)
{
    // Each moment the TimesOfDay helper supplies is run through DefaultScheduleStart, and the
    // result must be a valid clock time on a whole or half hour.
    for (const TimeOfDay& when : TimesOfDay()) {
        SCOPED_TRACE(when.name + " " + when.at.toString(Qt::ISODate).toStdString());
        const QDateTime start = DefaultScheduleStart(when.at);
        ASSERT_TRUE(start.isValid());
        EXPECT_EQ(start.time().second(), 0);
        EXPECT_EQ(start.time().minute() % 30, 0) << start.toString(Qt::ISODate).toStdString();
        // The lead is measured in AutomationDate days turned into whole seconds. The bounds of
        // more than 59 and at most 120 minutes are wider than the 60 to 89 minutes of the fixed
        // cases above, to allow for days when the clocks change.
        const long long aheadSeconds = std::llround(
            (AutomationDate::fromDateTime(start).days() - AutomationDate::fromDateTime(when.at).days()) * 86400);
        EXPECT_GT(aheadSeconds, 59 * 60) << start.toString(Qt::ISODate).toStdString();
        EXPECT_LE(aheadSeconds, 120 * 60) << start.toString(Qt::ISODate).toStdString();
    }
}

DeviceProgram Program(const std::string& name, const std::string& storage = "lan", bool reserved = false)
{
    DeviceProgram program;
    program.name = name;
    program.storageType = storage;
    program.isReserved = reserved;
    return program;
}

TEST(ScheduleCalendarTest, ProgramsANewEntryMayName)
{
    const std::vector<DeviceProgram> first = {Program("Zeta"), Program("Menu", "usb"), Program("Default", "lan", true),
        Program("alpha"), Program("\xC3\x84rger"), Program("Spring")};
    const std::vector<DeviceProgram> second
        = {Program("\xC3\x84rger"), Program("alpha"), Program("Zeta"), Program("Menu"), Program("Default")};
    using Names = std::vector<std::string>;
    // A single display keeps its own order and leaves out the USB "Menu" and the reserved
    // "Default".
    EXPECT_EQ(ScheduleProgramChoices({first}, false), (Names{"Zeta", "alpha", "\xC3\x84rger", "Spring"}))
        << "the display's order";
    EXPECT_EQ(ScheduleProgramChoices({}, false), Names{});
    // Held by every member in byte order; a USB or reserved entry does not count.
    EXPECT_EQ(ScheduleProgramChoices({first, second}, true), (Names{"Zeta", "alpha", "\xC3\x84rger"}));
    // A group of one gives the same names in byte order: uppercase ASCII first, then lowercase,
    // and the name starting with byte 0xC3 last.
    EXPECT_EQ(ScheduleProgramChoices({first}, true), (Names{"Spring", "Zeta", "alpha", "\xC3\x84rger"}));
    EXPECT_EQ(ScheduleProgramChoices({}, true), Names{});
    // Each entry counts: one member listing a name twice stands in for a member without it.
    EXPECT_EQ(ScheduleProgramChoices({{Program("Twice"), Program("Twice")}, {Program("Other")}}, true), Names{"Twice"});
}

MemberScheduleResult Member(const char* name, const char* sn, bool written)
{
    MemberScheduleResult result;
    result.name = name;
    result.sn = sn;
    result.written = written;
    return result;
}

TEST(ScheduleCalendarTest, TheGroupWriteSaysWhichMembersDidNotTakeIt)
{
    const struct {
        std::vector<MemberScheduleResult> results;
        const char* text;
    } cases[] = {
        {{Member("Lobby", "LX1", true), Member("Hall", "LX2", true), Member("Bar", "LX3", true)},
            "Program Scheduled on 3 devices Successfully"},
        {{Member("Lobby", "LX1", true), Member("Hall", "LX2", false), Member("Bar", "LX3", true)},
            "Program Scheduled on 2 of 3 devices. These did not take it: Hall (LX2)."},
        {{Member("Lobby", "LX1", false), Member("", "LX2", false)},
            "Program Scheduled on 0 of 2 devices. These did not take it: Lobby (LX1), LX2."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GroupScheduleResultText(c.results).toStdString(), c.text);
}

} // namespace
