/*
 * Checks the schedule file format through its free functions. Single and weekly ScheduleItem
 * values are written as JSON objects and must read back equal. Day-set text must parse and print
 * in one canonical form. Refused files must report the entry number and reason and give back no
 * items. CheckScheduleItem must order start, end and until correctly on any date, and a display's
 * clock reply is judged against a sixty-second tolerance.
 */
#include "schedules/ScheduleFile.h"

#include "schedules/ScheduleBody.h"

#include "TestEnv.h"
#include "shell/JsonUtil.h"

namespace {

// Year and month are fixed at 2024-02, so a case names only the day and time of day.
AutomationDate At(int day, int hour, int minute = 0, int second = 0)
{
    return AutomationDate::fromParts(2024, 2, day, hour, minute, second);
}

// Expected texts are compared character for character: members come out sorted by name, the text
// ends with a newline, and keys that do not apply are left out.
TEST(ScheduleFileTest, EntriesRoundTripThroughTheFileForm)
{
    ScheduleItem once;
    once.start = At(18, 7, 30);
    once.end = At(18, 9, 30);
    // The embedded quotes check that the program name is escaped in the written text and unescaped
    // on reading.
    once.program = "Spring \"Sale\"";
    ScheduleItem weekly;
    weekly.start = At(19, 8);
    weekly.end = At(19, 10);
    // repeat 1 with weekdays and until makes a repeating entry, written as "days" and "until"; the
    // output has no "repeat" key.
    weekly.repeat = 1;
    weekly.weekdays = Monday | Wednesday | Sunday;
    // A date given without a time is written with 00:00:00.
    weekly.until = AutomationDate::fromParts(2024, 3, 31);
    weekly.program = "Promo";

    // The one-off entry has no "days" or "until" member at all, not empty ones.
    EXPECT_EQ(JsonToText(ScheduleItemToJson(once)),
        "{\"end\":\"2024-02-18 09:30:00\",\"program\":\"Spring \\\"Sale\\\"\",\"start\":\"2024-02-18 07:30:00\"}\n");
    EXPECT_EQ(JsonToText(ScheduleItemToJson(weekly)),
        "{\"days\":[\"Mon\",\"Wed\",\"Sun\"],\"end\":\"2024-02-19 10:00:00\",\"program\":\"Promo\","
        "\"start\":\"2024-02-19 08:00:00\",\"until\":\"2024-03-31 00:00:00\"}\n");

    // An entry only the display's own layout describes is printed with it and taken back whole, without the
    // checks of entries made here (it has no end the checks would take).
    Json::Value entry;
    // This entry has no start or end member, only the display's own layout; ReadScheduleEntry
    // keeps all of it in kept.
    ASSERT_TRUE(ParseJson(R"({"priority":2,"operation":{"id":2,"name":"B","source":"usb"},"limit_date":{}})", entry));
    const ScheduleItem kept = ReadScheduleEntry(entry, 2);
    ASSERT_EQ(kept.kept, entry);
    // The kept entry is written under "entry", with empty start and end and the program taken from
    // operation.name.
    EXPECT_EQ(JsonToText(ScheduleItemToJson(kept)),
        R"({"end":"","entry":{"limit_date":{},"operation":{"id":2,"name":"B","source":"usb"},"priority":2},)"
        R"("program":"B","start":""})"
        "\n");

    // The file is the array of the three written objects, so this is a full write-then-read round
    // trip.
    Json::Value file(Json::arrayValue);
    file.append(ScheduleItemToJson(once));
    file.append(ScheduleItemToJson(weekly));
    file.append(ScheduleItemToJson(kept));
    const ScheduleFileResult read = ReadScheduleFile(JsonToText(file));
    EXPECT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    ASSERT_EQ(read.items.size(), 3u);
    EXPECT_EQ(read.items[0], once);
    EXPECT_EQ(read.items[1], weekly);
    // The third item cannot be compared whole because its start and end are empty, so only what it
    // kept is checked.
    EXPECT_EQ(read.items[2].kept, entry);
    EXPECT_TRUE(read.items[2].keptNumbered);
    // An empty array is a valid file: no items and no error.
    EXPECT_TRUE(ReadScheduleFile("[]").items.empty());
    EXPECT_TRUE(ReadScheduleFile("[]").error.isEmpty());
}

// Day sets as the command line takes them and as the list writes them back.
TEST(ScheduleFileTest, DaySetsReadAsTheListWritesThem)
{
    // Each case gives the command-line text, the expected day mask and the text written back.
    const struct {
        const char* given;
        int days;
        const char* written;
    } cases[] = {
        {"Mon-Fri", Monday | Tuesday | Wednesday | Thursday | Friday, "Mon-Fri"},
        {"sat,SUN", Saturday | Sunday, "Sat-Sun"},
        {"Mon-Wed, Fri", Monday | Tuesday | Wednesday | Friday, "Mon-Wed,Fri"},
        {"Fri-Mon", Friday | Saturday | Sunday | Monday, "Mon,Fri-Sun"},
        {"every day", 127, "Every Day"},
        {"Daily", 127, "Every Day"},
        {"Mon-Sun", 127, "Every Day"},
        {"Tue", Tuesday, "Tue"},
    };
    // The cases show that names are read in any case, spaces after commas are allowed, a range may
    // wrap past Sunday (Fri-Mon), and the written form starts at Monday and joins neighbouring
    // days into ranges.
    for (const auto& c : cases) {
        QString error;
        EXPECT_EQ(ParseWeekdaySet(QString::fromLatin1(c.given), &error), c.days) << c.given;
        EXPECT_EQ(error, QString()) << c.given;
        EXPECT_EQ(WeekdaySetText(c.days).toStdString(), c.written);
    }
    // A misspelled name, a full day name, a chain of two ranges and an unknown word are each
    // refused with 0 and an error listing the short names.
    for (const char* wrong : {"Mon-Fry", "Monday", "Mon-Tue-Wed", "weekdays"}) {
        QString error;
        EXPECT_EQ(ParseWeekdaySet(QString::fromLatin1(wrong), &error), 0) << wrong;
        EXPECT_TRUE(error.contains(QStringLiteral("the days are Mon, Tue, Wed, Thu, Fri, Sat, Sun")))
            << error.toStdString();
    }
    // Text with no day in it also gives 0 but leaves the error empty, so callers must tell failure
    // from an empty set by the error, not by the 0.
    QString none;
    EXPECT_EQ(ParseWeekdaySet(QStringLiteral(" , "), &none), 0);
    EXPECT_EQ(none, QString());
}

TEST(ScheduleFileTest, RefusedEntriesNameTheirPlaceAndReason)
{
    // Each pair is a file text and the exact error it must give. The second entry in the fourth
    // case shows that start is checked before end. The cases also show program presence checked
    // before its type, and "days" in JSON being case-sensitive, unlike ParseWeekdaySet.
    const std::pair<const char*, const char*> cases[] = {
        {"", "a schedule file holds a JSON array of entries"},
        {R"({"start":"2024-02-18 07:30:00"})", "a schedule file holds a JSON array of entries"},
        {R"([1])", "entry 1: not an object"},
        {R"([{"start":"2024-02-18 07:30:00","end":"2024-02-18 09:30:00","program":"A"},{"end":"x"}])",
            "entry 2: \"start\" needs a date and time YYYY-MM-DD HH:MM:SS"},
        {R"([{"start":"2024-02-18 07:30:00","end":"2024-02-18 07:30:00","program":"A"}])",
            "entry 1: Invalid start and end time combination."},
        {R"([{"start":"2024-02-18 07:30:00","end":"2024-02-18 09:30:00"}])",
            "entry 1: Please select a program. If the program is not in the list, upload it to the device first."},
        {R"([{"start":"2024-02-18 07:30:00","end":"2024-02-18 09:30:00","program":7}])",
            "entry 1: \"program\" needs a text"},
        {R"([{"start":"2024-02-18 07:30:00","end":"2024-02-18 09:30:00","program":"A","until":"2024-03-01 00:00:00"}])",
            "entry 1: a repeating entry needs \"days\", a list of day names such as [\"Mon\", \"Fri\"]"},
        {R"([{"start":"2024-02-18 07:30:00","end":"2024-02-18 09:30:00","program":"A","days":["mon"]}])",
            "entry 1: \"days\" holds \"mon\", not one of Mon, Tue, Wed, Thu, Fri, Sat, Sun"},
        {R"([{"start":"2024-02-18 07:30:00","end":"2024-02-18 09:30:00","program":"A","days":["Mon"]}])",
            "entry 1: \"until\" needs a date and time YYYY-MM-DD HH:MM:SS"},
        {R"([{"start":"2024-02-18 07:30:00","end":"2024-02-18 09:30:00","program":"A","days":["Mon"],)"
         R"("until":"2024-02-18 07:30:00"}])",
            "entry 1: Invalid repeat until time."},
    };
    // The display's own entry stands for itself only while the members printed beside it stay as they were.
    const char* const changedKept = R"([{"start":"2024-02-18 07:30:00","end":"","program":"B",)"
                                    R"("entry":{"operation":{"name":"B","source":"usb"}}}])";
    // The kept entry read alone has an empty start, so giving it a start beside it counts as
    // changing it.
    std::vector<std::pair<const char*, const char*>> all(std::begin(cases), std::end(cases));
    all.emplace_back(changedKept,
        "entry 1: \"entry\" is the display's own entry, written back as it is, so its start, end, program, days and "
        "until must stay as they were read (leave \"entry\" out to write the entry from them)");
    // A file with any refused entry gives no items at all, even when entries before it were valid.
    for (const auto& [text, error] : all) {
        const ScheduleFileResult read = ReadScheduleFile(text);
        EXPECT_EQ(read.error.toStdString(), error) << text;
        EXPECT_TRUE(read.items.empty());
    }
}

// The end must come after the start by more than half a second, not just be later.
TEST(ScheduleFileTest, StartMustBeEarlierByMoreThanHalfASecond)
{
    ScheduleItem item;
    item.program = "P";
    item.start = At(18, 7);
    // days() is a day count with a fraction, so 0.4 / 86400 days adds 0.4 seconds: too little,
    // refused.
    item.end = AutomationDate(At(18, 7).days() + 0.4 / 86400.0);
    EXPECT_EQ(CheckScheduleItem(item), u"Invalid start and end time combination.");
    // A whole second later is accepted.
    item.end = At(18, 7, 0, 1);
    EXPECT_TRUE(CheckScheduleItem(item).isEmpty());
}

// Before 1899-12-30 the stored day count runs backwards while the time of day runs forwards; the order of
// two moments must not depend on it.
TEST(ScheduleFileTest, EndBeforeStartIsRefusedOnEveryDate)
{
    const auto at = [](int year, int month, int day, int hour, int minute = 0, int second = 0) {
        return AutomationDate::fromParts(year, month, day, hour, minute, second);
    };
    struct Case {
        AutomationDate start;
        AutomationDate end;
        bool accepted;
    };
    // Cases at and around 1899-12-30 00:00 cover the same day before it, crossing it at midnight,
    // and a day long before it. An earlier time on the same pre-1899 day must still be refused.
    const Case cases[] = {
        {at(1899, 12, 29, 18), at(1899, 12, 29, 6), false},
        {at(1899, 12, 29, 6), at(1899, 12, 29, 18), true},
        {at(1899, 12, 29, 0), at(1899, 12, 29, 23, 59, 59), true},
        {at(1899, 12, 29, 23, 59, 59), at(1899, 12, 29, 0), false},
        {at(1899, 12, 29, 23, 59, 59), at(1899, 12, 30, 0), true},
        {at(1899, 12, 30, 0), at(1899, 12, 29, 23, 59, 59), false},
        {at(1899, 12, 30, 0), at(1899, 12, 30, 0, 0, 1), true},
        {at(1800, 1, 1, 12), at(1800, 1, 1, 11, 59, 59), false},
        {at(1800, 1, 1, 11, 59, 59), at(1800, 1, 2, 0), true},
        {at(2024, 2, 18, 23, 59, 59), at(2024, 2, 19, 0), true},
        {at(2024, 2, 19, 0), at(2024, 2, 18, 23, 59, 59), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start.dateTimeText() + " to " + c.end.dateTimeText());
        ScheduleItem item;
        item.program = "P";
        item.start = c.start;
        item.end = c.end;
        EXPECT_EQ(CheckScheduleItem(item).isEmpty(), c.accepted);
        // The end of a repetition is held to the same order.
        item.end = at(2100, 1, 1, 0);
        item.repeat = 1;
        item.weekdays = Monday;
        item.until = c.end;
        EXPECT_EQ(CheckScheduleItem(item).isEmpty(), c.accepted);
    }
}

// Clock replies within sixty seconds either side of now agree, 61 seconds off differ, and an
// unreadable time or an empty reply gives Unknown.
TEST(ScheduleFileTest, ClockCheckAllowsSixtySeconds)
{
    const AutomationDate now = At(18, 12);
    // Builds the reply text the display sends for its clock, with the given time string.
    const auto clock = [](const char* time) { return std::string(R"({"isautotime":0,"time":")") + time + "\"}"; };
    const std::pair<std::string, DisplayClockCheck> cases[] = {
        {clock("2024-02-18 12:00:00"), DisplayClockCheck::Agrees},
        {clock("2024-02-18 12:01:00"), DisplayClockCheck::Agrees},
        {clock("2024-02-18 11:59:00"), DisplayClockCheck::Agrees},
        {clock("2024-02-18 12:01:01"), DisplayClockCheck::Differs},
        {clock("2024-02-18 11:58:59"), DisplayClockCheck::Differs},
        {clock("soon"), DisplayClockCheck::Unknown},
        {"", DisplayClockCheck::Unknown},
    };
    for (const auto& [reply, expected] : cases)
        EXPECT_EQ(CheckDisplayClock(reply, now), expected) << reply;
    // Fixed texts shown after a schedule is sent, for success and failure.
    EXPECT_EQ(ScheduleSetMessage(true), u"Program Scheduled Successfully!");
    EXPECT_EQ(ScheduleSetMessage(false), u"Program Scheduling Failed!");
}

} // namespace
