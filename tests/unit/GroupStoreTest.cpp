/*
 * Exercises the JSON group store through its public calls: the exact written form of a record, the
 * defaults of new groups and cascades, saves and removals that keep record order, lenient reading
 * of odd fields, repair of records that share a serial number, refusal of member addresses that
 * are not plain dotted IPv4, moving a damaged file aside, and taking over a stale lock. Each test
 * works in the fixture's own folder. It sets a starting state by writing the file directly with
 * putStore(), then checks the result either as raw bytes with ReadFile or through LoadGroups.
 * storedSerials() gives the order of records in the file, which the map returned by LoadGroups
 * cannot show.
 */
#include "groups/GroupStore.h"
#include "StoreTestFixture.h"
#include "shell/JsonUtil.h"
#include "shell/StoreFile.h"

#include <QElapsedTimer>
#include <QSysInfo>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Adds to StoreTest the location of the group file and helpers that build a plain group and read
// back the stored order of serial numbers.
class GroupStoreTest : public StoreTest {
protected:
    // Must name the same relative file as putStore below, or tests would seed one file and read
    // another.
    QString store() const { return path(QStringLiteral("data/Lumaslab/Devices/groups.json")); }
    void putStore(const QByteArray& text) { put(QStringLiteral("data/Lumaslab/Devices/groups.json"), text); }

    // Brightness 20 and colour temperature 6500 are the values the expected JSON in RecordJsonForm
    // spells out, so changing them here changes that text too.
    static GroupItem Group(const char* sn, const char* name = "Lobby")
    {
        GroupItem group;
        group.sn = sn;
        group.name = name;
        group.model = "Group";
        group.type = RecordGroup;
        group.brightness = 20;
        group.colorTemp = 6500;
        return group;
    }

    // A failed parse is recorded as a test failure without ending the test; the list then holds
    // the "sn" of each element of "data" in file order.
    std::vector<std::string> storedSerials() const
    {
        Json::Value document;
        EXPECT_TRUE(ParseJson(ReadFile(store()).toStdString(), document));
        std::vector<std::string> serials;
        for (const Json::Value& element : document["data"])
            serials.push_back(element["sn"].asString());
        return serials;
    }
};

// Pins the written form byte for byte and checks that fields left out of a member come back as
// defaults.
TEST_F(GroupStoreTest, RecordJsonForm)
{
    GroupItem cascade = Group("C20240101_10_00_00", "Window");
    cascade.model = "Cascade";
    cascade.type = RecordCascade;
    cascade.priotize_hdmi = 1;
    cascade.program = "Promo";
    cascade.action = ActionFound; // what the record said when posted; stored as given
    DeviceItem left;
    left.sn = "SN1";
    left.name = "Left";
    left.model = "LX-A1";
    left.ip = "192.168.77.10";
    left.width = 348; // only name, sn, model and ip of a member are stored
    cascade.members = {left};
    ASSERT_TRUE(SaveGroup(cascade));
    // Keys come out sorted, on a single line ending in a newline, with brightness, colorTemp,
    // inputMode, priotize_hdmi and program nested under "settings"; type 2 is RecordCascade.
    EXPECT_EQ(ReadFile(store()).toStdString(),
        R"({"data":[{"action":1,"devices":[{"ip":"192.168.77.10","model":"LX-A1","name":"Left","sn":"SN1"}],"ip":"",)"
        R"("model":"Cascade","name":"Window","settings":{"brightness":20,"colorTemp":6500,"inputMode":0,)"
        R"("priotize_hdmi":1,"program":"Promo"},"sn":"C20240101_10_00_00","type":2}]})"
        "\n");

    const std::map<std::string, GroupItem> groups = LoadGroups();
    ASSERT_EQ(groups.size(), 1u);
    const GroupItem& read = groups.at("C20240101_10_00_00");
    EXPECT_EQ(read.name, "Window");
    EXPECT_EQ(read.type, RecordCascade);
    EXPECT_EQ(read.program, "Promo");
    ASSERT_EQ(read.members.size(), 1u);
    EXPECT_EQ(read.members[0].ip, "192.168.77.10");
    // Width is not stored, so it reads back as 0, and the canvas size falls back to 1920 by 1080
    // when the record has none.
    EXPECT_EQ(read.members[0].width, 0);
    EXPECT_EQ(read.members[0].canvasWidth, 1920);
    EXPECT_EQ(read.members[0].canvasHeight, 1080);
}

