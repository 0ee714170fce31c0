// lumaslab-cli's group and cascade commands, the real executable, against a simulated fleet inside the
// test's network namespace: what each display received, what the group store holds, the exit codes.

#include "CliRun.h"
#include "DisplayNetwork.h"
#include "TestEnv.h"
#include "groups/GroupCommands.h"
#include "groups/GroupStore.h"
#include "schedules/ScheduleBody.h"
#include "schedules/ScheduleFile.h"
#include "shell/FileUtil.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

QString At(int last)
{
    return QStringLiteral("192.168.77.%1").arg(last);
}

// Seven displays of one model at .10 to .16 (LX10GGGG0001 to 7) except .15, another model, and .16, whose
// canvas holds only one picture; .99 is on the link with nothing listening (refused at once).
constexpr char kFleet[] = R"({"displays":[
    {"ip":"192.168.77.10","sn":"LX10GGGG0001","name":"One","programs":[{"name":"Spring"},{"name":"Menu"}]},
    {"ip":"192.168.77.11","sn":"LX10GGGG0002","name":"Two",
     "programs":[{"name":"Default","isReserved":true},{"name":"Menu","storageType":"usb"}]},
    {"ip":"192.168.77.12","sn":"LX10GGGG0003","name":"Three"},
    {"ip":"192.168.77.13","sn":"LX10GGGG0004","name":"Four"},
    {"ip":"192.168.77.14","sn":"LX10GGGG0005","name":"Five"},
    {"ip":"192.168.77.15","sn":"LX10GGGG0006","name":"Six","model":"LX-C2"},
    {"ip":"192.168.77.16","sn":"LX10GGGG0007","name":"Seven","default_canvas_width":600}]})";

// Cascade offsets are checked as rank × (shift + kWidth). With --shift 10 the members get x = 0,
// 358 and 716. The "348x1044" size in createProgram and the "348 x 1044" refusal text agree with
// this value.
constexpr int kWidth = 348; // the simulator's panel width

// QJsonDocument::fromJson gives a null document for text that is not valid JSON, and object() then
// returns an empty object. A malformed output line therefore fails the later comparisons instead
// of crashing the test.
QJsonObject JsonOf(const QByteArray& text)
{
    return QJsonDocument::fromJson(text).object();
}

// The CLI prints one JSON object per line. Empty pieces, such as the one after a trailing newline,
// are skipped, so the list's size is the number of records printed. An unparsable line still
// counts, as an empty object.
QList<QJsonObject> JsonLines(const QByteArray& text)
{
    QList<QJsonObject> lines;
    for (const QByteArray& line : text.split('\n')) {
        if (!line.isEmpty())
            lines << JsonOf(line);
    }
    return lines;
}

// The serial number is stored as given and need not match the display at that address. Tests use
// this to make a member whose display has moved away (LX10GGGG0004 kept at .99) or whose address
// now answers as another display. No name is set.
DeviceItem MemberAt(int last, const char* sn)
{
    DeviceItem member;
    member.ip = At(last).toStdString();
    member.sn = sn;
    member.model = "LX-A1";
    return member;
}

class CliGroupTest : public testing::Test {
protected:
    // Each test gets a fresh temporary data folder and a fresh simulated network, so stored
    // groups, schedules and programs never carry over from one test to the next.
    void SetUp() override
    {
        LUMASLAB_REQUIRE_NETNS();
        ASSERT_TRUE(m_data.isValid());
        // CLI runs started after this point inherit XDG_DATA_HOME. Their group store then lies
        // inside m_data, the same store that LoadGroups and SaveGroup in this process read and
        // write.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        QStringList addresses;
        // Address .99 is brought up on the link with no display in kFleet, which gives the tests a
        // member address that is refused at once rather than one that waits for a timeout.
        for (int last : {10, 11, 12, 13, 14, 15, 16, 99})
            addresses << At(last) + QStringLiteral("/24");
        m_network = std::make_unique<DisplayNetwork>(addresses, kFleet);
        ASSERT_TRUE(m_network->ok()) << m_network->error().toStdString();
        // This is a plain pointer into m_network, valid only as long as m_network holds the
        // network.
        m_sim = &m_network->sim();
    }

    // Each display's requests since the last call, as "METHOD path", by its address.
    std::map<QString, QStringList> received()
    {
        // takeHttpRequests removes what it returns. Tests call received() once, discarding the
        // result, to drop earlier traffic, so that the next call shows only the run under test.
        // Requests keep their arrival order within each display's list.
        std::map<QString, QStringList> lines;
        for (const SimRequest& request : m_sim->takeHttpRequests())
            lines[request.display] << request.method + u' ' + request.path;
        return lines;
    }
    // The bodies one display received since the last clear, of the requests "METHOD path".
    QList<QByteArray> bodies(const QString& display, const QString& line)
    {
        // This reads httpRequests() without taking them. Every test calls it for a run before
        // calling received() for that same run. Several requests with the same method and path
        // give several bodies, in order.
        QList<QByteArray> found;
        for (const SimRequest& request : m_sim->httpRequests()) {
            if (request.display == display && request.method + u' ' + request.path == line)
                found << request.body;
        }
        return found;
    }

    // Stores a group or cascade directly, as if made earlier; its sn.
    std::string store(GroupKind kind, const std::string& name, std::vector<DeviceItem> members)
    {
        // A fixed creation time keeps records made here the same from run to run. The current
        // store is passed to NewCascade and NewGroup, so the new record is made knowing the
        // records already there.
        const QDateTime now = QDateTime(QDate(2024, 2, 18), QTime(7, 30, 0));
        GroupItem record = kind == RecordCascade ? NewCascade(std::move(members), LoadGroups(), now)
                                                 : NewGroup(name, std::move(members), LoadGroups(), now);
        // NewCascade takes no name, so a given name replaces the one it chose. An empty name keeps
        // that one.
        if (kind == RecordCascade && !name.empty())
            record.name = name;
        // A failed save is recorded but does not stop the test, and the serial number is returned
        // all the same.
        EXPECT_TRUE(SaveGroup(record));
        return record.sn;
    }

    // A stored program of two small files, made through the CLI.
    void createProgram(const QString& name)
    {
        // Both files live under the temporary data folder and are removed with it.
        const QString folder = m_data.path() + QStringLiteral("/files");
        const QString photo = folder + QStringLiteral("/photo.jpg");
        const QString clip = folder + QStringLiteral("/clip.mp4");
        QDir().mkpath(folder);
        ASSERT_TRUE(WriteFile(photo, "picture bytes"));
        ASSERT_TRUE(WriteFile(clip, "video bytes"));
        const Argv arguments{"program", "create", name, "--size", "348x1044", photo, clip};
        const CliRun run = RunCli(arguments);
        // ASSERT inside a void helper only returns from the helper. The calling test keeps running
        // after a failed program creation and fails later on whatever depends on it.
        ASSERT_EQ(run.code, 0) << Shown(arguments, run);
    }

