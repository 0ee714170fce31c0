#include "schedules/ScheduleBody.h"

#include "TestEnv.h"
#include "schedules/ScheduleCalendar.h"
#include "shell/JsonUtil.h"

namespace {

AutomationDate At(int year, int month, int day, int hour, int minute = 0, int second = 0)
{
    return AutomationDate::fromParts(year, month, day, hour, minute, second);
}

// A written body as a display gives it back: its own member order and spacing, under "data".
std::string AsDisplayReply(const std::string& body)
{
    Json::Value written;
    EXPECT_TRUE(ParseJson(body, written)) << body;
    Json::Value reply(Json::objectValue);
    reply["data"] = written;
    return JsonToText(reply);
}

Json::Value Entries(const std::string& body)
{
    Json::Value value;
    EXPECT_TRUE(ParseJson(body, value)) << body;
    return value["contentsSchedule"];
}

// A display's week: a Monday and Friday entry from 08:00 to 10:00, a one-off entry and one that only the
// display's own layout describes (another source, its own numbers, a member we do not know). Read and written
// back it gives the display the same entries, ours in the very bytes we send, and does so again and again.
TEST(ScheduleBodyTest, AWeeklyScheduleReadAndWrittenBackIsTheSameBody)
{
    const QByteArray reply = Fixture("weekly-schedule.json");
    bool readable = false;
    const std::vector<ScheduleItem> items = ReadScheduleReply(reply.toStdString(), &readable);
    EXPECT_TRUE(readable);
    ASSERT_EQ(items.size(), 3u);

    ScheduleItem weekly;
    weekly.start = At(2024, 5, 6, 8);
    weekly.end = At(2024, 5, 6, 10);
    weekly.repeat = 1;
    weekly.weekdays = Monday | Friday;
    weekly.until = At(2024, 6, 28, 10);
    weekly.program = "Opening Hours";
    EXPECT_EQ(items[0], weekly);
    ScheduleItem once;
    once.start = At(2024, 5, 8, 12);
    once.end = At(2024, 5, 8, 13, 30);
    once.until = AutomationDate(0.0);
    once.program = "Lunch Deal";
    once.priority = 1;
    EXPECT_EQ(items[1], once);
    EXPECT_EQ(items[2].program, "Weekend Loop");
    EXPECT_EQ(items[2].priority, 7);
    EXPECT_FALSE(items[2].kept.isNull());
    EXPECT_EQ(RepeatText(items[0]), u"Mon,Fri Until 06/28/2024 10:00:00 AM");
    EXPECT_EQ(RepeatText(items[1]), u"No Repeat");
    EXPECT_EQ(RepeatText(items[2]), u"Sat-Sun Until 12/29/2024 11:59:59 PM");

    const std::string body = BuildScheduleBody(items);
    EXPECT_EQ(QByteArray::fromStdString(body), Fixture("weekly-schedule-written.txt"));
    Json::Value sent;
    ASSERT_TRUE(ParseJson(reply.toStdString(), sent));
    EXPECT_EQ(Entries(body), sent["data"]["contentsSchedule"]) << "nothing lost, nothing changed";

    const std::vector<ScheduleItem> again = ReadScheduleReply(AsDisplayReply(body));
    EXPECT_EQ(again, items);
    EXPECT_EQ(BuildScheduleBody(again), body);
}

// What we write comes back as we wrote it: a window past midnight, a one-off entry, a date-time that is not
// valid, a name that needs escaping.
TEST(ScheduleBodyTest, EntriesWeMakeComeBackAsTheyWereWritten)
{
    ScheduleItem night;
    night.start = At(2024, 2, 19, 22);
    night.end = At(2024, 2, 20, 2, 30);
    night.repeat = 1;
    night.weekdays = Saturday | Sunday | Wednesday;
    night.until = At(2024, 3, 31, 2, 30);
    night.program = "Night \"Owl\"";
    ScheduleItem once;
    once.start = At(1899, 12, 29, 6);
    once.end = At(1899, 12, 30, 0);
    once.until = AutomationDate(0.0);
    once.program = "Caf\xC3\xA9";
    ScheduleItem broken = once;
    broken.end = AutomationDate::invalid();

    const std::vector<ScheduleItem> made = {night, once, broken};
    const std::string body = BuildScheduleBody(made);
    std::vector<ScheduleItem> back = ReadScheduleReply(AsDisplayReply(body));
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(BuildScheduleBody(back), body);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(back[i].kept.isNull()) << i;
        back[i].priority = 0;
        EXPECT_EQ(back[i], made[i]) << i;
    }
}

// An entry kept as the display gave it goes back unchanged while the user leaves it alone, with numbers that
// follow its place when they were its place; changed, it is written from its fields like any of ours.
TEST(ScheduleBodyTest, KeptEntriesGoBackUnchangedUntilTheyAreChanged)
{
    const std::string reply = R"({"data":{"contentsSchedule":[
        {"priority":0,"operation":{"id":0,"name":"A","source":"lan","vsn":"A.vsn"},"limit_date":{}},
        {"priority":1,"operation":{"id":1,"name":"B","source":"usb"},"extra":[1,2.5,"x"]},
        {"priority":9,"operation":{"id":4,"name":"C"}},
        "a note"]}})";
    const std::vector<ScheduleItem> items = ReadScheduleReply(reply);
    ASSERT_EQ(items.size(), 4u);
    Json::Value original;
    ASSERT_TRUE(ParseJson(reply, original));
    const Json::Value& entries = original["data"]["contentsSchedule"];

    EXPECT_EQ(Entries(BuildScheduleBody(items)), entries);

    // Without the first, the entry numbered by its place moves up a place; the one with numbers of its own
    // keeps them.
    const std::vector<ScheduleItem> later(items.begin() + 1, items.end());
    const Json::Value written = Entries(BuildScheduleBody(later));
    Json::Value moved = entries[1];
    moved["priority"] = 0;
    moved["operation"]["id"] = 0;
    EXPECT_EQ(written[0], moved);
    EXPECT_EQ(written[1], entries[2]);
    EXPECT_EQ(written[2], entries[3]);

    // A changed entry is ours from then on.
    std::vector<ScheduleItem> changed = items;
    changed[1].start = At(2024, 5, 1, 9);
    changed[1].end = At(2024, 5, 1, 17);
    const Json::Value rewritten = Entries(BuildScheduleBody(changed))[1];
    EXPECT_EQ(rewritten["operation"]["source"], "lan");
    EXPECT_FALSE(rewritten.isMember("extra"));
    EXPECT_EQ(rewritten["limit_date"]["start_time"], "09:00:00");
}

TEST(ScheduleBodyTest, NoScheduleLongerThanCanBeReadBackIsWritten)
{
    EXPECT_TRUE(ScheduleLengthProblem(2000).isEmpty());
    EXPECT_EQ(ScheduleLengthProblem(2001),
        u"A display's schedule can hold at most 2000 entries, so that it can be read back; this one has 2001. "
        u"Nothing was sent.");
}

} // namespace