// The serial is "G" for a group or "C" for a cascade, followed by the creation time with
// zero-padded fields, so a time of 7:05:02 ends the serial in 07_05_02.
TEST(GroupItemTest, NewGroupsAndCascades)
{
    const QDateTime created(QDate(2024, 3, 9), QTime(7, 5, 2));
    const GroupItem group = NewGroupItem(RecordGroup, "Lobby", created);
    const GroupItem cascade = NewGroupItem(RecordCascade, "Window", created);
    EXPECT_EQ(group.sn, "G20240309_07_05_02");
    EXPECT_EQ(cascade.sn, "C20240309_07_05_02");
    EXPECT_EQ(group.model, "Group");
    EXPECT_EQ(cascade.model, "Cascade");
    // Groups start at brightness 20 with priotize_hdmi 0, cascades at brightness 50 with
    // priotize_hdmi 1; both start at 6500 and with the other listed fields at 0.
    EXPECT_EQ(std::tie(group.type, group.brightness, group.colorTemp, group.priotize_hdmi, group.inputMode),
        std::make_tuple(1, 20, 6500, 0, 0));
    EXPECT_EQ(std::tie(cascade.type, cascade.brightness, cascade.colorTemp, cascade.priotize_hdmi, cascade.action),
        std::make_tuple(2, 50, 6500, 1, 0));
}

TEST_F(GroupStoreTest, SavingKeepsPositionsAndRemovingUnknownSerialsKeepsRecords)
{
    for (const char* sn : {"G1", "G2", "G3"})
        ASSERT_TRUE(SaveGroup(Group(sn)));
    // G2 is replaced where it stands rather than moved to the end, which is why the expected order
    // below stays G1, G2, G3, G4.
    ASSERT_TRUE(SaveGroup(Group("G2", "Renamed")));
    ASSERT_TRUE(SaveGroup(Group("G4")));
    EXPECT_EQ(storedSerials(), (std::vector<std::string>{"G1", "G2", "G3", "G4"}));
    EXPECT_EQ(LoadGroups().at("G2").name, "Renamed");

    const QByteArray before = ReadFile(store());
    // Removing a serial that is not stored counts as success and leaves the file byte for byte as
    // it was.
    ASSERT_TRUE(RemoveGroup("G9"));
    EXPECT_EQ(ReadFile(store()), before);
    ASSERT_TRUE(RemoveGroup("G2"));
    EXPECT_EQ(storedSerials(), (std::vector<std::string>{"G1", "G3", "G4"}));

    QFile::remove(store());
    // Even with no file at all, removal succeeds and leaves an empty "data" array behind.
    ASSERT_TRUE(RemoveGroup("G1"));
    EXPECT_EQ(ReadFile(store()), "{\"data\":[]}\n");
}

TEST_F(GroupStoreTest, ReadingRules)
{
    putStore(R"({"data":[
        {"sn":"G1","type":1,"action":7,"settings":{"inputMode":5,"brightness":"40","colorTemp":5000},"devices":[]},
        {"sn":"G2","action":2,"settings":{"inputMode":1},"devices":[{"sn":"A","default_canvas_width":640},null,7]},
        {"sn":"G3","settings":"none","devices":{"x":{"sn":"B"},"y":{"sn":"C"}}},
        {"sn":"G4","devices":"none"},
        {"sn":"G1","name":"Duplicate"}
    ]})");
    const std::map<std::string, GroupItem> groups = LoadGroups();
    // Five rather than four, because the second G1 is kept under a new serial instead of being
    // dropped.
    ASSERT_EQ(groups.size(), 5u);
    const GroupItem& g1 = groups.at("G1");
    // An inputMode of 5 comes back as 2, an action of 7 as 0, and a brightness given as the string
    // "40" as 0; only the numeric colorTemp is taken as written.
    EXPECT_EQ(g1.inputMode, 2);
    EXPECT_EQ(g1.action, 0);
    EXPECT_EQ(g1.brightness, 0);
    EXPECT_EQ(g1.colorTemp, 5000);
    EXPECT_TRUE(g1.members.empty());
    EXPECT_EQ(g1.name, "") << "the first of two records with one sn keeps it";
    EXPECT_EQ(g1.max_width, 1920);

    const GroupItem& g2 = groups.at("G2");
    EXPECT_EQ(g2.inputMode, 1);
    EXPECT_EQ(g2.action, 2);
    // The null and the number 7 in "devices" still become members, with empty fields, so the later
    // members keep their indexes.
    ASSERT_EQ(g2.members.size(), 3u) << "unreadable members keep their place";
    // The stored key "default_canvas_width" feeds canvasWidth, while the absent height takes its
    // 1080 default.
    EXPECT_EQ(g2.members[0].canvasWidth, 640);
    EXPECT_EQ(g2.members[0].canvasHeight, 1080);
    EXPECT_EQ(g2.members[1].sn, "");

    const GroupItem& g3 = groups.at("G3");
    // When "settings" is a string it is ignored and defaults apply; when "devices" is an object,
    // its values are read in key order.
    EXPECT_EQ(g3.inputMode, 0);
    ASSERT_EQ(g3.members.size(), 2u);
    EXPECT_EQ(g3.members[1].sn, "C");
    EXPECT_TRUE(groups.at("G4").members.empty());
}