    // This reads the simulator's current state, not the requests sent. A display whose state has
    // no "programs" array gives an empty list.
    QStringList programsOf(const QString& display)
    {
        QStringList names;
        for (const QJsonValue& program : m_sim->display(display).value(u"programs").toArray())
            names << program.toObject().value(u"name").toString();
        return names;
    }

    // QTemporaryDir replaces the trailing XXXXXX with a unique suffix and deletes the folder when
    // the fixture is destroyed.
    QTemporaryDir m_data{TestWorkFolder() + QStringLiteral("/cli-group-XXXXXX")};
    std::unique_ptr<DisplayNetwork> m_network;
    DisplaySimulator* m_sim = nullptr;
};

// Every command run here reads each display's device information before anything else. Expected
// request lists are therefore built as kInfoRead followed by the command's own requests.
const QStringList kInfoRead = {QStringLiteral("GET /lumaslab_api/api/get-device-info")};

// Selections that are refused say why, with the application's texts, store nothing and send nothing
// (the device information is read first).
TEST_F(CliGroupTest, RefusedSelectionsStoreAndSendNothing)
{
    // Exit code 2 is a refused selection or argument, and 1 is a display that did not answer. In
    // the resolution case, two panels 348 wide need 2 × 348 = 696, and .16's canvas is 600 wide,
    // so .16 is named. The case with seven displays is one over the limit of 6.
    const struct {
        Argv arguments;
        int code;
        const char* message;
    } cases[] = {
        {{"group", "create", "Front", At(10)}, 2,
            "Please select at least two devices from the device list (hold Ctrl to select multiple devices) to "
            "make a group."},
        {{"group", "create", "Front", At(10), At(99)}, 1, "No answer from 192.168.77.99; nothing was stored"},
        {{"group", "create", " ", At(10), At(11)}, 2, "the group needs a name"},
        {{"group", "create", "Front", At(10), At(10)}, 2, "192.168.77.10 is given twice"},
        {{"cascade", "create", At(10), At(11), At(12), At(13), At(14), At(15), At(16)}, 2,
            "A cascade supports at most 6 pieces. Please select no more than 6 devices to "
            "cascade."},
        {{"cascade", "create", At(15), At(10)}, 2,
            "the devices need to be the same model. Your selected devices are different models:\n\n"
            "\tLX10GGGG0001 : LX-A1\n\tLX10GGGG0006 : LX-C2\n"},
        {{"cascade", "create", At(10), At(16)}, 2,
            "To cascade 2 of 348 x 1044 Lumaslabs, all Lumaslabs' canvas resolutions need to be at least 696 x 1044. "
            "Your selected devices' resolutions are:\n\n\tLX10GGGG0001 : 1920 x 1080\n\tLX10GGGG0007 : 600 x 1080\n"},
        {{"cascade", "create", At(10)}, 2, "Please select at least 2 devices to cascade"},
        {{"cascade", "create", "--shift", "33", At(10), At(11)}, 2, "PIXELS must be a whole number from 0 to 32"},
    };
    // This drops pending traffic so that the first case's check sees only that case's requests.
    received();
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.code, c.code) << Shown(c.arguments, run);
        EXPECT_TRUE(run.err.contains(c.message)) << Shown(c.arguments, run);
        EXPECT_TRUE(run.out.isEmpty()) << Shown(c.arguments, run);
        // Only displays that received something appear in the map. The check therefore also passes
        // for a refusal made before any display was contacted.
        for (const auto& [display, lines] : received())
            EXPECT_EQ(lines, kInfoRead) << "only read: " << display.toStdString() << "\n" << Shown(c.arguments, run);
    }
    // Checked once after all cases: none of the refusals left a record behind.
    EXPECT_TRUE(LoadGroups().empty());
}

TEST_F(CliGroupTest, GroupCreateStoresTheMembersInTheirOrder)
{
    // The members are given out of address order (.12, .10, .11) to show that the record keeps the
    // command's order rather than sorting.
    const Argv arguments{"group", "create", "Front Row", At(12), At(10), At(11)};
    const CliRun run = RunCli(arguments);
    ASSERT_EQ(run.code, 0) << Shown(arguments, run);
    // LoadGroups is keyed by the record's serial number, the same value each output line carries
    // under "group".
    const std::map<std::string, GroupItem> stored = LoadGroups();
    ASSERT_EQ(stored.size(), 1u);
    const GroupItem& group = stored.begin()->second;
    EXPECT_EQ(group.name, "Front Row");
    EXPECT_EQ(group.type, RecordGroup);
    const QList<QJsonObject> lines = JsonLines(run.out);
    ASSERT_EQ(group.members.size(), 3u);
    ASSERT_EQ(lines.size(), 3);
    const char* sns[] = {"LX10GGGG0003", "LX10GGGG0001", "LX10GGGG0002"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(group.members[i].sn, sns[i]);
        // The member names are not given on the command line. They come from each display's own
        // device information ("Three", "One", "Two" in kFleet).
        EXPECT_EQ(group.members[i].name, i == 0 ? "Three" : i == 1 ? "One" : "Two");
        EXPECT_EQ(lines[i].value(u"sn").toString().toStdString(), sns[i]);
        EXPECT_EQ(lines[i].value(u"outcome"), QStringLiteral("ok"));
        EXPECT_EQ(lines[i].value(u"group").toString().toStdString(), group.sn);
    }
    for (const auto& [display, requests] : received())
        EXPECT_EQ(requests, kInfoRead) << "only read: " << display.toStdString();
}

