// lumaslab-cli's fleet commands, the real executable, against simulated displays inside the test's network
// namespace: "tag" and the labels file, "status" in both forms, and "tag:NAME" for a command's ADDRESS with
// what each display received.

#include "CliRun.h"
#include "DisplayNetwork.h"
#include "RawServer.h"
#include "TestEnv.h"
#include "devices/DisplayAddressBook.h"
#include "devices/DisplayLabels.h"
#include "groups/GroupCommands.h"
#include "groups/GroupStore.h"
#include "shell/Clock.h"
#include "shell/FileUtil.h"
#include "watch/HistoryStore.h"
#include "watch/WatchConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The three simulated display addresses, in kFleet's order. SetUp gives each one a /24.
const QString kLobby = QStringLiteral("192.168.77.10");
const QString kHall = QStringLiteral("192.168.77.11");
const QString kDesk = QStringLiteral("192.168.77.12");

// Only Lobby has programs and a playing program, which the status test reads back along with its
// brightness of 80.
constexpr char kFleet[] = R"({"displays":[
    {"ip":"192.168.77.10","sn":"LX10FFFF0001","name":"Lobby","brightness":80,
     "programs":[{"name":"Default","isReserved":true},{"name":"Spring"}],"playing":"Spring"},
    {"ip":"192.168.77.11","sn":"LX10FFFF0002","name":"Hall","brightness":60},
    {"ip":"192.168.77.12","sn":"LX10FFFF0003","name":"Desk","brightness":50}]})";

// Splits the output at '\n' and skips empty lines, such as the one after the final newline. A line
// that is not a JSON object becomes an empty QJsonObject, so a count still notices it.
QList<QJsonObject> JsonLines(const QByteArray& text)
{
    QList<QJsonObject> lines;
    for (const QByteArray& line : text.split('\n')) {
        if (!line.isEmpty())
            lines << QJsonDocument::fromJson(line).object();
    }
    return lines;
}

class CliFleetTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The network namespace is required before anything is built, because the simulated
        // displays need their own addresses.
        LUMASLAB_REQUIRE_NETNS();
        ASSERT_TRUE(m_data.isValid());
        // The store functions these tests call directly, such as LoadDisplayLabels, LoadGroups and
        // DisplayLabelsPath, use this folder. It is the same labels file the CLI runs change, as
        // TagChangesTheLabelsFile shows.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        m_network = std::make_unique<DisplayNetwork>(
            QStringList{kLobby + QStringLiteral("/24"), kHall + QStringLiteral("/24"), kDesk + QStringLiteral("/24")},
            kFleet);
        ASSERT_TRUE(m_network->ok()) << m_network->error().toStdString();
        // m_sim points into m_network and stays valid for as long as the fixture holds it.
        m_sim = &m_network->sim();
    }

    // Each display's requests since the last call, as "METHOD path", by its address.
    std::map<QString, QStringList> received(bool writesOnly = false)
    {
        // takeHttpRequests drains the simulator, so each call reports only what came after the
        // previous one. A bare received() therefore discards earlier traffic. Each line is method,
        // path, then body after a space, so a bodiless GET ends with a space.
        std::map<QString, QStringList> lines;
        for (const SimRequest& request : m_sim->takeHttpRequests()) {
            // With writesOnly, every method other than GET is kept.
            if (!writesOnly || request.method != u"GET")
                lines[request.display] << request.method + u' ' + request.path + u' ' + QString::fromUtf8(request.body);
        }
        return lines;
    }

    // Runs the CLI with any arguments and expects the given exit code, 0 by default.
    void tag(const Argv& arguments, int code = 0)
    {
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.code, code) << Shown(arguments, run);
    }

    QTemporaryDir m_data{TestWorkFolder() + QStringLiteral("/cli-fleet-XXXXXX")};
    std::unique_ptr<DisplayNetwork> m_network;
    DisplaySimulator* m_sim = nullptr;
};