// Of two records that share a serial number, the later gets a new one, as a new record would; the file is
// written so at once, and every change after keeps both.
TEST_F(GroupStoreTest, RecordsSharingASerialNumberAreBothKept)
{
    putStore(R"({"data":[{"sn":"G1","name":"First"},{"sn":"G2","name":"Other"},{"sn":"G1","name":"Second"},)"
             R"({"sn":"G1_2","name":"Taken"},{"sn":"G1","name":"Third"}]})");
    std::map<std::string, GroupItem> groups = LoadGroups();
    ASSERT_EQ(groups.size(), 5u);
    EXPECT_EQ(groups.at("G1").name, "First");
    EXPECT_EQ(groups.at("G1_2").name, "Taken");
    EXPECT_EQ(groups.at("G1_3").name, "Second");
    EXPECT_EQ(groups.at("G1_4").name, "Third");
    // Trace of the renaming: the second G1 tries G1_2, which a later record already holds, so it
    // takes G1_3; the third G1 then finds both taken and gets G1_4. Renamed records keep their
    // place in the file.
    EXPECT_EQ(storedSerials(), (std::vector<std::string>{"G1", "G2", "G1_3", "G1_2", "G1_4"}));
    // One log line for each mended duplicate, so two here.
    EXPECT_EQ(logText().count("two records with the serial number \"G1\""), 2) << logText().toStdString();

    ASSERT_TRUE(SaveGroup(Group("G1", "Changed")));
    ASSERT_TRUE(UpdateGroup("G1_3", [](GroupItem& group) { group.brightness = 55; }));
    groups = LoadGroups();
    ASSERT_EQ(groups.size(), 5u);
    EXPECT_EQ(groups.at("G1").name, "Changed");
    EXPECT_EQ(groups.at("G1_3").name, "Second");
    EXPECT_EQ(groups.at("G1_3").brightness, 55);
    // The count stays at two because the repaired file was written at load, so later loads find no
    // duplicates to report.
    EXPECT_EQ(logText().count("two records with the serial number"), 2) << "said once, when it was mended";
}

// A member address is a dotted IPv4 address and nothing else; a member stored with anything else keeps its
// place without an address, so no command is ever sent there.
TEST_F(GroupStoreTest, MemberAddressesThatAreNotPlainAreNotKept)
{
    // Each entry breaks the plain form in its own way: a path, a port, leading whitespace, a
    // zero-padded octet, a host name, a trailing character, three octets, five octets.
    const char* const addresses[] = {"192.168.77.20/lumaslab_api/api/reset#", "192.168.77.20:8080", " 192.168.77.20",
        "192.168.077.20", "display.example", "192.168.77.20?", "192.168.77", "1.2.3.4.5"};
    std::string members;
    for (const char* address : addresses)
        members += std::string(members.empty() ? "" : ",") + R"({"sn":"S","ip":")" + address + R"("})";
    putStore(QByteArray::fromStdString(R"({"data":[{"sn":"G1","devices":[{"sn":"A","ip":"192.168.77.20"},)" + members
        + R"(,{"sn":"Z","ip":"192.168.77.20\u0000/api/reset"}]}]})"));
    const GroupItem group = LoadGroups().at("G1");
    // Every member is kept: the valid one first, the eight from the list, and the NUL case last.
    ASSERT_EQ(group.members.size(), std::size(addresses) + 2);
    EXPECT_EQ(group.members[0].ip, "192.168.77.20");
    for (std::size_t i = 1; i < group.members.size(); ++i)
        EXPECT_EQ(group.members[i].ip, "") << i;
    // The log quotes the refused address as stored.
    EXPECT_TRUE(logText().contains("has no usable address (\"192.168.77.20/lumaslab_api/api/reset#\")"));
}