// What the wizard sends from its second "Next" on: offsets rank × (shift + width), the numbers picture on
// the leader, HDMI input on the others, brightness 50 and 6500 K; then the border and the numbers again.
TEST_F(CliGroupTest, CascadeCreateArrangesTheDisplaysLeftToRight)
{
    // An existing record is stored first, and the new cascade becomes the second record in the
    // store; its expected name is "Cascade 2".
    store(RecordGroup, "Earlier", {MemberAt(13, "LX10GGGG0004"), MemberAt(14, "LX10GGGG0005")});
    m_sim->clearRequests();
    // The first address given leads, so .11 has rank 0, .10 rank 1 and .12 rank 2. With shift 10
    // their x offsets are 0, 358 and 716.
    const Argv arguments{"cascade", "create", "--shift", "10", At(11), At(10), At(12)};
    const CliRun run = RunCli(arguments);
    ASSERT_EQ(run.code, 0) << Shown(arguments, run);

    const QStringList settings = {QStringLiteral("POST /lumaslab_api/api/set-brightness"),
        QStringLiteral("PUT /api/colortemp"), QStringLiteral("PUT /api/savebrightnessandcolortemp")};
    const QString offset = QStringLiteral("POST /lumaslab_api/api/set-offset");
    const QString program = QStringLiteral("POST /api/program/%24SYS%24.vsn");
    const QString input = QStringLiteral("PUT /api/inputmode");
    // The leader's program list first: it plays that program again once the test pictures are gone.
    const QStringList leader = kInfoRead
        + QStringList{QStringLiteral("GET /lumaslab_api/api/get-program-list"), offset, program} + settings
        + QStringList{program, QStringLiteral("POST /lumaslab_api/api/delete-program")};
    const QStringList other = kInfoRead + QStringList{offset, input} + settings;
    const int order[] = {11, 10, 12};
    for (int rank = 0; rank < 3; ++rank) {
        const QString display = At(order[rank]);
        SCOPED_TRACE(display.toStdString());
        const QList<QByteArray> offsets = bodies(display, offset);
        ASSERT_EQ(offsets.size(), 1);
        // Each offset is sent once, with y always 0. For rank 2 the body is {"x": 716, "y": 0}.
        EXPECT_EQ(offsets[0], QStringLiteral("{\"x\": %1, \"y\": 0}").arg(rank * (10 + kWidth)).toUtf8());
        // Only the followers switch to HDMI input. The leader's exact request list below contains
        // no inputmode request.
        if (rank > 0) {
            EXPECT_EQ(bodies(display, input), QList<QByteArray>{R"({"inputmode":"hdmi"})"});
        }
    }
    // Only the leader gets test pictures, posted twice to the same program path. The first shows
    // the member numbers. The delete request afterwards names the program that was posted.
    const QList<QByteArray> pictures = bodies(At(11), program);
    ASSERT_EQ(pictures.size(), 2);
    EXPECT_TRUE(pictures[0].contains("   1       2       3")) << pictures[0].toStdString();
    EXPECT_TRUE(pictures[1].contains("1234567890")) << pictures[1].toStdString();
    EXPECT_EQ(bodies(At(11), QStringLiteral("POST /lumaslab_api/api/delete-program")),
        QList<QByteArray>{R"({"name":"$SYS$"})"});
    // Taken after the bodies() checks, so that this run's requests are still available to them.
    std::map<QString, QStringList> requests = received();
    // The lists are compared whole, so any extra, missing or reordered request on a display fails
    // the test.
    EXPECT_EQ(requests[At(11)], leader);
    EXPECT_EQ(requests[At(10)], other);
    EXPECT_EQ(requests[At(12)], other);

    std::map<std::string, GroupItem> stored = LoadGroups();
    ASSERT_EQ(stored.size(), 2u);
    const auto cascade = std::find_if(
        stored.begin(), stored.end(), [](const auto& entry) { return entry.second.type == RecordCascade; });
    ASSERT_NE(cascade, stored.end());
    EXPECT_EQ(cascade->second.name, "Cascade 2");
    ASSERT_EQ(cascade->second.members.size(), 3u);
    // Members are stored in rank order: .11 (LX10GGGG0002) first, .12 (LX10GGGG0003) last.
    EXPECT_EQ(cascade->second.members[0].sn, "LX10GGGG0002");
    EXPECT_EQ(cascade->second.members[2].sn, "LX10GGGG0003");
    // Every printed line belongs to the new cascade, and none to the group stored beforehand.
    for (const QJsonObject& line : JsonLines(run.out))
        EXPECT_EQ(line.value(u"group").toString().toStdString(), cascade->first);
}

// Brightness and colour temperature go to every member, HDMI priority to the addressed ones (the leader of
// a cascade); each is stored in the record. GROUP is a serial number or a name held by one record.
TEST_F(CliGroupTest, GroupSetReachesItsMembersAndStoresTheValue)
{
    // Front's members are .10 and .11. Wall is a cascade of .12 (leader) and .13.
    const std::string group = store(RecordGroup, "Front", {MemberAt(10, "LX10GGGG0001"), MemberAt(11, "LX10GGGG0002")});
    const std::string cascade
        = store(RecordCascade, "Wall", {MemberAt(12, "LX10GGGG0003"), MemberAt(13, "LX10GGGG0004")});
    const QString brightness = QStringLiteral("POST /lumaslab_api/api/set-brightness");
    const QStringList colour
        = {QStringLiteral("PUT /api/colortemp"), QStringLiteral("PUT /api/savebrightnessandcolortemp")};
    const QString input = QStringLiteral("PUT /api/inputmode");
    // Each member's serial number is asked first.
    const QStringList brightnessSent = kInfoRead + QStringList{brightness};
    const QStringList colourSent = kInfoRead + colour;
    const QStringList inputSent = kInfoRead + QStringList{input};
    const struct {
        Argv arguments;
        std::map<QString, QStringList> requests;
    } cases[] = {
        {{"group", "set", "Front", "brightness", "30"}, {{At(10), brightnessSent}, {At(11), brightnessSent}}},
        {{"group", "set", QString::fromStdString(group), "colortemp", "5000"},
            {{At(10), colourSent}, {At(11), colourSent}}},
        {{"group", "set", "Front", "hdmi", "on"}, {{At(10), inputSent}, {At(11), inputSent}}},
        {{"group", "set", "Wall", "hdmi", "on"}, {{At(12), inputSent}}},
        {{"group", "set", QString::fromStdString(cascade), "brightness", "70"},
            {{At(12), brightnessSent}, {At(13), brightnessSent}}},
    };
    // This clears earlier traffic before the first case.
    received();
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.code, 0) << Shown(c.arguments, run);
        // One output line is printed per member reached, which matches one entry per display in
        // the expected map.
        EXPECT_EQ(JsonLines(run.out).size(), static_cast<qsizetype>(c.requests.size())) << Shown(c.arguments, run);
        EXPECT_EQ(received(), c.requests) << Shown(c.arguments, run);
    }
    std::map<std::string, GroupItem> stored = LoadGroups();
    // The record keeps the last value set for each setting: brightness 30 and colortemp 5000 for
    // Front, 70 for Wall, and HDMI priority for both.
    EXPECT_EQ(stored[group].brightness, 30);
    EXPECT_EQ(stored[group].colorTemp, 5000);
    EXPECT_EQ(stored[group].priotize_hdmi, 1);
    EXPECT_EQ(stored[cascade].brightness, 70);
    EXPECT_EQ(stored[cascade].priotize_hdmi, 1);
    EXPECT_EQ(m_sim->display(At(12)).value(u"inputMode"), QStringLiteral("hdmi"));
    // .13 still reports "dvi", so the cascade's HDMI setting changed the leader's input mode only.
    EXPECT_EQ(m_sim->display(At(13)).value(u"inputMode"), QStringLiteral("dvi")) << "only the leader";

    // Names that pick no record or more than one, and values out of range, are usage errors.
    const std::string first = store(RecordGroup, "Twin", {MemberAt(10, "LX10GGGG0001"), MemberAt(11, "LX10GGGG0002")});
    const std::string twin = store(RecordGroup, "Twin", {MemberAt(12, "LX10GGGG0003"), MemberAt(13, "LX10GGGG0004")});
    const std::string both = first + ", " + twin;
    const struct {
        Argv arguments;
        const char* message;
    } refused[] = {
        {{"group", "set", "Twin", "brightness", "30"}, both.c_str()},
        {{"group", "set", "Nowhere", "brightness", "30"}, "no group or cascade \"Nowhere\""},
        {{"group", "set", "Front", "brightness", "101"}, "PERCENT must be a whole number from 0 to 100"},
        {{"group", "set", "Front", "colortemp", "5050"}, "KELVIN goes in steps of 100"},
        {{"group", "set", "Front", "hdmi", "maybe"}, "on|off"},
        {{"cascade", "shift", "Front", "4"}, "\"Front\" is a group, not a cascade"},
        {{"cascade", "shift", "Wall", "33"}, "PIXELS must be a whole number from 0 to 32"},
        {{"group", "upload", "Front", "Promo", "--parallel", "0"}, "N must be a whole number from 1 to 64"},
    };
    // All these refusals are decided before any display is contacted: exit code 2 for each, and no
    // traffic at all, checked once after the loop.
    received();
    for (const auto& c : refused) {
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.code, 2) << Shown(c.arguments, run);
        EXPECT_TRUE(run.err.contains(c.message)) << Shown(c.arguments, run);
    }
    EXPECT_TRUE(received().empty());
    // Addressed by its serial number, one of the two records named "Twin" is chosen without
    // ambiguity.
    EXPECT_EQ(RunCli({QStringLiteral("group"), QStringLiteral("set"), QString::fromStdString(twin),
                         QStringLiteral("brightness"), QStringLiteral("5")})
                  .code,
        0)
        << "the serial number picks one of them";
}