// "tag" by address or serial number: the labels file afterwards, the line printed, refusals that change nothing,
// and several processes changing one display's tags at once.
TEST_F(CliFleetTest, TagChangesTheLabelsFile)
{
    // The second tag holds a comma and quotes, to check that it stays one tag and is escaped in
    // the JSON line.
    const Argv add = {"tag", kLobby, "add", "window", "front, \"left\""};
    CliRun run = RunCli(add);
    ASSERT_EQ(run.code, 0) << Shown(add, run);
    EXPECT_EQ(run.out,
        R"({"location":"","sn":"LX10FFFF0001","tags":["window","front, \"left\""]})"
        "\n");
    // Given an address, the CLI first reads the device information to learn the serial. The
    // trailing space marks the empty body.
    EXPECT_EQ(received()[kLobby], QStringList{QStringLiteral("GET /lumaslab_api/api/get-device-info ")});

    // "WINDOW" removes "window", so removal ignores case, as the file written afterwards shows.
    tag({"tag", "LX10FFFF0001", "remove", "WINDOW"});
    tag({"tag", "LX10FFFF0001", "location", "Lobby, by the door"});
    EXPECT_EQ(ReadFile(DisplayLabelsPath()),
        R"({"displays":{"LX10FFFF0001":{"location":"Lobby, by the door","tags":["front, \"left\""]}}})"
        "\n");
    // Given a serial number, the CLI needs no request at all.
    EXPECT_TRUE(received().empty()); // a serial number needs no display

    // Each refusal below must leave this byte-for-byte content unchanged.
    const QByteArray before = ReadFile(DisplayLabelsPath());
    // Exit 2 for bad values or usage, as with 65 characters against the 64 limit, a blank tag, a
    // missing TAG or an unknown action. Exit 1 for an address in the subnet where no display
    // answers.
    const struct {
        Argv arguments;
        int code;
        const char* message;
    } refused[] = {
        {{"tag", "LX10FFFF0001", "add", QString(65, u'x')}, 2, "is longer than 64 characters."},
        {{"tag", "LX10FFFF0001", "add", " "}, 2, "A tag is empty."},
        {{"tag", "LX10FFFF0001", "add"}, 2, "missing TAG"},
        {{"tag", "LX10FFFF0001", "paint", "x"}, 2, "paint"},
        {{"tag", "192.168.77.99", "add", "x"}, 1, "did not answer"},
    };
    for (const auto& c : refused) {
        run = RunCli(c.arguments);
        EXPECT_EQ(run.code, c.code) << Shown(c.arguments, run);
        EXPECT_TRUE(run.err.contains(c.message)) << Shown(c.arguments, run);
        EXPECT_EQ(ReadFile(DisplayLabelsPath()), before);
    }

    // Six processes add t0 to t5 to one display at once. All six must survive, so no writer's
    // change is lost to another's.
    std::vector<QStringList> atOnce;
    for (int i = 0; i < 6; ++i)
        atOnce.push_back(Argv{"tag", "LX10FFFF0002", "add", QStringLiteral("t%1").arg(i)});
    for (const CliRun& each : RunClisAtOnce(atOnce))
        EXPECT_EQ(each.code, 0) << each.err.toStdString();
    EXPECT_EQ(LoadDisplayLabels().at("LX10FFFF0002").tags.size(), 6);

    // "tag:NAME" changes every display with the tag, and none when no display has it.
    tag({"tag", "LX10FFFF0001", "add", "t3"});
    // "tag:T3" matches "t3" whatever the case. Both 0001 and 0002 carry it: 0001 from the line
    // above, and 0002 from the six concurrent adds.
    tag({"tag", "tag:T3", "add", "floor 2"});
    for (const char* sn : {"LX10FFFF0001", "LX10FFFF0002"})
        EXPECT_TRUE(LoadDisplayLabels().at(sn).hasTag(QStringLiteral("floor 2"))) << sn;
    // No display carries t9, so the command is refused with exit 2 instead of doing nothing
    // successfully.
    tag({"tag", "tag:t9", "add", "x"}, 2);
    // Tag addressing for "tag" resolves from the labels file alone, with no request sent since the
    // last check.
    EXPECT_TRUE(received().empty());
}