// A change applies to the record as the file holds it now; a record removed meanwhile stays removed. A new
// record never takes a stored one's serial number.
TEST_F(GroupStoreTest, ChangesApplyToTheStoredRecordAndNewRecordsGetTheirOwnSerial)
{
    ASSERT_TRUE(SaveGroup(Group("G1", "Lobby")));
    // Each update starts from the stored record, so the brightness and the program add up while
    // the name stays.
    ASSERT_TRUE(UpdateGroup("G1", [](GroupItem& group) { group.brightness = 70; }));
    ASSERT_TRUE(UpdateGroup("G1", [](GroupItem& group) { group.program = "Promo"; }));
    const GroupItem stored = LoadGroups().at("G1");
    EXPECT_EQ(std::tie(stored.name, stored.brightness, stored.program), std::make_tuple("Lobby", 70, "Promo"));

    ASSERT_TRUE(RemoveGroup("G1"));
    const QByteArray before = ReadFile(store());
    // Updating a serial that is no longer stored returns false and writes nothing.
    EXPECT_FALSE(UpdateGroup("G1", [](GroupItem& group) { group.brightness = 10; }));
    EXPECT_EQ(ReadFile(store()), before);

    for (const char* expected : {"G7", "G7_2", "G7_3"}) {
        GroupItem added = Group("G7");
        // AddGroup writes the serial it chose back into the item it was given, adding _2, _3 and
        // so on while the plain serial is taken.
        ASSERT_TRUE(AddGroup(added));
        EXPECT_EQ(added.sn, expected);
    }
    EXPECT_EQ(storedSerials(), (std::vector<std::string>{"G7", "G7_2", "G7_3"}));
}

// Covers, in order, a cut-off text, an empty file, "data" that is not an array, a top-level array,
// and nesting too deep to read.
TEST_F(GroupStoreTest, AStoreThatDoesNotParseIsMovedAside)
{
    // The last one nests deeper than any reader goes: refused, never thrown.
    const QByteArray deep = "{\"data\":" + QByteArray(5000, '[') + QByteArray(5000, ']') + "}";
    for (const QByteArray& text :
        {QByteArray("{\"data\":["), QByteArray(), QByteArray("{\"data\":{}}"), QByteArray("[]"), deep}) {
        // Each case must leave exactly one file whose name starts with the corrupt prefix, holding
        // the original bytes; removing it at the end of the loop keeps the count at one for the
        // next case.
        putStore(text);
        EXPECT_TRUE(LoadGroups().empty()) << text.left(20).toStdString();
        const QStringList aside = EntriesStartingWith(
            path(QStringLiteral("data/Lumaslab/Devices")), QStringLiteral("groups.json.corrupt-"));
        ASSERT_EQ(aside.size(), 1) << text.left(20).toStdString();
        EXPECT_EQ(ReadFile(path(QStringLiteral("data/Lumaslab/Devices/")) + aside[0]), text);
        QFile::remove(path(QStringLiteral("data/Lumaslab/Devices/")) + aside[0]);
    }
    EXPECT_TRUE(logText().contains("<Err> : Group store damaged, moved aside to "));

    // A change to a damaged store keeps the damaged file too.
    putStore("not json");
    // Saving over a damaged store succeeds and starts a new store that holds just the saved
    // record, and the damaged text is kept aside.
    ASSERT_TRUE(SaveGroup(Group("G1")));
    EXPECT_EQ(storedSerials(), std::vector<std::string>{"G1"});
    EXPECT_EQ(EntriesStartingWith(path(QStringLiteral("data/Lumaslab/Devices")), QStringLiteral("groups.json.corrupt-"))
                  .size(),
        1);
}

// A lock left behind by a process that ended (a crash, a kill) is taken over at once.
TEST_F(GroupStoreTest, ALockLeftByAnEndedProcessIsTakenOver)
{
    pid_t pid = 0;
    char name[] = "true";
    char* const arguments[] = {name, nullptr};
    // Spawns "true" and waits for it to end, so the pid written into the lock below belongs to a
    // process that is no longer running.
    ASSERT_EQ(::posix_spawnp(&pid, name, nullptr, nullptr, arguments, environ), 0);
    ASSERT_EQ(::waitpid(pid, nullptr, 0), pid);
    QDir().mkpath(QFileInfo(store()).path());
    // The lock holds three lines: the pid, a program name and this machine's host name.
    ASSERT_TRUE(WriteFile(store() + QStringLiteral(".lock"),
        QByteArray::number(pid) + "\nlumaslab-cli\n" + QSysInfo::machineHostName().toUtf8() + "\n"));
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(SaveGroup(Group("G1")));
    // Finishing in under half the lock wait shows the lock was taken over at once rather than
    // after waiting for it to time out.
    EXPECT_LT(timer.elapsed(), kStoreLockWaitMs / 2);
    EXPECT_EQ(storedSerials(), std::vector<std::string>{"G1"});
    EXPECT_FALSE(QFileInfo::exists(store() + QStringLiteral(".lock"))) << "released again";
}

} // namespace