// A member that does not hold the program itself (one on a USB drive does not count; a reserved one, the
// display's own, does) is sent nothing, as "play" does; the record remembers the program only when every
// addressed member plays it.
TEST_F(CliGroupTest, GroupPlayOnlyWhereTheProgramIsHeld)
{
    // In kFleet, .10 holds Spring and Menu. .11 holds a reserved Default and a Menu on USB.
    const std::string group = store(RecordGroup, "Front", {MemberAt(10, "LX10GGGG0001"), MemberAt(11, "LX10GGGG0002")});
    const QString list = QStringLiteral("GET /lumaslab_api/api/get-program-list");
    const QString info = kInfoRead.front();
    const QString play = QStringLiteral("POST /lumaslab_api/api/set-program");
    const struct {
        const char* program;
        const char* notHeld;
        QStringList first, second; // what each member received
    } cases[] = {
        {"Spring", "LX10GGGG0002 (192.168.77.11): not held", {info, list, play}, {info, list}},
        {"Menu", "LX10GGGG0002 (192.168.77.11): not held", {info, list, play}, {info, list}}, // on its USB drive
        {"Default", "LX10GGGG0001 (192.168.77.10): not held", {info, list}, {info, list, play}}, // reserved
    };
    // Each case fails with exit code 1. The member lacking the program has only its information
    // and program list read, and set-program goes only to the member that holds it.
    received();
    for (const auto& c : cases) {
        const Argv arguments{"group", "play", "Front", c.program};
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.code, 1) << Shown(arguments, run);
        EXPECT_TRUE(run.err.contains(c.notHeld)) << Shown(arguments, run);
        EXPECT_EQ(received(), (std::map<QString, QStringList>{{At(10), c.first}, {At(11), c.second}})) << c.program;
    }
    // No case had every member play, so the record still names no program.
    EXPECT_EQ(LoadGroups()[group].program, "");

    // After .11 is given Spring, both members hold it. The run then succeeds and the program is
    // kept in the record.
    ASSERT_TRUE(m_sim->setState(At(11), R"({"programs":[{"name":"Spring"}]})"));
    const CliRun run
        = RunCli({QStringLiteral("group"), QStringLiteral("play"), QStringLiteral("Front"), QStringLiteral("Spring")});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(LoadGroups()[group].program, "Spring");
    EXPECT_EQ(m_sim->display(At(11)).value(u"playing"), QStringLiteral("Spring"));

    // A cascade plays on its leader alone.
    store(RecordCascade, "Wall", {MemberAt(10, "LX10GGGG0001"), MemberAt(12, "LX10GGGG0003")});
    received();
    EXPECT_EQ(
        RunCli({QStringLiteral("group"), QStringLiteral("play"), QStringLiteral("Wall"), QStringLiteral("Spring")})
            .code,
        0);
    EXPECT_EQ(received(), (std::map<QString, QStringList>{{At(10), {info, list, play}}}));
}