// Three displays, two tagged "window", one of those refusing: each tagged display is sent the brightness once,
// the untagged one nothing, and the refusal is named. Of two more tagged serial numbers, one is found nowhere
// and one is stored in a group at the untagged display's address: neither is sent anything.
TEST_F(CliFleetTest, TagAddressingRunsOnEachTaggedDisplay)
{
    tag({"tag", "LX10FFFF0001", "add", "window"});
    // "Window" differs in case and still counts as the same tag.
    tag({"tag", "LX10FFFF0002", "add", "Window"});
    // 0008 exists on no display. 0009 is stored below in a group at Desk's address, where 0003
    // answers instead.
    tag({"tag", "LX10FFFF0008", "add", "window"});
    tag({"tag", "LX10FFFF0009", "add", "window"});
    DeviceItem moved;
    moved.sn = "LX10FFFF0009";
    moved.ip = kDesk.toStdString();
    moved.model = "LX-A1";
    // The fixed creation time keeps the group's data the same on every run.
    ASSERT_TRUE(SaveGroup(NewGroup("Old", {moved}, LoadGroups(), QDateTime(QDate(2024, 2, 18), QTime(7, 30)))));
    // Hall refuses only POST with status 500. Its reads still answer, so it is found but the write
    // fails.
    ASSERT_TRUE(m_sim->setFaults(kHall, R"({"status":500,"methods":["POST"]})"));
    // Discards the requests the tag commands above made.
    received();

    const Argv set = {"set", "tag:WINDOW", "brightness", "30"};
    const CliRun run = RunCli(set);
    // Exit 1 because at least one tagged display did not succeed.
    EXPECT_EQ(run.code, 1) << Shown(set, run);
    const std::map<QString, QStringList> writes = received(true);
    EXPECT_EQ(
        writes.at(kLobby), QStringList{QStringLiteral(R"(POST /lumaslab_api/api/set-brightness {"percent":30})")});
    EXPECT_EQ(writes.at(kHall), QStringList{QStringLiteral(R"(POST /lumaslab_api/api/set-brightness {"percent":30})")});
    EXPECT_EQ(writes.count(kDesk), 0u);

    const QList<QJsonObject> lines = JsonLines(run.out);
    // One line per tagged serial, including the two that were never reached.
    ASSERT_EQ(lines.size(), 4) << Shown(set, run);
    std::map<QString, QString> outcomes;
    for (const QJsonObject& line : lines)
        outcomes[line.value(u"sn").toString()] = line.value(u"outcome").toString();
    EXPECT_EQ(outcomes,
        (std::map<QString, QString>{{QStringLiteral("LX10FFFF0001"), QStringLiteral("ok")},
            {QStringLiteral("LX10FFFF0002"), QStringLiteral("failed")},
            {QStringLiteral("LX10FFFF0008"), QStringLiteral("not found")},
            {QStringLiteral("LX10FFFF0009"),
                QStringLiteral("not reached: another display answers at 192.168.77.12")}}));
    // Three of the four did not succeed: 0002 failed, 0008 was not found and 0009 was not reached.
    // Only 0001 succeeded.
    EXPECT_TRUE(run.err.contains("3 of 4 displays tagged \"WINDOW\" did not succeed")) << Shown(set, run);
    EXPECT_TRUE(
        run.err.contains("LX10FFFF0002 (192.168.77.11): The display at 192.168.77.11 did not answer or refused"))
        << Shown(set, run);

    // A read prints each display's records inside its line.
    ASSERT_TRUE(m_sim->setFaults(kHall, "{}"));
    // Hall's faults were cleared just above, so only 0008 can still fail this read.
    const Argv get = {"get", "tag:window", "brightness"};
    const CliRun read = RunCli(get);
    EXPECT_EQ(read.code, 1) << Shown(get, read); // LX10FFFF0008 is found nowhere
    for (const QJsonObject& line : JsonLines(read.out)) {
        if (line.value(u"sn").toString() == u"LX10FFFF0001") {
            // Lobby reads back the 30 written above, wrapped in a records array.
            EXPECT_EQ(line.value(u"records").toArray(), (QJsonArray{QJsonObject{{QStringLiteral("brightness"), 30}}}));
        }
    }
}