// One after the other and three at once alike: every member holds the program and plays it; a member
// that cannot be reached is named and the others still get it.
TEST_F(CliGroupTest, GroupUploadReachesEveryMember)
{
    // The program has two files, photo.jpg and clip.mp4, which is why two upload-asset requests
    // are expected per member.
    createProgram(QStringLiteral("Promo"));
    store(RecordGroup, "Front",
        {MemberAt(10, "LX10GGGG0001"), MemberAt(11, "LX10GGGG0002"), MemberAt(12, "LX10GGGG0003"),
            MemberAt(13, "LX10GGGG0004")});
    store(RecordGroup, "Gap", {MemberAt(14, "LX10GGGG0005"), MemberAt(99, "LX10GGGG0099")});
    // The same checks hold for a sequential upload and for one run with three at once.
    for (const Argv& arguments :
        {Argv{"group", "upload", "Front", "Promo"}, Argv{"group", "upload", "Front", "Promo", "--parallel", "3"}}) {
        // This clears requests per run, so the counts of upload and set-program bodies below
        // belong to this run only.
        m_sim->clearRequests();
        const CliRun run = RunCli(arguments);
        ASSERT_EQ(run.code, 0) << Shown(arguments, run);
        EXPECT_EQ(JsonLines(run.out).size(), 4) << Shown(arguments, run);
        for (int last : {10, 11, 12, 13}) {
            EXPECT_TRUE(programsOf(At(last)).contains(u"Promo")) << At(last).toStdString();
            EXPECT_EQ(m_sim->display(At(last)).value(u"playing"), QStringLiteral("Promo"));
            EXPECT_EQ(bodies(At(last), QStringLiteral("POST /lumaslab_api/api/upload-asset")).size(), 2);
            EXPECT_EQ(bodies(At(last), QStringLiteral("POST /lumaslab_api/api/set-program")),
                QList<QByteArray>{R"({"name":"Promo"})"});
        }
    }

    // .99 cannot be reached, so the run exits 1 and names that member, while .14 still receives
    // and holds the program.
    const Argv gap{"group", "upload", "Gap", "Promo", "--parallel", "2"};
    const CliRun run = RunCli(gap);
    EXPECT_EQ(run.code, 1) << Shown(gap, run);
    EXPECT_TRUE(run.err.contains("LX10GGGG0099 (192.168.77.99): not found")) << Shown(gap, run);
    EXPECT_TRUE(programsOf(At(14)).contains(u"Promo"));

    // A program not stored locally is refused with exit code 3, apart from the 1 for unreached
    // members and the 2 for usage errors.
    const Argv absent{"group", "upload", "Front", "Absent"};
    const CliRun missing = RunCli(absent);
    EXPECT_EQ(missing.code, 3) << Shown(absent, missing);
    EXPECT_TRUE(missing.err.contains("No program named \"Absent\" is stored here.")) << Shown(absent, missing);
}

// The members get the schedule one after the other; "get" shows each member's list and whether they agree,
// as the schedule editor would. Every member of a group, the leader of a cascade.
TEST_F(CliGroupTest, GroupScheduleReachesEveryMember)
{
    store(RecordGroup, "Front",
        {MemberAt(10, "LX10GGGG0001"), MemberAt(11, "LX10GGGG0002"), MemberAt(12, "LX10GGGG0003")});
    store(RecordGroup, "Gap", {MemberAt(14, "LX10GGGG0005"), MemberAt(99, "LX10GGGG0099")});
    store(RecordCascade, "Wall", {MemberAt(13, "LX10GGGG0004"), MemberAt(14, "LX10GGGG0005")});
    // The two entries cover a one-off slot and a repeating one with days and an end date, so the
    // repetition goes through the write and the read-back.
    const QByteArray file = R"([{"start":"2024-02-18 07:30:00","end":"2024-02-18 09:30:00","program":"Spring"},
        {"start":"2024-02-19 08:00:00","end":"2024-02-19 10:00:00","program":"Menu","days":["Mon","Wed","Fri"],
         "until":"2024-03-31 00:00:00"}])";
    const QString path = m_data.path() + QStringLiteral("/schedule.json");
    ASSERT_TRUE(WriteFile(path, file));
    // The expected body is built by the same schedule parsing and encoding that the CLI uses. The
    // test therefore checks that the file reaches every member unchanged, not the body's format.
    const QByteArray written = QByteArray::fromStdString(BuildScheduleBody(ReadScheduleFile(file.toStdString()).items));
    const QByteArray cleared = R"({"commandSchedule":[],"contentsSchedule": []})";
    // Read back, each entry is what was written, its repetition included.
    const QJsonArray readBack = QJsonDocument::fromJson(file).array();
    const QString put = QStringLiteral("PUT /api/lanschedule");
    const QString get = QStringLiteral("GET /api/lanschedule.json");
    // Faults are injected only at .11. Each write case sets them afresh, so a 503 from one case
    // never carries into the next.
    const QString hall = At(11);

    // The cases run in order and depend on each other. In the refusal case .11 still receives the
    // PUT body but answers 503, reports "not taken" and keeps the empty schedule from the "clear"
    // case.
    const struct {
        const char* name;
        Argv arguments;
        QByteArray hallFaults;
        int code;
        std::map<QString, QByteArray> bodies; // each display written, and what it got
        std::vector<const char*> outcomes; // of the members in order
        const char* message;
    } writes[] = {
        {"set", {"group", "schedule", "Front", "set", path}, "{}", 0,
            {{At(10), written}, {At(11), written}, {At(12), written}}, {"ok", "ok", "ok"}, ""},
        {"clear", {"group", "schedule", "Front", "clear"}, "{}", 0,
            {{At(10), cleared}, {At(11), cleared}, {At(12), cleared}}, {"ok", "ok", "ok"}, ""},
        {"a member refuses", {"group", "schedule", "Front", "set", path},
            R"({"status":503,"paths":["/api/lanschedule"]})", 1,
            {{At(10), written}, {At(11), written}, {At(12), written}}, {"ok", "not taken", "ok"},
            "1 of 3 displays did not succeed:\n  LX10GGGG0002 (192.168.77.11): not taken"},
        {"a cascade's leader", {"group", "schedule", "Wall", "set", path}, "{}", 0, {{At(13), written}}, {"ok"}, ""},
    };
    for (const auto& c : writes) {
        ASSERT_TRUE(m_sim->setFaults(hall, c.hallFaults));
        m_sim->clearRequests();
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.code, c.code) << c.name << "\n" << Shown(c.arguments, run);
        EXPECT_TRUE(run.err.contains(c.message)) << c.name << "\n" << Shown(c.arguments, run);
        const QList<QJsonObject> lines = JsonLines(run.out);
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(c.outcomes.size())) << c.name;
        for (std::size_t i = 0; i < c.outcomes.size(); ++i)
            EXPECT_EQ(lines[static_cast<qsizetype>(i)].value(u"outcome").toString().toStdString(), c.outcomes[i])
                << c.name;
        // Each display in the case's body map must have received exactly its information read and
        // one PUT, and no other display anything. For Wall only .13, the leader, is written.
        std::map<QString, QStringList> expected;
        for (const auto& [display, body] : c.bodies) {
            EXPECT_EQ(bodies(display, put), QList<QByteArray>{body}) << c.name << " " << display.toStdString();
            expected[display] = kInfoRead + QStringList{put};
        }
        EXPECT_EQ(received(), expected) << c.name;
    }
    // This removes the fault so the reads below see a normal .11.
    ASSERT_TRUE(m_sim->setFaults(hall, "{}"));

    // After the refusal Hall holds an empty schedule, the others the file's: they no longer agree.
    const struct {
        const char* name;
        Argv arguments;
        int code;
        std::vector<QJsonArray> schedules; // of the members that answered
        const char* summary;
        const char* message;
    } reads[] = {
        {"disagreeing", {"group", "schedule", "Front", "get"}, 0, {readBack, {}, readBack}, R"({"consistent":false})",
            ""},
        {"one member", {"group", "schedule", "Wall", "get"}, 0, {readBack}, R"({"consistent":true,"entries":2})", ""},
        {"a member that does not answer", {"group", "schedule", "Gap", "get"}, 1, {{}},
            R"({"consistent":true,"entries":0,"unanswered":1})",
            "1 of 2 displays did not answer:\n  LX10GGGG0099 (192.168.77.99): not found"},
    };
    for (const auto& c : reads) {
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.code, c.code) << c.name << "\n" << Shown(c.arguments, run);
        EXPECT_TRUE(run.err.contains(c.message)) << c.name << "\n" << Shown(c.arguments, run);
        const QList<QJsonObject> lines = JsonLines(run.out);
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(c.schedules.size() + 1)) << c.name << "\n"
                                                                                << Shown(c.arguments, run);
        for (std::size_t i = 0; i < c.schedules.size(); ++i)
            EXPECT_EQ(lines[static_cast<qsizetype>(i)].value(u"schedule").toArray(), c.schedules[i])
                << c.name << " " << i;
        EXPECT_EQ(lines.back(), JsonOf(c.summary)) << c.name;
    }
    // The first line belongs to the first stored member, .10, which shows that lines follow member
    // order.
    EXPECT_EQ(JsonLines(RunCli({QStringLiteral("group"), QStringLiteral("schedule"), QStringLiteral("Front"),
                                   QStringLiteral("get")})
                            .out)
                  .front()
                  .value(u"address"),
        At(10));
    // The reads sent nothing but information reads and schedule GETs.
    for (const auto& [display, lines] : received()) {
        for (const QString& line : lines)
            EXPECT_TRUE(line == get || kInfoRead.contains(line)) << "only read: " << display.toStdString();
    }

    // A file that is refused or missing: nothing is sent.
    ASSERT_TRUE(WriteFile(path, R"([{"start":"2024-02-18 07:30:00","end":"2024-02-18 07:30:00","program":"A"}])"));
    // Unreadable or invalid files exit with code 3, and missing or unknown arguments with code 2.
    // The check after the loop covers all four runs at once.
    const struct {
        Argv arguments;
        int code;
        const char* message;
    } refused[] = {
        {{"group", "schedule", "Front", "set", path}, 3, "entry 1: Invalid start and end time combination."},
        {{"group", "schedule", "Front", "set", QString(path + QStringLiteral(".missing"))}, 3, "cannot be read"},
        {{"group", "schedule", "Front", "set"}, 2, "FILE.json"},
        {{"group", "schedule", "Front", "put"}, 2, "get|set|clear"},
    };
    for (const auto& c : refused) {
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.code, c.code) << Shown(c.arguments, run);
        EXPECT_TRUE(run.err.contains(c.message)) << Shown(c.arguments, run);
    }
    EXPECT_TRUE(received().empty());
}

// "add", "remove" and "overlaps" change the one schedule the members hold; a program a member lacks, members
// that disagree, or a member that cannot be read: nothing goes to that member, and where there is no one
// list to change, to none.
TEST_F(CliGroupTest, GroupScheduleEntriesChangeWhatTheMembersHold)
{
    // .10 holds Spring in kFleet, and .12 is given only Spring here. .11 holds no Spring, so Front
    // as a whole lacks it while Pair does not.
    store(RecordGroup, "Pair", {MemberAt(10, "LX10GGGG0001"), MemberAt(12, "LX10GGGG0003")});
    store(RecordGroup, "Front",
        {MemberAt(10, "LX10GGGG0001"), MemberAt(11, "LX10GGGG0002"), MemberAt(12, "LX10GGGG0003")});
    store(RecordGroup, "Gap", {MemberAt(12, "LX10GGGG0003"), MemberAt(99, "LX10GGGG0099")});
    ASSERT_TRUE(m_sim->setState(At(12), R"({"programs":[{"name":"Spring"}]})"));
    // This builds the entry that the "add" command's --from 12:00, --to 12:30 and --start
    // 2024-05-14 describe, so withLunch is the body every written member should receive.
    ScheduleItem lunch;
    lunch.start = AutomationDate::fromParts(2024, 5, 14, 12);
    lunch.end = AutomationDate::fromParts(2024, 5, 14, 12, 30);
    lunch.program = "Spring";
    const QByteArray withLunch = QByteArray::fromStdString(BuildScheduleBody({lunch}));
    const QByteArray empty = R"({"commandSchedule":[],"contentsSchedule": []})";
    const QString put = QStringLiteral("PUT /api/lanschedule");
    const QString get = QStringLiteral("GET /api/lanschedule.json");
    const QString programs = QStringLiteral("GET /lumaslab_api/api/get-program-list");
    const Argv add = {"group", "schedule", "Pair", "add", "--program", "Spring", "--from", "12:00", "--to", "12:30",
        "--start", "2024-05-14"};

    // The cases run in order on shared displays. After "add", .10 and .12 hold lunch and .11 holds
    // nothing, which is why Front then disagrees. "remove" empties Pair again before Gap's add
    // writes .12 alone.
    const struct {
        const char* name;
        Argv arguments;
        int code;
        const char* message;
        std::map<QString, QStringList> requests; // beyond the device information
        std::map<QString, QByteArray> bodies;
    } cases[] = {
        {"a member that does not hold the program",
            {"group", "schedule", "Front", "add", "--program", "Spring", "--from", "09:00", "--to", "10:00"}, 2,
            "No program \"Spring\" is held by every member",
            {{At(10), {get, programs}}, {At(11), {get, programs}}, {At(12), {get, programs}}}, {}},
        {"add", add, 0, "", {{At(10), {get, programs, put}}, {At(12), {get, programs, put}}},
            {{At(10), withLunch}, {At(12), withLunch}}},
        {"overlaps", {"group", "schedule", "Pair", "overlaps"}, 0, "No entries overlap.",
            {{At(10), {get}}, {At(12), {get}}}, {}},
        {"members that disagree", {"group", "schedule", "Front", "remove", "1"}, 1,
            "The members hold different schedules", {{At(10), {get}}, {At(11), {get}}, {At(12), {get}}}, {}},
        {"remove", {"group", "schedule", "Pair", "remove", "1"}, 0, "", {{At(10), {get, put}}, {At(12), {get, put}}},
            {{At(10), empty}, {At(12), empty}}},
        {"a member not found is written nothing",
            {"group", "schedule", "Gap", "add", "--program", "Spring", "--from", "12:00", "--to", "12:30", "--start",
                "2024-05-14"},
            1, "LX10GGGG0099 (192.168.77.99): not found", {{At(12), {get, programs, put}}}, {{At(12), withLunch}}},
    };
    for (const auto& c : cases) {
        m_sim->clearRequests();
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.code, c.code) << c.name << "\n" << Shown(c.arguments, run);
        EXPECT_TRUE(run.err.contains(c.message)) << c.name << "\n" << Shown(c.arguments, run);
        for (const auto& [display, body] : c.bodies)
            EXPECT_EQ(bodies(display, put), QList<QByteArray>{body}) << c.name << " " << display.toStdString();
        std::map<QString, QStringList> expected;
        for (const auto& [display, lines] : c.requests)
            expected[display] = kInfoRead + lines;
        EXPECT_EQ(received(), expected) << c.name;
    }
}