TEST_F(CliFleetTest, ATagWithoutDisplaysSendsNothing)
{
    tag({"tag", "LX10FFFF0001", "add", "window"});
    received();
    // The first two name a tag no display has. The network command names a tag, and the check also
    // accepts the refusal that speaks of one display.
    for (const Argv& arguments :
        {Argv{"set", "tag:door", "brightness", "30"}, Argv{"reset", "--keep-network", "tag:door"},
            Argv{"network", "tag:window", "lan-static", "192.168.77.50", "255.255.255.0", "192.168.77.1"}}) {
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.code, 2) << Shown(arguments, run);
        EXPECT_TRUE(
            run.err.contains("No display carries the tag \"door\"") || run.err.contains("belongs to one display"))
            << Shown(arguments, run);
    }
    // httpRequests, not take, sees everything since received() at the start, so none of the three
    // refusals sent any request.
    EXPECT_TRUE(m_sim->httpRequests().isEmpty());
}

// "status": a row per display known from discovery, a remembered address and the labels; each read, never
// written to; a display that stops answering is listed so, and the exit code says so.
TEST_F(CliFleetTest, StatusListsEveryKnownDisplayInBothForms)
{
    tag({"tag", "LX10FFFF0001", "add", "window", "front, \"left\""});
    tag({"tag", "LX10FFFF0001", "location", "Lobby"});
    tag({"tag", "LX10FFFF0009", "add", "window"}); // labelled, found nowhere: listed, not asked
    // Desk is known only as a remembered address. Because it does not answer, its row has no
    // serial.
    ASSERT_TRUE(RememberDisplayAddresses({kDesk.toStdString()}));
    ASSERT_TRUE(m_sim->setFaults(kDesk, R"({"noAnswer":true})"));
    received();

    const Argv status = {"status", "--discover"};
    CliRun run = RunCli(status);
    // Exit 1 because one of the four listed displays did not answer.
    EXPECT_EQ(run.code, 1) << Shown(status, run);
    EXPECT_TRUE(run.err.contains("1 of 4 displays did not answer: 192.168.77.12")) << Shown(status, run);
    std::map<QString, QJsonObject> rows;
    for (const QJsonObject& line : JsonLines(run.out))
        rows[line.value(u"address").toString() + u'/' + line.value(u"sn").toString()] = line;
    ASSERT_EQ(rows.size(), 4u) << Shown(status, run);
    const QJsonObject lobby = rows[kLobby + QStringLiteral("/LX10FFFF0001")];
    EXPECT_EQ(lobby.value(u"status").toString(), QStringLiteral("online"));
    EXPECT_EQ(lobby.value(u"name").toString(), QStringLiteral("Lobby"));
    EXPECT_EQ(lobby.value(u"location").toString(), QStringLiteral("Lobby"));
    EXPECT_EQ(
        lobby.value(u"tags").toArray(), (QJsonArray{QStringLiteral("window"), QStringLiteral("front, \"left\"")}));
    EXPECT_EQ(lobby.value(u"brightness").toInt(), 80);
    EXPECT_EQ(lobby.value(u"playing").toString(), QStringLiteral("Spring"));
    EXPECT_EQ(lobby.value(u"input").toString(), QStringLiteral("internal"));
    // The default of 99 makes a missing offset fail, and a present one must be within 2 seconds.
    EXPECT_LE(std::abs(lobby.value(u"clockOffsetSeconds").toInt(99)), 2);
    EXPECT_FALSE(lobby.value(u"readAt").toString().isEmpty());
    const QJsonObject desk = rows[kDesk + u'/'];
    EXPECT_EQ(desk.value(u"status").toString(), QStringLiteral("not answering"));
    EXPECT_TRUE(desk.value(u"brightness").isNull());
    EXPECT_TRUE(desk.value(u"readAt").isNull());
    EXPECT_EQ(rows[QStringLiteral("/LX10FFFF0009")].value(u"status").toString(), QStringLiteral("not answering"));
    // Status only reads: no display saw a POST or PUT.
    for (const auto& [display, lines] : received())
        EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^(POST|PUT)"))).isEmpty()) << display.toStdString();

    // The tag's rows as CSV: the tag with a comma and quotes stays one cell.
    ASSERT_TRUE(m_sim->setFaults(kDesk, "{}"));
    // "Window" selects the "window" rows whatever the case, and the output is CSV.
    const Argv csv = {"status", "--discover", "--tag", "Window", "--format", "csv"};
    run = RunCli(csv);
    // Exit 0 because 0009 was listed but not asked, and Desk answers again.
    EXPECT_EQ(run.code, 0) << Shown(csv, run); // the one found nowhere was not asked
    const QList<QByteArray> csvLines = run.out.split('\n');
    ASSERT_GE(csvLines.size(), 3) << Shown(csv, run);
    // CSV rows end with \r\n, so splitting at '\n' leaves the \r on each line.
    EXPECT_EQ(csvLines[0],
        "name,location,tags,model,sn,address,status,lastSeen,brightness,colorTemperature,input,playing,"
        "clockOffsetSeconds,readAt\r");
    // Tags share one quoted cell separated by a newline, with inner quotes doubled: front, "left"
    // becomes front, ""left"".
    EXPECT_TRUE(run.out.contains("Lobby,Lobby,\"window\nfront, \"\"left\"\"\",")) << Shown(csv, run);
    // 0009 has no address, and every field after its status is empty.
    EXPECT_TRUE(run.out.contains(",LX10FFFF0009,,not answering,,,,,,,\r\n")) << Shown(csv, run);
    // Hall carries no window tag, so it is left out.
    EXPECT_FALSE(run.out.contains("LX10FFFF0002")) << Shown(csv, run);
}

} // namespace