// Dismissing a cascade gives each member its whole picture back; a group's members are sent nothing. The
// record goes even when a member does not answer.
TEST_F(CliGroupTest, DismissForgetsTheRecord)
{
    // Wall and Gap are cascades and Front is a group. Gap's second member, at .99, never answers.
    const std::string cascade
        = store(RecordCascade, "Wall", {MemberAt(10, "LX10GGGG0001"), MemberAt(11, "LX10GGGG0002")});
    const std::string group = store(RecordGroup, "Front", {MemberAt(12, "LX10GGGG0003"), MemberAt(13, "LX10GGGG0004")});
    const std::string gap = store(RecordCascade, "Gap", {MemberAt(14, "LX10GGGG0005"), MemberAt(99, "LX10GGGG0099")});
    const QString offset = QStringLiteral("POST /lumaslab_api/api/set-offset");
    const struct {
        std::string sn;
        int code;
        std::map<QString, QStringList> requests;
    } cases[] = {
        {cascade, 0, {{At(10), kInfoRead + QStringList{offset}}, {At(11), kInfoRead + QStringList{offset}}}},
        {group, 0, {}},
        {gap, 1, {{At(14), kInfoRead + QStringList{offset}}}},
    };
    // This clears once. Each iteration's received() then takes that run's requests, so the next
    // case starts empty.
    m_sim->clearRequests();
    for (const auto& c : cases) {
        const Argv arguments{"group", "dismiss", QString::fromStdString(c.sn)};
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.code, c.code) << Shown(arguments, run);
        // The record is gone in every case, including Gap, where the run exits 1.
        EXPECT_EQ(LoadGroups().count(c.sn), 0u) << Shown(arguments, run);
        for (const auto& [display, lines] : c.requests)
            EXPECT_EQ(bodies(display, offset), QList<QByteArray>{R"({"x": 0, "y": 0})"});
        EXPECT_EQ(received(), c.requests) << Shown(arguments, run);
    }
}

// A new shift: each member's width is read from the display, then its offset rank × (shift + width).
TEST_F(CliGroupTest, CascadeShiftMovesEveryMember)
{
    // Members at .10, .11 and .12 have ranks 0, 1 and 2 in stored order.
    store(RecordCascade, "Wall",
        {MemberAt(10, "LX10GGGG0001"), MemberAt(11, "LX10GGGG0002"), MemberAt(12, "LX10GGGG0003")});
    m_sim->clearRequests();
    const CliRun run
        = RunCli({QStringLiteral("cascade"), QStringLiteral("shift"), QStringLiteral("Wall"), QStringLiteral("4")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    for (int rank = 0; rank < 3; ++rank) {
        // With shift 4 the offsets are 0, 352 and 704.
        EXPECT_EQ(bodies(At(10 + rank), QStringLiteral("POST /lumaslab_api/api/set-offset")),
            QList<QByteArray>{QStringLiteral("{\"x\": %1, \"y\": 0}").arg(rank * (4 + kWidth)).toUtf8()});
    }
    const std::map<QString, QStringList> requests = received();
    // Exactly the three members were contacted, each with one information read and one offset.
    EXPECT_EQ(requests.size(), 3u);
    for (const auto& [display, lines] : requests)
        EXPECT_EQ(lines, kInfoRead + QStringList{QStringLiteral("POST /lumaslab_api/api/set-offset")});
}

// A member that moved is reached at its stored address without --discover (and fails there), at the
// address discovery found for its serial number with it.
TEST_F(CliGroupTest, DiscoverFindsMembersThatMoved)
{
    // LX10GGGG0004 is stored at .99, while the display with that serial number answers at .13 in
    // kFleet.
    store(RecordGroup, "Front", {MemberAt(10, "LX10GGGG0001"), MemberAt(99, "LX10GGGG0004")});
    received();
    const CliRun stale = RunCli(Argv{"group", "set", "Front", "brightness", "30"});
    EXPECT_EQ(stale.code, 1) << stale.err.toStdString();
    EXPECT_TRUE(stale.err.contains("LX10GGGG0004 (192.168.77.99): not found")) << stale.err.toStdString();
    received();
    // With --discover the second member is reached at .13, which its output line reports, and it
    // receives brightness 30.
    const CliRun found = RunCli(Argv{"group", "set", "Front", "brightness", "30", "--discover"});
    EXPECT_EQ(found.code, 0) << found.err.toStdString();
    const QList<QJsonObject> lines = JsonLines(found.out);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].value(u"address"), At(13));
    EXPECT_EQ(bodies(At(13), QStringLiteral("POST /lumaslab_api/api/set-brightness")),
        QList<QByteArray>{R"({"percent":30})"});
}

// A member's old address may hold another display now, or none: that member is sent nothing, whatever the
// command, and its line says why; the members whose own display answers still get theirs.
TEST_F(CliGroupTest, AnotherDisplayAtAMembersAddressGetsNothing)
{
    createProgram(QStringLiteral("Promo"));
    const QString path = m_data.path() + QStringLiteral("/week.json");
    ASSERT_TRUE(WriteFile(path, R"([{"start":"2024-02-18 07:30:00","end":"2024-02-18 09:30:00","program":"A"}])"));
    // .10 answers as LX10GGGG0001; nothing answers at .99.
    store(RecordGroup, "Front",
        {MemberAt(11, "LX10GGGG0002"), MemberAt(10, "LX10GGGG0009"), MemberAt(99, "LX10GGGG0098")});
    store(RecordCascade, "Wall", {MemberAt(12, "LX10GGGG0003"), MemberAt(10, "LX10GGGG0009")});
    const char* const stranger = "not reached: another display answers at 192.168.77.10";
    const struct {
        Argv arguments;
        const char* reached; // the display whose own member gets a write
        const char* write;
    } cases[] = {
        {{"group", "set", "Front", "brightness", "30"}, "192.168.77.11", "POST /lumaslab_api/api/set-brightness"},
        // Discovery finds .10's own serial, not the member's: the member's old address is asked all the same.
        {{"group", "set", "Front", "colortemp", "5000", "--discover"}, "192.168.77.11", "PUT /api/colortemp"},
        {{"group", "play", "Front", "Spring"}, "192.168.77.11", "GET /lumaslab_api/api/get-program-list"},
        {{"group", "upload", "Front", "Promo"}, "192.168.77.11", "POST /api/program/Promo.vsn"},
        {{"group", "schedule", "Front", "set", path}, "192.168.77.11", "PUT /api/lanschedule"},
        {{"group", "schedule", "Front", "get"}, "192.168.77.11", "GET /api/lanschedule.json"},
        {{"cascade", "shift", "Wall", "4"}, "192.168.77.12", "POST /lumaslab_api/api/set-offset"},
        {{"group", "dismiss", "Wall"}, "192.168.77.12", "POST /lumaslab_api/api/set-offset"},
    };
    for (const auto& c : cases) {
        m_sim->clearRequests();
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.code, 1) << Shown(c.arguments, run);
        EXPECT_TRUE(run.err.contains(QByteArray(QByteArray("LX10GGGG0009 (192.168.77.10): ") + stranger)))
            << Shown(c.arguments, run);
        std::map<QString, QStringList> requests = received();
        // The display at .10 may be asked who it is, but never sent a write or anything other than
        // GET requests.
        const QStringList atStranger = requests[At(10)];
        EXPECT_TRUE(std::all_of(
            atStranger.begin(), atStranger.end(), [](const QString& line) { return line.startsWith(u"GET "); }))
            << "only asked who it is: " << atStranger.join(u',').toStdString() << "\n"
            << Shown(c.arguments, run);
        EXPECT_TRUE(requests[QString::fromUtf8(c.reached)].contains(QString::fromUtf8(c.write)))
            << Shown(c.arguments, run);
        // Only Front has the member at .99, so its "not found" line is expected only for commands
        // on Front.
        if (c.arguments[1] != u"shift" && c.arguments[1] != u"dismiss" && c.arguments[2] == u"Front") {
            EXPECT_TRUE(run.err.contains("LX10GGGG0098 (192.168.77.99): not found")) << Shown(c.arguments, run);
        }
    }
    // .13 is never touched in this test, so its brightness is the simulator's starting value.
    // Equality shows that .10 kept its own.
    EXPECT_EQ(m_sim->display(At(10)).value(u"brightness"), m_sim->display(At(13)).value(u"brightness"))
        << "the display at .10 kept its own settings";
    EXPECT_FALSE(programsOf(At(10)).contains(u"Promo"));
    // Front remains, and Wall is dismissed although its run exited 1.
    EXPECT_EQ(LoadGroups().size(), 1u) << "the dismissed cascade is forgotten all the same";
}

// A member address in the store that is more than an address ("ADDRESS/path#") is never used: the member is
// found by its serial number with --discover, and without it not at all; nothing else is ever sent there.
TEST_F(CliGroupTest, AMemberAddressThatIsNotPlainIsNeverUsed)
{
    // The store file is written by hand because the store functions would not produce the address
    // with a path and "#". The member with that address is the first in the record.
    const QString file = GroupStorePath();
    QDir().mkpath(QFileInfo(file).path());
    ASSERT_TRUE(WriteFile(file,
        R"({"data":[{"sn":"G1","name":"Front","type":1,"devices":[)"
        R"({"sn":"LX10GGGG0001","ip":"192.168.77.10/lumaslab_api/api/reset#"},)"
        R"({"sn":"LX10GGGG0002","ip":"192.168.77.11"}]}]})"));
    received();
    const CliRun run = RunCli(Argv{"group", "set", "Front", "brightness", "30"});
    EXPECT_EQ(run.code, 1) << run.err.toStdString();
    // The address is shown empty, so the stored text is dropped rather than trimmed back to an
    // address, and .10 receives nothing at all.
    EXPECT_TRUE(run.err.contains("LX10GGGG0001 (): not found")) << run.err.toStdString();
    std::map<QString, QStringList> requests = received();
    EXPECT_EQ(requests.count(At(10)), 0u) << requests[At(10)].join(u',').toStdString();
    EXPECT_EQ(requests[At(11)], kInfoRead + QStringList{QStringLiteral("POST /lumaslab_api/api/set-brightness")});

    // With --discover the member is found by its serial number at .10, and no request path
    // anywhere contains the extra text from the stored address.
    const CliRun found = RunCli(Argv{"group", "set", "Front", "brightness", "30", "--discover"});
    EXPECT_EQ(found.code, 0) << found.err.toStdString();
    requests = received();
    EXPECT_TRUE(requests[At(10)].contains(u"POST /lumaslab_api/api/set-brightness"));
    for (const auto& [display, lines] : requests)
        EXPECT_FALSE(lines.join(u',').contains(u"reset")) << display.toStdString();
}

// Eight processes storing a group each at the same moment: every record is kept, each with its own serial
// number, though all were made within one second.
TEST_F(CliGroupTest, GroupsMadeAtOnceByManyProcessesAreAllKept)
{
    std::vector<QStringList> commands;
    for (int i = 0; i < 8; ++i)
        commands.push_back(Argv{"group", "create", QStringLiteral("Row %1").arg(i), At(10), At(11)});
    // All eight runs add a record to the same store at once, using the same two members.
    const std::vector<CliRun> runs = RunClisAtOnce(commands);
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].code, 0) << Shown(commands[i], runs[i]);
    const std::map<std::string, GroupItem> stored = LoadGroups();
    std::set<std::string> names;
    for (const auto& [sn, group] : stored)
        names.insert(group.name);
    // Eight records with eight different names show that no concurrent save overwrote another's
    // record.
    EXPECT_EQ(stored.size(), 8u);
    EXPECT_EQ(names.size(), 8u);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const QList<QJsonObject> lines = JsonLines(runs[i].out);
        ASSERT_FALSE(lines.isEmpty()) << Shown(commands[i], runs[i]);
        // Each run's first line names the serial number it printed, which must lead to the record
        // carrying that run's own name.
        const std::string sn = lines[0].value(u"group").toString().toStdString();
        ASSERT_EQ(stored.count(sn), 1u) << sn;
        EXPECT_EQ(stored.at(sn).name, QStringLiteral("Row %1").arg(i).toStdString()) << "each printed its own record";
    }
}

} // namespace