namespace {

// What the watcher wrote, read back by display, address, tag and time, in both forms.
TEST_F(CliFleetTest, HistoryListsTheWatchersEventsByDisplayTagAndTime)
{
    // With no history, the command exits 0 with empty stdout and the note on stderr.
    const CliRun none = RunCli(Argv{"history"});
    EXPECT_EQ(none.code, 0) << Shown(Argv{"history"}, none);
    EXPECT_TRUE(none.out.isEmpty());
    EXPECT_TRUE(none.err.contains("No history yet")) << none.err.toStdString();

    {
        // The store lives inside the block, so it is closed before any CLI run reads it.
        HistoryStore history(WatchHistoryPath(), HistoryStore::Mode::ReadWrite, SystemClock());
        ASSERT_EQ(history.state(), HistoryStore::State::Open) << history.problem().toStdString();
        // 2024-03-01 09:00 UTC in ms. 86400000 is one day later, 03-02 09:00, and 86700000 is that
        // plus 300000 ms, 09:05.
        const qint64 march = QDateTime(QDate(2024, 3, 1), QTime(9, 0), Qt::UTC).toMSecsSinceEpoch();
        const struct {
            qint64 at;
            WatchEvent event;
            const char* sn;
            const char* address;
            const char* detail;
        } events[] = {
            {march, WatchEvent::Found, "LX10FFFF0001", "192.168.77.10", ""},
            {march + 1000, WatchEvent::Found, "LX10FFFF0002", "192.168.77.11", ""},
            {march + 86400000, WatchEvent::Lost, "LX10FFFF0001", "192.168.77.10", ""},
            {march + 86700000, WatchEvent::AlertSent, "LX10FFFF0001", "192.168.77.10", "webhook, \"ok\""},
        };
        for (const auto& e : events) {
            HistoryEvent event;
            event.atMs = e.at;
            event.event = e.event;
            event.sn = e.sn;
            event.name = "Lobby";
            event.address = e.address;
            event.model = "LX-C1";
            event.detail = e.detail;
            ASSERT_TRUE(history.add(event));
        }
    }
    // Gives 0002 the tag "hall" so "tag:Hall" resolves to it. An empty result means the change was
    // accepted.
    ASSERT_TRUE(ChangeDisplayLabels("LX10FFFF0002", {{QStringLiteral("hall")}, {}, {}}).isEmpty());

    // Reduces each run to "event sn" strings in the order printed.
    const auto events = [](const Argv& arguments) {
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.code, 0) << Shown(arguments, run);
        QStringList seen;
        for (const QJsonObject& line : JsonLines(run.out))
            seen << line.value(QStringLiteral("event")).toString() + u' ' + line.value(QStringLiteral("sn")).toString();
        return seen;
    };
    EXPECT_EQ(events(Argv{"history"}).size(), 4);
    // Filtering by serial keeps its three events in time order.
    EXPECT_EQ(events(Argv{"history", "LX10FFFF0001"}),
        (QStringList{QStringLiteral("found LX10FFFF0001"), QStringLiteral("lost LX10FFFF0001"),
            QStringLiteral("alert sent LX10FFFF0001")}));
    EXPECT_EQ(events(Argv{"history", "192.168.77.11"}), QStringList{QStringLiteral("found LX10FFFF0002")});
    // The tag resolves case-insensitively to 0002, whose one event is returned.
    EXPECT_EQ(events(Argv{"history", "tag:Hall"}), QStringList{QStringLiteral("found LX10FFFF0002")});
    // Only the two events dated a day after the first pass the date, the lost at 09:00 and the
    // alert at 09:05.
    EXPECT_EQ(events(Argv{"history", "--since", "2024-03-02"}).size(), 2);

    const Argv csv{"history", "LX10FFFF0001", "--since", "2024-03-02", "--format", "csv"};
    const CliRun table = RunCli(csv);
    ASSERT_EQ(table.code, 0) << Shown(csv, table);
    const QList<QByteArray> lines = table.out.split('\n');
    ASSERT_GE(lines.size(), 3) << table.out.toStdString();
    EXPECT_EQ(lines[0], "time,event,sn,name,address,model,detail\r");
    // lines[1] is the lost event and lines[2] the alert. The detail's comma and quotes force a
    // quoted cell with doubled quotes.
    EXPECT_TRUE(lines[2].endsWith(",alert sent,LX10FFFF0001,Lobby,192.168.77.10,LX-C1,\"webhook, \"\"ok\"\"\"\r"))
        << table.out.toStdString();

    const Argv bad{"history", "--since", "yesterday"};
    // A date that does not parse is refused with exit 2.
    EXPECT_EQ(RunCli(bad).code, 2);
}

} // namespace

namespace {

// The test alert goes through the webhook the settings name and says so; settings that cannot be used
// send nothing.
TEST_F(CliFleetTest, AlertTestSaysWhichChannelWorked)
{
    std::vector<std::string> heads;
    // The handler and the test both touch heads, so every access holds the mutex.
    std::mutex mutex;
    RawServer hook([&](RawServer&, int fd, const std::string& head) {
        {
            const std::lock_guard hold(mutex);
            heads.push_back(head);
        }
        // 204 with Connection: close, so no body is needed and the connection ends.
        RawServer::Send(fd, "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
    });
    // Rewrites the watch settings whole, making their folder when it does not exist yet.
    const auto settings = [&](const QString& json) {
        QFile file(WatchConfigPath());
        QDir().mkpath(QFileInfo(file).path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(json.toUtf8());
    };
    // With notifications off, the webhook is the only channel that can report.
    settings(QStringLiteral(R"({"notifications": false, "webhook": {"url": "http://127.0.0.1:%1/hooks/T0K3N"}})")
                 .arg(hook.port()));
    const CliRun sent = RunCli(Argv{"alert", "test"});
    ASSERT_EQ(sent.code, 0) << Shown(Argv{"alert", "test"}, sent);
    const QList<QJsonObject> lines = JsonLines(sent.out);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].value(QStringLiteral("channel")).toString(), QStringLiteral("webhook"));
    EXPECT_EQ(lines[0].value(QStringLiteral("outcome")).toString(), QStringLiteral("sent"));
    {
        const std::lock_guard hold(mutex);
        ASSERT_EQ(heads.size(), 1u);
        // rfind at position 0 returns 0 only when the head starts with that request line.
        EXPECT_EQ(heads[0].rfind("POST /hooks/T0K3N HTTP/1.1\r\n", 0), 0u) << heads[0];
        EXPECT_NE(heads[0].find("\"event\":\"test\""), std::string::npos) << heads[0];
    }

    settings(QStringLiteral(R"({"notifications": false, "webhook": {"url": "http://127.0.0.1:9/hook"}})"));
    const CliRun failed = RunCli(Argv{"alert", "test"});
    EXPECT_EQ(failed.code, 1) << Shown(Argv{"alert", "test"}, failed);
    EXPECT_TRUE(failed.out.contains("\"outcome\":\"failed\"")) << failed.out.toStdString();

    // Settings the reader refuses give exit 3, and the message names the offending key.
    settings(QStringLiteral(R"({"lostAfterSeconds": 5})"));
    const CliRun refused = RunCli(Argv{"alert", "test"});
    EXPECT_EQ(refused.code, 3) << Shown(Argv{"alert", "test"}, refused);
    EXPECT_TRUE(refused.err.contains("lostAfterSeconds")) << refused.err.toStdString();
}

} // namespace
