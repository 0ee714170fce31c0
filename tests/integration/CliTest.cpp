// lumaslab-cli, the real executable, against simulated displays inside the test's network namespace.

#include "CliRun.h"
#include "DisplayNetwork.h"
#include "TestEnv.h"
#include "devices/DisplayAddressBook.h"
#include "groups/GroupStore.h"
#include "programs/DisplayTime.h"
#include "programs/ProgramEditor.h"
#include "programs/ProgramFiles.h"
#include "programs/ProgramStore.h"
#include "programs/TransitionTables.h"
#include "shell/Md5.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// These match the "ip" members of kFleet. SetUp hands each of them to the DisplayNetwork with a
// /24 prefix.
const QString kLobby = QStringLiteral("192.168.77.10");
const QString kHall = QStringLiteral("192.168.77.11");
// On the displays' side of the link, with nothing listening: every request is refused at once.
const QString kNobody = QStringLiteral("192.168.77.99");

// The fleet the simulator starts from. Lobby carries the brightness 80, the two programs and
// "Default" playing that the read cases match; Hall gives only address, serial and name. kNobody
// has no entry here.
constexpr char kFleet[] = R"({"displays":[
    {"ip":"192.168.77.10","sn":"LX10AAAA0001","name":"Lobby","width":288,"height":972,"brightness":80,
     "programs":[{"name":"Default","isReserved":true},{"name":"Spring"}],"playing":"Default"},
    {"ip":"192.168.77.11","sn":"LX10AAAA0002","name":"Hall"}]})";

// One request as "METHOD path", and the body apart.
QString Line(const SimRequest& request)
{
    // The body is left out, so a list of these checks only the order and the routes of the
    // requests.
    return request.method + u' ' + request.path;
}

QList<QByteArray> Lines(const QByteArray& text)
{
    // Splitting output that ends in a newline leaves an empty last piece. For "a\nb\n" the split
    // gives "a", "b" and "", and the removal leaves two lines. Empty output gives one empty piece,
    // which is removed, so the list is empty. Only the last piece is dropped: "a\n\n" still yields
    // "a" and "".
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QJsonObject JsonOf(const QByteArray& text)
{
    // Text that is not JSON, or JSON that is not an object, gives an empty object, so a later
    // comparison fails instead of the test stopping.
    return QJsonDocument::fromJson(text).object();
}

// Each test gets a fresh temporary folder as XDG_DATA_HOME and its own simulated network. The CLI
// runs and the in-process store calls such as FindProgram and LoadPrograms then work on that
// folder and not on the user's data.
class CliTest : public testing::Test {
protected:
    void SetUp() override
    {
        LUMASLAB_REQUIRE_NETNS();
        ASSERT_TRUE(m_data.isValid());
        // This is set before the network is built and before any CLI run, so every store read or
        // written during the test lies under m_data.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        // kNobody is given an address on the link too, so requests to it are routed but find
        // nothing listening.
        m_network = std::make_unique<DisplayNetwork>(
            QStringList{kLobby + QStringLiteral("/24"), kHall + QStringLiteral("/24"), kNobody + QStringLiteral("/24")},
            kFleet);
        ASSERT_TRUE(m_network->ok()) << m_network->error().toStdString();
        // The pointer belongs to m_network and stays valid only while m_network lives, which is
        // the whole test.
        m_sim = &m_network->sim();
    }

    // The HTTP requests the displays received since the last call, which forgets them.
    QList<SimRequest> received() { return m_sim->takeHttpRequests(); }
    // Like received(), this forgets what it returns, so two calls in a row never report the same
    // request twice.
    QStringList receivedLines()
    {
        QStringList lines;
        for (const SimRequest& request : received())
            lines << Line(request);
        return lines;
    }

    // Only joins the path. Nothing is created here, so callers make the folders they need.
    QString work(const QString& relative) const { return m_data.path() + u'/' + relative; }
    QString work(const char* relative) const { return work(QString::fromUtf8(relative)); }

    // A file of a few bytes, named as given, in the test's folder.
    QString file(const QString& name, const QByteArray& bytes)
    {
        // The name may hold characters such as ":" or "?" or a subfolder, so the parent folder is
        // created first. A failed write is recorded through EXPECT, but the path is still returned
        // and the test goes on.
        const QString path = work(QStringLiteral("files/") + name);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(WriteFile(path, bytes));
        return path;
    }

    // A stored program with one picture, made through the CLI.
    void createProgram(const QString& name)
    {
        // Two files, photo.jpg and clip.mp4, make two assets. Later tests rely on that count: two
        // upload-asset requests and "1 of 2 files" in the progress bar. Calling this again
        // rewrites the same two files.
        const QStringList arguments = {QStringLiteral("program"), QStringLiteral("create"), name,
            QStringLiteral("--size"), QStringLiteral("288x972"), file(QStringLiteral("photo.jpg"), "picture bytes"),
            file(QStringLiteral("clip.mp4"), "video bytes")};
        const CliRun run = RunCli(arguments);
        // ASSERT_EQ inside a void helper returns only from the helper; the calling test keeps
        // running after the failure is recorded.
        ASSERT_EQ(run.code, 0) << Shown(arguments, run);
    }

    // Members are destroyed in reverse order, so the network and the simulator pointer go before
    // this folder is removed.
    QTemporaryDir m_data{TestWorkFolder() + QStringLiteral("/cli-XXXXXX")};
    std::unique_ptr<DisplayNetwork> m_network;
    DisplaySimulator* m_sim = nullptr;
};

// Each display command once: its exit code, what it printed and what the display received.
TEST_F(CliTest, DisplayCommandsSendTheirRequests)
{
    // The "upload" and "delete" cases below need Promo in the local store.
    createProgram(QStringLiteral("Promo"));
    // Two entries, the second repeating on three weekdays until an end date. The "schedule get"
    // case later expects both back with their keys in sorted order.
    const QString schedule = file(QStringLiteral("week.json"),
        R"([{"start":"2024-02-18 07:30:00","end":"2024-02-18 09:30:00","program":"Spring"},)"
        R"( {"start":"2024-02-19 08:00:00","end":"2024-02-19 10:00:00","program":"Promo",)"
        R"(  "days":["Mon","Wed","Fri"],"until":"2024-03-31 00:00:00"}])");
    struct Case {
        Argv arguments;
        const char* output; // a pattern the standard output must match
        Argv requests; // "METHOD path" in order
    };
    const QString L = kLobby;
    // The order is part of the test. The reads of name and brightness come before the sets that
    // change them. "schedule set" precedes the "schedule get" that expects this file's entries.
    // "upload" precedes "delete". "reset" and "reboot" come last.
    const std::vector<Case> cases = {
        {{"info", L},
            R"(^\{"connectionType":3,.*"ip":"192\.168\.77\.10",.*"name":"Lobby",.*"sn":"LX10AAAA0001".*\}\n$)",
            {"GET /lumaslab_api/api/get-device-info", "GET /api/terminal.json"}},
        {{"get", L, "name"}, "^\\{\"name\":\"Lobby\"\\}\n$", {"GET /api/terminal.json"}},
        {{"get", L, "rtc"}, "^\\{.*\"isautotime\":.*\"time\":\"\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\".*\\}\n$",
            {"GET /api/rtc.json"}},
        {{"get", L, "brightness"}, "^\\{\"brightness\":80\\}\n$", {"GET /lumaslab_api/api/get-brightness"}},
        {{"get", L, "colortemp"}, "^\\{\"colorTemp\":\\d+\\}\n$", {"GET /api/brightnessandcolortemp.json"}},
        {{"get", L, "inputmode"}, "^\\{\"inputMode\":0\\}\n$", {"GET /api/inputmode.json"}},
        {{"get", L, "offset"}, "^\\{\"offsetX\":0,\"offsetY\":0\\}\n$",
            {"GET /lumaslab_api/api/get-device-info", "GET /lumaslab_api/api/get-offset"}},
        {{"get", L, "programs"},
            "^\\{.*\"isReserved\":true,.*\"name\":\"Default\".*\\}\n\\{.*\"name\":\"Spring\",.*\"storageType\":"
            "\"lan\"\\}\n$",
            {"GET /lumaslab_api/api/get-program-list"}},
        {{"get", L, "interfaces"}, "^(\\{.*\"type\":\"[a-z ]+\"\\}\n){3}$", {"GET /api/ifstatus.json"}},
        {{"get", L, "active-interface"},
            "^\\{.*\"ip\":\"192\\.168\\.77\\.10\".*\"status\":\"up\",\"type\":\"lan\"\\}\n$",
            {"GET /api/ifstatus.json"}},
        {{"get", L, "schedule"}, "^$", {"GET /api/lanschedule.json"}},
        {{"set", L, "name", "Front Desk"}, "^$", {"PUT /api/terminal"}},
        {{"set", L, "brightness", "30"}, "^$", {"POST /lumaslab_api/api/set-brightness"}},
        {{"set", L, "colortemp", "6500"}, "^$", {"PUT /api/colortemp", "PUT /api/savebrightnessandcolortemp"}},
        {{"set", L, "offset", "100", "50"}, "^$",
            {"GET /lumaslab_api/api/get-device-info", "POST /lumaslab_api/api/set-offset"}},
        {{"set", L, "rtc", "2024-03-01 08:05:09"}, "^$", {"PUT /api/rtc"}},
        {{"set", L, "input", "hdmi"}, "^$", {"PUT /api/inputmode"}},
        {{"set", L, "input", "dvi"}, "^$", {"PUT /api/inputmode"}},
        {{"set", L, "input", "usb"}, "^$", {"PUT /api/inputmode", "PUT /api/vsns/sources/usb/vsns/usb.vsn/activated"}},
        {{"play", L, "Spring"}, "^$", {"GET /lumaslab_api/api/get-program-list", "POST /lumaslab_api/api/set-program"}},
        {{"test-pattern", L, "red"}, "^$", {"POST /lumaslab_api/api/set-test-color-program"}},
        {{"test-pattern", L, "rotate"}, "^$", {"POST /lumaslab_api/api/set-test-rotate-color-program"}},
        {{"identify", L}, "^$",
            {"GET /lumaslab_api/api/get-device-info", "GET /api/terminal.json", "PUT /api/inputmode",
                "POST /lumaslab_api/api/set-offset", "POST /api/program/%24SYS%24.vsn"}},
        {{"network", L, "hotspot", "Show Floor", "12345678"}, "^$", {"GET /api/network.json", "POST /api/network"}},
        {{"network", L, "wifi", "Office", "12345678"}, "^$", {"GET /api/network.json", "POST /api/network"}},
        {{"network", L, "lan-static", "192.168.77.10", "255.255.255.0", "192.168.77.1"}, "^$",
            {"GET /api/network.json", "POST /api/network"}},
        {{"network", L, "lan-dhcp"}, "^$", {"GET /api/network.json", "POST /api/network"}},
        {{"schedule", L, "set", schedule}, "^$", {"GET /api/rtc.json", "PUT /api/lanschedule"}},
        {{"schedule", L, "get"},
            "^\\{\"end\":\"2024-02-18 09:30:00\",\"program\":\"Spring\",\"start\":\"2024-02-18 07:30:00\"\\}\n"
            "\\{\"days\":\\[\"Mon\",\"Wed\",\"Fri\"\\],\"end\":\"2024-02-19 10:00:00\",\"program\":\"Promo\","
            "\"start\":\"2024-02-19 08:00:00\",\"until\":\"2024-03-31 00:00:00\"\\}\n$",
            {"GET /api/lanschedule.json"}},
        {{"schedule", L, "clear"}, "^$", {"GET /api/rtc.json", "PUT /api/lanschedule"}},
        {{"upload", L, "Promo"}, "^$",
            {"POST /lumaslab_api/api/upload-asset", "POST /lumaslab_api/api/upload-asset",
                "POST /api/program/Promo.vsn"}},
        {{"delete", L, "Promo"}, "^$", {"POST /lumaslab_api/api/delete-program"}},
        {{"reset", L, "--keep-network"}, "^$",
            {"PUT /api/rtc", "PUT /api/lanschedule", "POST /lumaslab_api/api/reset"}},
        {{"reboot", L}, "^$", {"POST /api/action"}},
    };
    // Drops whatever the simulator holds so far, so the first case sees only its own requests.
    received();
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.code, 0) << Shown(c.arguments, run);
        // Each pattern is anchored and ends with "\n", so stdout must be exactly those lines; "^$"
        // requires that nothing was printed.
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.output)).match(QString::fromUtf8(run.out)).hasMatch())
            << Shown(c.arguments, run);
        // Argv is a QStringList already. The conversion only gives EXPECT_EQ two values of the
        // same type.
        EXPECT_EQ(receivedLines(), QStringList(c.requests)) << Shown(c.arguments, run);
    }
    // Printed interfaces say that a password is set, never which.
    const CliRun interfaces = RunCli(Argv{"get", L, "interfaces"});
    EXPECT_TRUE(interfaces.out.contains(R"("password":"***")")) << interfaces.out.toStdString();
    EXPECT_FALSE(interfaces.out.contains("12345678")) << interfaces.out.toStdString();
}

// A display's information page does not carry its name: "info" and "identify" ask for it as the device panel
// does. "info" leaves out what only the discovery loop uses.
TEST_F(CliTest, InfoAndIdentifyReadTheNameApart)
{
    // Hall's device-info reply is replaced by one without a name, so a name in the output can only
    // come from a second request.
    ASSERT_TRUE(m_sim->setFaults(kHall,
        R"({"paths":["/lumaslab_api/api/get-device-info"],)"
        R"( "reply":"{\"sn\":\"LX10AAAA0002\",\"model\":\"LX-C1\",\"width\":348,\"height\":1044}"})"));
    // The braced list becomes the QStringList that RunCli takes.
    const CliRun info = RunCli({QStringLiteral("info"), kHall});
    ASSERT_EQ(info.code, 0) << info.err.toStdString();
    const QJsonObject record = JsonOf(info.out);
    EXPECT_EQ(record.value(u"name").toString(), u"Hall") << info.out.toStdString();
    EXPECT_EQ(record.value(u"sn").toString(), u"LX10AAAA0002");
    EXPECT_FALSE(record.contains(u"missingHeartBeatCount")) << info.out.toStdString();
    EXPECT_FALSE(record.contains(u"action")) << info.out.toStdString();

    // Drops the info command's requests, so the identity check sees only what "identify" sent.
    received();
    ASSERT_EQ(RunCli({QStringLiteral("identify"), kHall}).code, 0);
    const QList<SimRequest> identity = received();
    ASSERT_FALSE(identity.isEmpty());
    // The "\n" in the raw string is the two characters of a JSON escape, so the body's text holds
    // the name and the serial on two lines.
    EXPECT_TRUE(identity.last().body.contains(R"("Text":"Hall\nLX10AAAA0002")")) << identity.last().body.toStdString();
}

// "play" reads the program list first: a program the display does not hold on its own storage is refused
// and nothing is sent, since a display told to play an unknown program stops playing.
TEST_F(CliTest, PlaySendsOnlyAProgramTheDisplayHolds)
{
    // Replaces Lobby's programs with four, one held only on a USB drive ("Menu") and one stored as
    // "usb-synced" ("Synced"). The cases below expect "Menu" to be refused and "Synced" to be
    // played.
    ASSERT_TRUE(m_sim->setState(kLobby,
        R"({"programs":[{"name":"Default","isReserved":true},{"name":"Spring"},{"name":"Menu","storageType":"usb"},)"
        R"({"name":"Synced","storageType":"usb-synced"}],"playing":"Default"})"));
    const QString list = QStringLiteral("GET /lumaslab_api/api/get-program-list");
    const QString play = QStringLiteral("POST /lumaslab_api/api/set-program");
    const struct {
        const char* program;
        int code;
        const char* message;
        const char* playing; // afterwards
    } cases[] = {
        {"Autumn", 1, "The display at 192.168.77.10 does not hold the program \"Autumn\"", "Default"},
        {"Menu", 1, "The display at 192.168.77.10 holds the program \"Menu\" only on a USB drive", "Default"},
        {"Spring", 0, "", "Spring"}, {"Synced", 0, "", "Synced"},
        {"Default", 0, "", "Default"}, // reserved: the display's own
    };
    // Drops earlier requests, so each case's received() holds only that case's traffic.
    received();
    for (const auto& c : cases) {
        const Argv arguments{"play", kLobby, c.program};
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.code, c.code) << Shown(arguments, run);
        // The successful cases carry an empty message, which every stderr contains, so for them
        // this check always passes.
        EXPECT_TRUE(run.err.contains(c.message)) << Shown(arguments, run);
        const QList<SimRequest> requests = received();
        // Success is the list read followed by set-program with the name as its body. A refusal
        // stops after the list read, and the display's "playing" stays "Default".
        if (c.code == 0) {
            ASSERT_EQ(requests.size(), 2) << Shown(arguments, run);
            EXPECT_EQ(Line(requests[1]), play);
            EXPECT_EQ(requests[1].body, QByteArray(R"({"name":")") + c.program + "\"}");
        } else {
            ASSERT_EQ(requests.size(), 1) << Shown(arguments, run);
        }
        EXPECT_EQ(Line(requests[0]), list);
        EXPECT_EQ(m_sim->display(kLobby).value(u"playing").toString(), QString::fromUtf8(c.playing)) << c.program;
    }

    // A list that cannot be read: the display did not answer, and nothing is sent.
    ASSERT_TRUE(m_sim->setFaults(kLobby, R"({"paths":["/lumaslab_api/api/get-program-list"],"status":500})"));
    const CliRun run = RunCli({QStringLiteral("play"), kLobby, QStringLiteral("Spring")});
    EXPECT_EQ(run.code, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("did not answer")) << run.err.toStdString();
    EXPECT_EQ(receivedLines(), QStringList{list});
}

// The bodies that carry what the user typed, as the Parts write them.
TEST_F(CliTest, RequestBodiesAreTheApplications)
{
    struct Case {
        Argv arguments;
        QByteArray body; // of the last request
    };
    // Each body is compared byte for byte with the last request's body, spaces and trailing
    // newline included, because the display receives exactly these bytes.
    const std::vector<Case> cases = {
        {{"set", kLobby, "name", "Front Desk"}, R"({"name": "Front Desk","leddescription" : ""})"},
        {{"set", kLobby, "brightness", "30"}, R"({"percent":30})"},
        {{"set", kLobby, "offset", "100", "50"}, R"({"x": 100, "y": 50})"},
        {{"set", kLobby, "rtc", "2024-03-01 08:05:09", "--auto"},
            "{\"isautotime\":1,\"isautotimezone\":0,\"time\":\"2024-03-01 08:05:09\",\"timezone\":0}\n"},
        {{"set", kLobby, "input", "hdmi"}, R"({"inputmode":"hdmi"})"},
        {{"play", kLobby, "Spring"}, R"({"name":"Spring"})"},
        {{"test-pattern", kLobby, "blue"}, R"({"color":"blue"})"},
        {{"reboot", kLobby}, R"({"command":"reboot"})"},
        {{"reset", kLobby, "--keep-network", "--custom-wallpaper"},
            R"({"keep-network-setting": true,"use-custom-wallpaper": true})"},
        {{"reset", kLobby}, "{}"},
        {{"network", kLobby, "hotspot", "Show Floor", "12345678", "6"}, ""},
    };
    received();
    for (const Case& c : cases) {
        const CliRun run = RunCli(c.arguments);
        ASSERT_EQ(run.code, 0) << Shown(c.arguments, run);
        const QList<SimRequest> requests = received();
        ASSERT_FALSE(requests.isEmpty()) << Shown(c.arguments, run);
        // The network body is checked by its parsed fields rather than its bytes, which is why
        // that case's body is left empty. The hotspot is expected as the last entry of "types".
        if (c.arguments[0] == u"network") {
            const QJsonArray types = JsonOf(requests.last().body).value(u"types").toArray();
            ASSERT_FALSE(types.isEmpty());
            const QJsonObject entry = types.last().toObject();
            EXPECT_EQ(entry.value(u"type").toString(), u"wifi ap");
            EXPECT_EQ(entry.value(u"SSID").toString(), u"Show Floor");
            // 6 is the optional channel argument given last on that command line.
            EXPECT_EQ(entry.value(u"channel").toInt(), 6);
            EXPECT_EQ(entry.value(u"enabled").toInt(), 1);
            continue;
        }
        EXPECT_EQ(requests.last().body.toStdString(), c.body.toStdString()) << Shown(c.arguments, run);
    }
    // The identity page names the display by its name and serial number.
    ASSERT_EQ(RunCli({QStringLiteral("identify"), kHall}).code, 0);
    const QList<SimRequest> identity = received();
    ASSERT_FALSE(identity.isEmpty());
    EXPECT_TRUE(identity.last().body.contains(R"("Text":"Hall\nLX10AAAA0002")")) << identity.last().body.toStdString();
}

// Every display command on an address where nothing listens (refused at once, so the case stays quick)
// ends with 1; so do reads from a display that answers with an error status.
TEST_F(CliTest, DisplayThatDoesNotAnswerGivesExitCodeOne)
{
    createProgram(QStringLiteral("Promo"));
    const QString schedule = file(QStringLiteral("one.json"),
        R"([{"start":"2024-02-18 07:30:00","end":"2024-02-18 09:30:00","program":"Spring"}])");
    // Every case goes to kNobody, where each connection is refused at once, so none of them waits
    // for a timeout.
    const QString N = kNobody;
    const std::vector<Argv> cases = {
        {"info", N},
        {"get", N, "name"},
        {"get", N, "rtc"},
        {"get", N, "brightness"},
        {"get", N, "colortemp"},
        {"get", N, "inputmode"},
        {"get", N, "offset"},
        {"get", N, "programs"},
        {"get", N, "interfaces"},
        {"get", N, "active-interface"},
        {"get", N, "schedule"},
        {"set", N, "name", "Lobby"},
        {"set", N, "brightness", "30"},
        {"set", N, "colortemp", "6500"},
        {"set", N, "offset", "0", "0"},
        {"set", N, "rtc", "2024-03-01 08:05:09"},
        {"set", N, "input", "hdmi"},
        {"set", N, "input", "dvi"},
        {"set", N, "input", "usb"},
        {"play", N, "Spring"},
        {"delete", N, "Spring"},
        {"test-pattern", N, "white"},
        {"identify", N},
        {"reboot", N},
        {"reset", N},
        {"network", N, "wifi", "Office", "12345678"},
        {"network", N, "lan-dhcp"},
        {"schedule", N, "get"},
        {"schedule", N, "set", schedule},
        {"schedule", N, "clear"},
        {"upload", N, "Promo"},
    };
    // Each command must fail with 1, print nothing on stdout and give some reason on stderr.
    for (const Argv& arguments : cases) {
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.code, 1) << Shown(arguments, run);
        EXPECT_TRUE(run.out.isEmpty()) << Shown(arguments, run);
        EXPECT_FALSE(run.err.isEmpty()) << Shown(arguments, run);
    }

    // A display that refuses reads with a status of 500.
    ASSERT_TRUE(m_sim->setFaults(kHall, R"({"status":500})"));
    for (const char* what : {"name", "brightness", "programs", "schedule"}) {
        const QStringList arguments = {QStringLiteral("get"), kHall, QString::fromLatin1(what)};
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.code, 1) << Shown(arguments, run);
    }
    // A display whose replies cannot be read (not JSON, or nested deeper than any reader goes) did not
    // answer either; nothing of it is printed as if it had.
    const QByteArray deep = QByteArray(5000, '[') + QByteArray(5000, ']');
    for (const QByteArray& reply : {QByteArray("garbage"), deep}) {
        // The reply is pasted into the fault's JSON string unescaped. Neither reply holds a quote
        // or a backslash, so the fault text stays valid JSON.
        ASSERT_TRUE(m_sim->setFaults(kHall, R"({"reply":")" + reply + R"("})"));
        for (const char* what : {"name", "rtc", "brightness", "colortemp", "inputmode", "offset", "programs",
                 "interfaces", "active-interface", "schedule"}) {
            const QStringList arguments = {QStringLiteral("get"), kHall, QString::fromLatin1(what)};
            const CliRun run = RunCli(arguments);
            EXPECT_EQ(run.code, 1) << Shown(arguments, run);
            EXPECT_TRUE(run.out.isEmpty()) << Shown(arguments, run);
        }
        // "info" must also fail, rather than print a record built from an unreadable reply.
        const CliRun info = RunCli({QStringLiteral("info"), kHall});
        EXPECT_EQ(info.code, 1) << info.err.toStdString();
    }

    // The network and schedule writes fail on their own acknowledgement, with the application's texts.
    ASSERT_TRUE(m_sim->setFaults(kHall, R"({"reply":"{\"code\":500}","methods":["POST","PUT"]})"));
    const struct {
        Argv arguments;
        const char* message;
    } refused[] = {
        {{"network", kHall, "lan-dhcp"}, "Failed to update network setting."},
        {{"schedule", kHall, "clear"}, "Program Scheduling Failed!"},
    };
    for (const auto& c : refused) {
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.code, 1) << Shown(c.arguments, run);
        EXPECT_TRUE(run.err.contains(c.message)) << Shown(c.arguments, run);
    }

    // Without the display's current network settings nothing is written, and the user hears so.
    ASSERT_TRUE(m_sim->setState(kHall, R"({"network":{"types":[{"type":"lan","enabled":1,"isstatic":1,
        "ips":{"ip":"192.168.77.11","mask":"255.255.255.0","gateway":"192.168.77.1"}}]}})"));
    // Each fault is set in turn. The CLI must refuse to write in both cases and say why.
    for (const char* faults : {R"({"malformed":true})", R"({"cutAfter":50})"}) {
        ASSERT_TRUE(m_sim->setFaults(kHall, faults));
        // Drops the earlier cases' requests, so the comparison below sees only this run.
        received();
        const Argv arguments = {"network", kHall, "wifi", "Office", "12345678"};
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.code, 1) << Shown(arguments, run);
        EXPECT_TRUE(run.err.contains("The display's current network settings could not be read; nothing was changed."))
            << Shown(arguments, run);
        // Only the read went out; no POST /api/network followed it.
        EXPECT_EQ(receivedLines(), QStringList{QStringLiteral("GET /api/network.json")}) << faults;
    }

    // A refused reset says what the requests before it changed.
    ASSERT_TRUE(m_sim->setFaults(kHall, R"({"status":503,"paths":["/lumaslab_api/api/reset"]})"));
    const Argv reset = {"reset", kHall};
    const CliRun run = RunCli(reset);
    EXPECT_EQ(run.code, 1) << Shown(reset, run);
    EXPECT_TRUE(run.err.contains("The device was not reset: it did not answer the reset request or refused it. Before "
                                 "that, its clock was set to follow this computer's and its schedule was cleared."))
        << Shown(reset, run);
}

// A write answered with a redirect was not done there: the command fails, and an upload whose files were
// redirected sends no program file after them.
TEST_F(CliTest, RedirectedWritesAndUploadsFail)
{
    createProgram(QStringLiteral("Promo"));
    // SCOPED_TRACE labels every failure inside the loop with the status being tried.
    for (const char* status : {"301", "302", "307"}) {
        SCOPED_TRACE(status);
        // The status applies to every Hall request, since the fault names no paths.
        ASSERT_TRUE(m_sim->setFaults(kHall, QByteArray(R"({"status":)") + status + '}'));
        const Argv set = {"set", kHall, "brightness", "30"};
        CliRun run = RunCli(set);
        EXPECT_EQ(run.code, 1) << Shown(set, run);
        // Exactly one POST: the redirect is not followed to another request.
        EXPECT_EQ(receivedLines(), QStringList{QStringLiteral("POST /lumaslab_api/api/set-brightness")});

        const Argv upload = {"upload", kHall, "Promo"};
        run = RunCli(upload);
        EXPECT_EQ(run.code, 1) << Shown(upload, run);
        EXPECT_FALSE(run.out.contains("successfully")) << Shown(upload, run);
        // Two asset posts, one per file from createProgram, and no program file after them.
        const QStringList assetOnly(2, QStringLiteral("POST /lumaslab_api/api/upload-asset"));
        EXPECT_EQ(receivedLines(), assetOnly);
    }
}

// A reply trickled a byte every two seconds never stalls the exchange, yet the command ends at the write's
// deadline and says the display did not answer.
TEST_F(CliTest, TrickledReplyEndsTheCommandAtTheWriteDeadline)
{
    // Every Hall reply is trickled one byte per 2000.
    ASSERT_TRUE(m_sim->setFaults(kHall, R"({"trickleMs":2000})"));
    const Argv arguments = {"set", kHall, "brightness", "40"};
    QElapsedTimer timer;
    timer.start();
    const CliRun run = RunCli(arguments);
    const qint64 elapsed = timer.elapsed();
    EXPECT_EQ(run.code, 1) << Shown(arguments, run);
    EXPECT_TRUE(run.err.contains("did not answer")) << Shown(arguments, run);
    // elapsed is in milliseconds. The command must last at least 29 s and end before 45 s.
    EXPECT_GE(elapsed, 29000);
    EXPECT_LT(elapsed, 45000);
    const QList<SimRequest> requests = received();
    // One request only: the write is not sent a second time after the deadline.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(Line(requests[0]), QStringLiteral("POST /lumaslab_api/api/set-brightness"));
    EXPECT_EQ(requests[0].body, R"({"percent":40})");
}

// Usage errors end with 2, the reason and the command's usage text on standard error; nothing is sent.
TEST_F(CliTest, UsageErrorsGiveExitCodeTwoAndTheUsage)
{
    const QString L = kLobby;
    // Every case is refused while its arguments are read. Addresses, values, lengths and names are
    // all checked before any request is made.
    const struct {
        Argv arguments;
        const char* message;
    } cases[] = {
        {{}, "missing COMMAND"},
        {{"frobnicate"}, "unknown command"},
        {{"--log-level", "5", "programs"}, "--log-level must be 1, 2, 3 or 4"},
        {{"info"}, "missing ADDRESS"},
        {{"info", "192.168.77"}, "is not an IPv4 address"},
        {{"info", "127.0.0.1"}, "simulated display"},
        {{"info", L, "extra"}, "unexpected argument"},
        {{"get", L, "colour"}, "cannot read"},
        {{"set", L, "volume", "3"}, "cannot set"},
        {{"set", L, "brightness", "101"}, "PERCENT must be a whole number from 0 to 100"},
        {{"set", L, "colortemp", "6550"}, "KELVIN goes in steps of 100"},
        {{"set", L, "rtc", "2024-03-01T08:05:09"}, "YYYY-MM-DD HH:MM:SS"},
        {{"set", L, "input", "vga"}, "the input must be one of hdmi|dvi|usb"},
        {{"set", L, "name", QString(90, u'"')}, "The name is too long."},
        {{"play", L, QString(120, u'x')}, "The program name is too long."},
        {{"delete", L, ""}, "The program name is empty."},
        {{"test-pattern", L, "purple"}, "white|red|green|blue|rotate"},
        {{"network", L, "wifi", "Office", "1234567"}, "WiFi password needs at least 8 characters"},
        {{"network", L, "hotspot", "Floor", "1234567", "3"}, "WiFi password needs at least 8 characters"},
        {{"network", L, "hotspot", "Floor", "12345678", "12"}, "CHANNEL must be a whole number from 1 to 11"},
        {{"network", L, "lan-static", "192.168.77.10", "255.255.255.0", "0.0.0.0"},
            "Please input complete address information."},
        {{"network", L, "lan-static", "192.168.77.10", "255.255.255.0"}, "missing GATEWAY"},
        {{"schedule", L, "erase"}, "get|set|clear"},
        {{"discover", "--rounds", "0"}, "N must be a whole number from 1 to 1000"},
        {{"program"}, "missing or unknown program command"},
        {{"program", "create", "Promo", "a.jpg"}, "missing --size WxH"},
        {{"program", "create", "Promo", "--size", "348by1044", "a.jpg"}, "--size must read WxH"},
        {{"program", "create", "Promo", "--size", "348x1044"}, "missing FILE"},
        {{"program", "create", "  ", "--size", "348x1044", "a.jpg"}, "Program Name cannot be empty."},
        {{"program", "create", "a/b", "--size", "348x1044", "a.jpg"}, "Program Name cannot contain any of these"},
        {{"program", "create", QString(300, u'n'), "--size", "348x1044", "a.jpg"},
            "Program Name is too long: at most 116 bytes"},
        {{"usb-network", "wifi", "Office", "1234567", "/"}, "Password has to be at least 8 characters"},
        {{"usb-network", "hotspot", "", "12345678", "/"}, "Please enter SSID and Password"},
    };
    // Drops earlier traffic, so the single check after the loop covers every case together.
    received();
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.code, 2) << Shown(c.arguments, run);
        EXPECT_TRUE(run.err.contains(c.message)) << Shown(c.arguments, run);
        EXPECT_TRUE(run.err.contains("Usage: lumaslab-cli")) << Shown(c.arguments, run);
        EXPECT_TRUE(run.out.isEmpty()) << Shown(c.arguments, run);
    }
    // One check after all the cases: any request from any of them would make the list non-empty.
    EXPECT_TRUE(receivedLines().isEmpty()) << "a usage error sends nothing";
}

// "--help" for every command, found from the general help.
TEST_F(CliTest, EveryCommandHasHelp)
{
    const CliRun general = RunCli({QStringLiteral("--help")});
    ASSERT_EQ(general.code, 0);
    // Lines "  NAME ARGUMENTS"; "program", "group" and "cascade" names have two words.
    const QRegularExpression commandLine(
        QStringLiteral("^  ((?:program |group |cascade )?[a-z-]+)(?: |$)"), QRegularExpression::MultilineOption);
    QStringList names;
    for (auto match = commandLine.globalMatch(QString::fromUtf8(general.out)); match.hasNext();) {
        const QString name = match.next().captured(1);
        // A name that appears more than once is kept once, at its first place.
        if (!names.contains(name))
            names << name;
    }
    // 39 is the count of names this test expects the general help to list; the names found are
    // printed when it differs.
    EXPECT_EQ(names.size(), 39) << names.join(u',').toStdString();
    for (const QString& name : names) {
        // A two-word name becomes two arguments: "program create" gives program, create, --help.
        QStringList arguments = name.split(u' ');
        arguments << QStringLiteral("--help");
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.code, 0) << Shown(arguments, run);
        const QByteArray head = QByteArray("Usage: lumaslab-cli ") + name.toUtf8();
        // The name must be followed by a space or a line end. Without that, a name such as "group"
        // would also match help that starts "Usage: lumaslab-cli groups".
        EXPECT_TRUE(run.out.startsWith(QByteArray(head + ' ')) || run.out.startsWith(QByteArray(head + '\n')))
            << Shown(arguments, run);
        // Ends with one line to paste, of this command.
        const QList<QByteArray> lines = Lines(run.out);
        ASSERT_FALSE(lines.isEmpty());
        const QByteArray example = QByteArray("Example: lumaslab-cli ") + name.toUtf8();
        // The last line is either the bare example or the example followed by arguments.
        EXPECT_TRUE(lines.last().startsWith(QByteArray(example + ' ')) || lines.last() == example)
            << Shown(arguments, run);
    }
}

// The version comes from project() in CMake, the one place it is written.
TEST_F(CliTest, VersionIsTheProjectVersion)
{
    const CliRun run = RunCli({QStringLiteral("--version")});
    EXPECT_EQ(run.code, 0);
    // The macro's text is joined into the literal, so stdout must be exactly that one line with
    // its newline.
    EXPECT_EQ(run.out, QByteArray("lumaslab-cli v" LUMASLAB_PROJECT_VERSION "\n"));
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
}

TEST_F(CliTest, UploadedProgramIsListedByTheDisplay)
{
    createProgram(QStringLiteral("Summer Sale"));
    const CliRun upload = RunCli({QStringLiteral("upload"), kHall, QStringLiteral("Summer Sale")});
    ASSERT_EQ(upload.code, 0) << upload.err.toStdString();
    EXPECT_TRUE(upload.err.contains("Program uploaded successfully!"));
    // RunCli's default channel keeps stderr apart from any terminal, so no carriage return may
    // appear.
    EXPECT_FALSE(upload.err.contains('\r')) << "no progress bar when standard error is not a terminal";

    const CliRun listed = RunCli({QStringLiteral("get"), kHall, QStringLiteral("programs")});
    ASSERT_EQ(listed.code, 0);
    QStringList names;
    // Each line of "get programs" is one JSON object; a line that does not parse contributes an
    // empty name.
    for (const QByteArray& line : Lines(listed.out))
        names << JsonOf(line).value(u"name").toString();
    EXPECT_TRUE(names.contains(u"Summer Sale")) << listed.out.toStdString();
}

// Files whose names a store or a drive could not take as they are: each is stored and reaches the display.
TEST_F(CliTest, EveryFileOfAProgramReachesTheDisplayWhateverItsName)
{
    // A colon and a question mark in file names, the names the comment above speaks of.
    const QString lunch = file(QStringLiteral("12:30 lunch.jpg"), "lunch");
    const QString what = file(QStringLiteral("what?.png"), "what");
    const QStringList create = {QStringLiteral("program"), QStringLiteral("create"), QStringLiteral("Menu"),
        QStringLiteral("--size"), QStringLiteral("288x972"), lunch, what};
    const CliRun created = RunCli(create);
    ASSERT_EQ(created.code, 0) << Shown(create, created);
    const CliRun upload = RunCli({QStringLiteral("upload"), kLobby, QStringLiteral("Menu")});
    ASSERT_EQ(upload.code, 0) << upload.err.toStdString();
    // The display's assets are keyed by the name the display stores them under.
    const QJsonObject assets = m_sim->display(kLobby).value(u"assets").toObject();
    // The display keeps each asset under its digest and extension.
    for (const auto& [bytes, extension] : {std::pair{"lunch", ".jpg"}, std::pair{"what", ".png"}}) {
        // Each key is the MD5 of the file's bytes plus its extension, and its size must equal
        // those bytes' length: 5 for "lunch", 4 for "what".
        const QString deviceName = QString::fromStdString(Md5OfBuffer(bytes) + extension);
        EXPECT_EQ(assets.value(deviceName).toObject().value(u"size").toInteger(), qstrlen(bytes)) << bytes;
    }
}

TEST_F(CliTest, UploadShowsAProgressBarOnATerminal)
{
    createProgram(QStringLiteral("Promo"));
    const CliRun run
        = RunCli({QStringLiteral("upload"), kLobby, QStringLiteral("Promo")}, ChildProcess::ErrorChannel::Terminal);
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("\rUploading photo.jpg (1 of 2 files) [")) << run.err.toStdString();
    // The last file ends with a full bar of 30 '#' at 100%.
    EXPECT_TRUE(run.err.contains("\rUploading clip.mp4 (2 of 2 files) [##############################] 100%"))
        << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty());
}

TEST_F(CliTest, DiscoverPrintsEveryDisplayInEachRound)
{
    // Two rounds over two displays: four lines.
    const CliRun run = RunCli({QStringLiteral("discover"), QStringLiteral("--rounds"), QStringLiteral("2")});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QList<QByteArray> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
    // Each round reports in the order of the serial numbers.
    const QString expected[] = {kLobby, kHall, kLobby, kHall};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject notice = JsonOf(lines[i]);
        EXPECT_EQ(notice.value(u"ip").toString(), expected[i]) << lines[i].toStdString();
        EXPECT_EQ(notice.value(u"action").toInt(), 1);
        EXPECT_FALSE(notice.contains(u"missingHeartBeatCount"));
        EXPECT_EQ(notice.size(), 15) << "the record's sixteen members but the missed-round count";
    }
    EXPECT_EQ(JsonOf(lines[0]).value(u"sn").toString(), u"LX10AAAA0001");
    EXPECT_EQ(JsonOf(lines[1]).value(u"name").toString(), u"Hall");

    // Displays that stay silent are not printed.
    ASSERT_TRUE(m_sim->setFaults(kLobby, R"({"silent":true})"));
    ASSERT_TRUE(m_sim->setFaults(kHall, R"({"silent":true})"));
    const CliRun silent = RunCli({QStringLiteral("discover")});
    EXPECT_EQ(silent.code, 0);
    EXPECT_TRUE(silent.out.isEmpty()) << silent.out.toStdString();
}

// "program create" stores what the editor's save stores for the same files: the program file forms agree.
TEST_F(CliTest, ProgramCreateMatchesTheEditorsSave)
{
    const QString picture = file(QStringLiteral("my photo.JPG"), "jpeg bytes");
    const QString second = file(QStringLiteral("b.png"), "png bytes");
    const QString video = file(QStringLiteral("clip.mp4"), "video bytes");
    // The file arguments are: photo with duration 10 and effect 12; b.png with duration 120,
    // effect 2 and speed fast; the video as it is; and the same photo again with no options.
    const QStringList arguments = {QStringLiteral("program"), QStringLiteral("create"), QStringLiteral("Spring Sale"),
        QStringLiteral("--size"), QStringLiteral("696x972"), picture + QStringLiteral(":10:12"),
        second + QStringLiteral(":120:2:fast"), video, picture};
    const CliRun created = RunCli(arguments);
    ASSERT_EQ(created.code, 0) << Shown(arguments, created);
    const CliRun json
        = RunCli({QStringLiteral("program"), QStringLiteral("build-json"), QStringLiteral("Spring Sale")});
    ASSERT_EQ(json.code, 0) << json.err.toStdString();
    const CliRun xml = RunCli({QStringLiteral("program"), QStringLiteral("build-xml"), QStringLiteral("Spring Sale")});
    ASSERT_EQ(xml.code, 0) << xml.err.toStdString();

    // The editor's rows for the same choices, saved into a store of their own.
    QTemporaryDir editorData(TestWorkFolder() + QStringLiteral("/editor-XXXXXX"));
    qputenv("XDG_DATA_HOME", QFile::encodeName(editorData.path()));
    EditorRow first = NewPictureRow(picture);
    first.durationText = DisplayTimeText(10);
    first.effectText = EffectName(12);
    // The speed text is derived for effect 12 from the row's current text, as the editor's box
    // would set it.
    first.speedText = SpeedTextForEffect(first.effectText, first.speedText); // "Normal", as the box offers
    EditorRow secondRow = NewPictureRow(second);
    secondRow.durationText = DisplayTimeText(120);
    secondRow.effectText = EffectName(2);
    secondRow.speedText = QStringLiteral("Fast");
    ProgramEditRequest request;
    request.nameText = QStringLiteral("Spring Sale");
    request.width = 696;
    request.height = 972;
    // The rows follow the CLI arguments' order, including the photo a second time.
    request.rows = {first, secondRow, NewVideoRow(video), NewPictureRow(picture)};
    ASSERT_EQ(SaveEditedProgram(request).outcome, ProgramEditOutcome::Saved);
    // Both are read while XDG_DATA_HOME still points at the editor's store.
    const QByteArray saved = ReadFile(ProgramFilePath(QStringLiteral("Spring Sale")));
    const std::string savedXml = BuildUsbProgramFile(QStringLiteral("Spring Sale"));
    // Restored before the comparisons, so the ProgramFilePath read below finds the file that
    // "program create" stored.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));

    // Guards against two empty outputs counting as equal.
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(json.out.toStdString(), saved.toStdString());
    EXPECT_EQ(xml.out.toStdString(), savedXml);
    EXPECT_EQ(ReadFile(ProgramFilePath(QStringLiteral("Spring Sale"))).toStdString(), saved.toStdString())
        << "the CLI's store holds the same program file";
    // Effect 12 appears as Type "12". The 120 of b.png is written as milliseconds: 120 × 1000
    // gives "120000".
    EXPECT_TRUE(json.out.contains(R"("inEffect":{"Time":"500","Type":"12"})")) << json.out.toStdString();
    EXPECT_TRUE(json.out.contains(R"("Duration":"120000")"));
}

// EFFECT by code or name, SPEED by name or the store's number: either spelling stores the same program.
TEST_F(CliTest, ProgramCreateTakesEffectAndSpeedEitherWay)
{
    const QString picture = file(QStringLiteral("photo.jpg"), "jpeg bytes");
    const struct {
        const char* options;
        int effect;
        int speed;
    } cases[] = {
        {"2:fast", 2, 3},
        {"2:3", 2, 3},
        {"Left Unveil:Fast", 2, 3},
        {"left unveil:3", 2, 3},
        {"31:1", 31, 1},
        {"gradual change:SLOW", 31, 1},
        {"Mosaic (small)", 28, 2},
        {"28:2", 28, 2},
        {"No Effect", 0, 0},
        {"0", 0, 0},
    };
    // Each case gets its own name, P1, P2 and so on, so no create is refused as already taken.
    int n = 0;
    for (const auto& c : cases) {
        const QString name = QStringLiteral("P%1").arg(++n);
        const Argv arguments{"program", "create", name, "--size", "288x972",
            QString(picture + QStringLiteral(":10:") + QString::fromUtf8(c.options))};
        const CliRun run = RunCli(arguments);
        ASSERT_EQ(run.code, 0) << Shown(arguments, run);
        const ProgramRecord stored = FindProgram(name);
        ASSERT_EQ(stored.items.size(), 1u);
        EXPECT_EQ(stored.items[0].effect, c.effect) << c.options;
        EXPECT_EQ(stored.items[0].effectSpeed, c.speed) << c.options;
    }

    // A refusal says what the help says.
    const CliRun help = RunCli({QStringLiteral("program"), QStringLiteral("create"), QStringLiteral("--help")});
    const struct {
        const char* options;
        const char* wording; // in the message and in the help
    } refused[] = {
        {"Fade Away", "a transition's code 0 to 48 or its name as the editor lists it"},
        {"49", "a transition's code 0 to 48 or its name as the editor lists it"},
        {"2:4", "slow or 1, normal or 2"},
        {"2:0", "slow or 1, normal or 2"},
        {"2:quick", "slow or 1, normal or 2"},
        {"0:slow", "only with an effect"},
    };
    for (const auto& c : refused) {
        const Argv arguments{"program", "create", "Refused", "--size", "288x972",
            QString(picture + QStringLiteral(":10:") + QString::fromUtf8(c.options))};
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.code, 2) << Shown(arguments, run);
        EXPECT_TRUE(run.err.contains(c.wording)) << Shown(arguments, run);
        EXPECT_TRUE(help.out.contains(c.wording)) << help.out.toStdString();
    }
    // None of the refused creates stored anything under "Refused".
    EXPECT_TRUE(FindProgram(QStringLiteral("Refused")).name.empty());

    // Every name the help points to.
    const CliRun effects = RunCli({QStringLiteral("program"), QStringLiteral("effects")});
    ASSERT_EQ(effects.code, 0);
    const QList<QByteArray> lines = Lines(effects.out);
    ASSERT_EQ(lines.size(), kEffectCount);
    EXPECT_EQ(lines[2], R"({"effect":2,"name":"Left Unveil"})");
}

// The commands on this computer's stores and drives, their main paths and their local errors (3).
TEST_F(CliTest, StoreAndDriveCommands)
{
    // The folder named in LUMASLAB_REMOVABLE_ROOTS is what the drive commands accept as a USB
    // drive; "files" is not named there and is refused.
    const QString drive = work(QStringLiteral("usb"));
    QDir().mkpath(drive);
    qputenv("LUMASLAB_REMOVABLE_ROOTS", QFile::encodeName(drive));
    createProgram(QStringLiteral("Promo"));
    // The "groups" case expects a serial built from this time: G, the date's digits, then hour,
    // minute and second joined by underscores, here ending "_07_30_00".
    GroupItem group = NewGroupItem(RecordGroup, "Entrance", QDateTime(QDate(2024, 2, 18), QTime(7, 30, 0)));
    ASSERT_TRUE(SaveGroup(group));
    const QString exported = work(QStringLiteral("exported"));
    QDir().mkpath(exported);

    const struct {
        Argv arguments;
        int code;
        const char* output; // a pattern for standard output
        const char* message; // text on standard error
    } cases[] = {
        {{"programs"}, 0, R"(^\{"height":972,"items":\[.*\],"name":"Promo","resolution":"288 x 972",.*\}\n$)", ""},
        {{"program", "show", "Promo"}, 0, R"(^\{.*"name":"Promo".*\}\n$)", ""},
        {{"program", "show", "Absent"}, 3, "^$", "No program named \"Absent\" is stored here."},
        {{"program", "build-json", "Absent"}, 3, "^$", "No program named"},
        {{"program", "create", "Promo", "--size", "288x972", work("files/photo.jpg")}, 3, "^$",
            "Program Name is already taken, please use a different name."},
        {{"program", "create", "Other", "--size", "288x972", work("files/none.jpg")}, 3, "^$", "no such file"},
        {{"program", "export", "Promo", exported}, 0, "^$", "was successfully exported to"},
        {{"program", "export", "Promo", work("absent")}, 3, "^$", "no such folder"},
        {{"program", "import", QString(exported + QStringLiteral("/Promo/Promo.vsn"))}, 3, "^$",
            "A program with the same name already exists."},
        {{"program", "import", work("files/photo.jpg")}, 3, "^$", "The selected file is not a program file."},
        {{"usb-export", "Promo", drive}, 0, "^$", "Program \"Promo\" was successfully exported to"},
        {{"usb-export", "Promo", work("files")}, 3, "^$", "Please select a target USB Drive"},
        {{"usb-network", "wifi", "Office", "12345678", drive}, 0, "^$",
            "Network settings have been successfully written to drive"},
        {{"usb-network", "hotspot", "Floor", "12345678", work("absent")}, 3, "^$", "Please select a target USB Drive"},
        {{"drives"}, 0, "\\{\"label\":\"[^\"]*\",\"root\":\"[^\"]*/usb\"\\}\n$", ""},
        {{"groups"}, 0, R"(^\{.*"model":"Group","name":"Entrance",.*"sn":"G20240218_07_30_00",.*\}\n$)", ""},
        {{"group", "remove", "G20240218_07_30_00"}, 0, "^$", ""},
        {{"group", "remove", "G20240218_07_30_00"}, 3, "^$", "is stored here"},
        {{"groups"}, 0, "^$", ""},
        {{"program", "remove", "Promo"}, 0, "^$", "Program deleted successfully!"},
        {{"program", "import", QString(exported + QStringLiteral("/Promo/Promo.vsn"))}, 0, "^$",
            "Program imported successfully!"},
        {{"program", "remove", "Absent"}, 3, "^$", "No program named"},
    };
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.code, c.code) << Shown(c.arguments, run);
        EXPECT_TRUE(QRegularExpression(QString::fromUtf8(c.output)).match(QString::fromUtf8(run.out)).hasMatch())
            << Shown(c.arguments, run);
        EXPECT_TRUE(run.err.contains(c.message)) << Shown(c.arguments, run);
    }
    // The drive now holds the exported program and its files, plus the two files usb-network
    // wrote.
    EXPECT_TRUE(QFileInfo::exists(drive + QStringLiteral("/Promo.vsn")));
    EXPECT_TRUE(QFileInfo::exists(drive + QStringLiteral("/Promo.files/photo.jpg")));
    EXPECT_EQ(ReadFile(drive + QStringLiteral("/DMBConfig.cfg")).size(), 102);
    EXPECT_TRUE(
        ReadFile(drive + QStringLiteral("/config.txt")).startsWith("wifi.enabled = true\r\nwifi.ssid = Office\r\n"));
    EXPECT_EQ(FindProgram(QStringLiteral("Promo")).items.size(), 2u) << "imported back with both assets";
    // Every test runs in one process, so the variable would otherwise stay set for the tests after
    // this one.
    qunsetenv("LUMASLAB_REMOVABLE_ROOTS");
}

// A schedule file the add dialog would refuse is refused with its texts; a clock that is off is reported.
TEST_F(CliTest, ScheduleFilesAndTheClockCheck)
{
    // Each file is rewritten as bad.json and refused while it is read, with the add dialog's text
    // or a sentence about the format.
    const struct {
        QByteArray text;
        const char* message;
    } refused[] = {
        {"{}", "a JSON array"},
        {R"([{"start":"2024-02-18 09:30:00","end":"2024-02-18 07:30:00","program":"P"}])",
            "entry 1: Invalid start and end time combination."},
        {R"([{"start":"2024-02-18 07:30:00","end":"2024-02-18 09:30:00","program":""}])", "Please select a program."},
        {R"([{"start":"2024-02-18 07:30:00","end":"2024-02-18 09:30:00","program":"P","days":["Mon"],)"
         R"("until":"2024-02-18 07:30:00"}])",
            "Invalid repeat until time."},
        {R"([{"start":"18.2.2024","end":"2024-02-18 09:30:00","program":"P"}])", "\"start\" needs a date and time"},
        {R"([{"start":"2024-02-18 07:30:00","end":"2024-02-18 09:30:00","program":"P","days":["Funday"]}])",
            "not one of Mon, Tue"},
    };
    received();
    for (const auto& c : refused) {
        const QStringList arguments
            = {QStringLiteral("schedule"), kLobby, QStringLiteral("set"), file(QStringLiteral("bad.json"), c.text)};
        const CliRun run = RunCli(arguments);
        // These are checked on this computer before any request goes out, so the code is 3 and the
        // display gets nothing.
        EXPECT_EQ(run.code, 3) << Shown(arguments, run);
        EXPECT_TRUE(run.err.contains(c.message)) << Shown(arguments, run);
    }
    EXPECT_TRUE(receivedLines().isEmpty());

    const QString weekly = file(QStringLiteral("weekly.json"),
        R"([{"start":"2024-02-19 08:00:00","end":"2024-02-19 10:00:00","program":"Spring",)"
        R"("days":["Mon","Wed","Fri"],"until":"2024-03-31 00:00:00"}])");
    // The display's clock is moved 120 seconds off; the CLI reads it first and warns, but still
    // writes the schedule.
    ASSERT_TRUE(m_sim->setState(kLobby, R"({"clockOffsetSeconds":120})"));
    const CliRun off = RunCli({QStringLiteral("schedule"), kLobby, QStringLiteral("set"), weekly});
    EXPECT_EQ(off.code, 0) << off.err.toStdString();
    EXPECT_TRUE(off.err.contains("Warning: the display's clock")) << off.err.toStdString();
    EXPECT_TRUE(off.err.contains("Program Scheduled Successfully!"));
    const QList<SimRequest> requests = received();
    // Two requests: the clock read, then the schedule write.
    ASSERT_EQ(requests.size(), 2);
    // The array starts on Monday, so Mon, Wed and Fri set places 0, 2 and 4.
    EXPECT_TRUE(requests[1].body.contains(R"("limit_weekday": [true,false,true,false,true,false,false])"))
        << requests[1].body.toStdString();

    ASSERT_TRUE(m_sim->setState(kLobby, R"({"clockOffsetSeconds":0})"));
    const CliRun near = RunCli({QStringLiteral("schedule"), kLobby, QStringLiteral("clear")});
    EXPECT_EQ(near.code, 0);
    EXPECT_FALSE(near.err.contains("Warning"));
    // "clear" writes both schedule lists empty.
    EXPECT_EQ(received().last().body.toStdString(), R"({"commandSchedule":[],"contentsSchedule": []})");
}

// A schedule file is read as any outside file: a device, a pipe or an oversized file is refused with a
// sentence before anything is sent, at no more cost than the bound (a pipe would block, /dev/zero never ends).
TEST_F(CliTest, ScheduleFileIsReadOnlyWhenItIsARegularFileWithinTheBound)
{
    const QString pipe = work("files/pipe.json");
    QDir().mkpath(work("files"));
    // Opening a FIFO for reading blocks until a writer appears, so the CLI must check the file's
    // type before it opens it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QFile huge(work("files/huge.json"));
    // resize makes a sparse file of 300 MiB, far over the 32 MiB bound.
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly) && huge.resize(300LL * 1024 * 1024)) << "sparse: no room taken";
    huge.close();
    const struct {
        QString path;
        const char* message;
    } cases[] = {
        {QStringLiteral("/dev/zero"), "/dev/zero: is not a regular file"},
        {pipe, "pipe.json: is not a regular file"},
        {huge.fileName(), "huge.json: is larger than 32 MiB"},
    };
    received();
    for (const auto& c : cases) {
        const QStringList arguments = {QStringLiteral("schedule"), kLobby, QStringLiteral("set"), c.path};
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.code, 3) << Shown(arguments, run);
        EXPECT_TRUE(run.err.contains(c.message)) << Shown(arguments, run);
    }
    // Every refusal came before any request to the display.
    EXPECT_TRUE(receivedLines().isEmpty());
}

// A broadcast address is no display's: refused as the dialog refuses it.
TEST_F(CliTest, AddressBookRefusesBroadcasts)
{
    // The subnet's broadcast address, its network address and the all-ones broadcast.
    for (const char* address : {"192.168.77.255", "192.168.77.0", "255.255.255.255"}) {
        const QStringList arguments
            = {QStringLiteral("discover"), QStringLiteral("--address"), QString::fromUtf8(address)};
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.code, 2) << Shown(arguments, run);
        EXPECT_TRUE(run.err.contains("not the address of a single display")) << Shown(arguments, run);
    }
    // Nothing reached the address book, not even an empty file.
    EXPECT_TRUE(LoadDisplayAddresses().empty());
    EXPECT_FALSE(QFileInfo::exists(DisplayAddressBookPath()));
}

// Eight processes adding to the address book at once, then eight storing a program each: every address and
// every program is kept.
TEST_F(CliTest, StoresKeepWhatManyProcessesWriteAtOnce)
{
    std::vector<QStringList> commands;
    std::set<std::string> added;
    for (int i = 1; i <= 8; ++i) {
        const QString address = QStringLiteral("10.9.0.%1").arg(i);
        added.insert(address.toStdString());
        commands.push_back({QStringLiteral("discover"), QStringLiteral("--address"), address});
    }
    // All eight processes run at once, so their writes to the one address book overlap.
    std::vector<CliRun> runs = RunClisAtOnce(commands);
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].code, 0) << Shown(commands[i], runs[i]);
    const std::vector<std::string> kept = LoadDisplayAddresses();
    // Compared as sets: the order of the entries is not checked, only that each of the eight is
    // kept.
    EXPECT_EQ(std::set<std::string>(kept.begin(), kept.end()), added);

    commands.clear();
    std::set<std::string> names;
    // One photo file serves every program; only the names differ.
    const QString photo = file(QStringLiteral("photo.jpg"), "picture bytes");
    for (int i = 1; i <= 8; ++i) {
        const QString name = QStringLiteral("Promo %1").arg(i);
        names.insert(name.toStdString());
        commands.push_back({QStringLiteral("program"), QStringLiteral("create"), name, QStringLiteral("--size"),
            QStringLiteral("288x972"), photo});
    }
    runs = RunClisAtOnce(commands);
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].code, 0) << Shown(commands[i], runs[i]);
    std::set<std::string> stored;
    for (const ProgramRecord& record : LoadPrograms())
        stored.insert(record.name);
    // Exactly the eight names: none lost and none extra.
    EXPECT_EQ(stored, names);
}

// "schedule get" then "schedule set": a display's week (tests/fixtures/weekly-schedule.json: a Monday and
// Friday window, a one-off entry, one entry only the display's layout describes) goes back byte for byte
// as the application writes it, and the display holds what it held.
TEST_F(CliTest, AScheduleReadAndSetAgainIsTheSame)
{
    // The fixture nests the entries under data.contentsSchedule; there are three.
    const QJsonArray week
        = QJsonDocument::fromJson(Fixture("weekly-schedule.json")).object().value(u"data").toObject().value(
            u"contentsSchedule").toArray();
    ASSERT_EQ(week.size(), 3);
    QJsonObject schedule;
    schedule[u"contentsSchedule"] = week;
    QJsonObject state;
    state[u"schedule"] = schedule;
    // The display starts out holding the fixture's three entries.
    ASSERT_TRUE(m_sim->setState(kLobby, QJsonDocument(state).toJson()));

    const CliRun get = RunCli({QStringLiteral("schedule"), kLobby, QStringLiteral("get")});
    ASSERT_EQ(get.code, 0) << get.err.toStdString();
    const QList<QByteArray> lines = Lines(get.out);
    ASSERT_EQ(lines.size(), 3) << get.out.toStdString();
    EXPECT_EQ(JsonOf(lines[0]),
        JsonOf(R"({"days":["Mon","Fri"],"end":"2024-05-06 10:00:00","program":"Opening Hours",)"
               R"("start":"2024-05-06 08:00:00","until":"2024-06-28 10:00:00"})"));
    // The third entry is printed with the raw entry under "entry", and that raw entry must equal
    // the fixture's.
    EXPECT_EQ(JsonOf(lines[2]).value(u"entry").toObject(), week.at(2).toObject());

    // The printed lines are joined back into one JSON array, the form "schedule set" reads.
    const QString path = file(QStringLiteral("week.json"), '[' + lines.join(',') + ']');
    received();
    const CliRun set = RunCli({QStringLiteral("schedule"), kLobby, QStringLiteral("set"), path});
    ASSERT_EQ(set.code, 0) << set.err.toStdString();
    const QList<SimRequest> requests = received();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(Line(requests[1]), QStringLiteral("PUT /api/lanschedule"));
    // The written body must match the fixture byte for byte.
    EXPECT_EQ(requests[1].body, Fixture("weekly-schedule-written.txt"));
    // The display's stored entries are the ones it started with.
    EXPECT_EQ(m_sim->display(kLobby).value(u"schedule").toObject().value(u"contentsSchedule").toArray(), week);
}

// "add", "overlaps" and "remove" on a display's week (tests/fixtures/weekly-schedule.json): each reads the
// display's schedule first and writes it back with only its own change, the entries it cannot describe
// exactly as they came.
TEST_F(CliTest, ScheduleEntriesAreAddedAndRemovedOnWhatTheDisplayHolds)
{
    QJsonObject schedule;
    schedule[u"contentsSchedule"] = QJsonDocument::fromJson(Fixture("weekly-schedule.json"))
                                        .object()
                                        .value(u"data")
                                        .toObject()
                                        .value(u"contentsSchedule");
    QJsonObject state;
    state[u"schedule"] = schedule;
    ASSERT_TRUE(m_sim->setState(kLobby, QJsonDocument(state).toJson()));
    // The application's text for the three fixture entries. The added entry is expected right
    // after it, followed by the closing "]}".
    QByteArray week = Fixture("weekly-schedule-written.txt");
    week.chop(2); // "]}"
    received();

    // "--to=10:30" uses the joined option form and "mon-fri" a lowercase range of days.
    const QStringList add = {QStringLiteral("schedule"), kLobby, QStringLiteral("add"), QStringLiteral("--program"),
        QStringLiteral("Spring"), QStringLiteral("--from"), QStringLiteral("07:00"), QStringLiteral("--to=10:30"),
        QStringLiteral("--days"), QStringLiteral("mon-fri"), QStringLiteral("--start"), QStringLiteral("2024-05-06"),
        QStringLiteral("--until"), QStringLiteral("2024-06-28")};
    const CliRun added = RunCli(add);
    ASSERT_EQ(added.code, 0) << Shown(add, added);
    EXPECT_TRUE(added.err.contains(
        QStringLiteral("Warning: the new entry overlaps 'Opening Hours' on Monday 08:00\u201310:00 (entry 1).\n"
                       "Where entries overlap, the display decides which one plays.\n")
            .toUtf8()))
        << Shown(add, added);
    EXPECT_TRUE(added.err.contains("Program Scheduled Successfully!"));
    const QList<SimRequest> requests = received();
    // Four requests: the schedule read, the program list, one request in between that is not
    // checked here, and the write.
    ASSERT_EQ(requests.size(), 4);
    EXPECT_EQ(Line(requests[0]), QStringLiteral("GET /api/lanschedule.json"));
    EXPECT_EQ(Line(requests[1]), QStringLiteral("GET /lumaslab_api/api/get-program-list"));
    EXPECT_EQ(Line(requests[3]), QStringLiteral("PUT /api/lanschedule"));
    // Mon to Fri set the first five places of the weekday array.
    EXPECT_EQ(requests[3].body.toStdString(),
        QByteArray(week
            + R"(, {"if_limit_date": true, "if_limit_time": true, "if_limit_weekday": true,"type_priority": 100,)"
              R"("priority":3,"operation": {"id":3,"name": "Spring","source": "lan","vsn": "Spring.vsn"},)"
              R"("limit_weekday": [true,true,true,true,true,false,false],"limit_time": {"start_time": "07:00:00", )"
              R"("end_time": "10:30:00"},"limit_date": {"start": "2024-05-06", "start_time": "07:00:00", )"
              R"("end": "2024-06-28", "end_time": "10:30:00"}}]})")
            .toStdString());

    const CliRun overlaps = RunCli({QStringLiteral("schedule"), kLobby, QStringLiteral("overlaps")});
    ASSERT_EQ(overlaps.code, 0) << overlaps.err.toStdString();
    // One clash: fixture entry 1 against the added entry 4. Entries are numbered from 1.
    const QList<QByteArray> clashes = Lines(overlaps.out);
    ASSERT_EQ(clashes.size(), 1) << overlaps.out.toStdString();
    EXPECT_EQ(JsonOf(clashes[0]),
        JsonOf(QStringLiteral(R"({"entry":1,"from":"2024-05-06 08:00:00","other":4,"otherProgram":"Spring",)"
                              R"("program":"Opening Hours","text":"overlaps 'Spring' on Monday 08:00–10:00",)"
                              R"("to":"2024-05-06 10:00:00"})")
                   .toUtf8()));
    EXPECT_TRUE(overlaps.err.contains("1 pairs of entries overlap. Where entries overlap, the display decides"));

    received();
    // Entry 4 is the one just added; removing it must restore the fixture's bytes.
    const CliRun removed = RunCli({QStringLiteral("schedule"), kLobby, QStringLiteral("remove"), QStringLiteral("4")});
    ASSERT_EQ(removed.code, 0) << removed.err.toStdString();
    const QList<SimRequest> again = received();
    // Three requests; the body of the last must equal the fixture's text again.
    ASSERT_EQ(again.size(), 3);
    EXPECT_EQ(Line(again[0]), QStringLiteral("GET /api/lanschedule.json"));
    EXPECT_EQ(again[2].body, Fixture("weekly-schedule-written.txt"));

    const CliRun none = RunCli({QStringLiteral("schedule"), kLobby, QStringLiteral("overlaps")});
    EXPECT_EQ(none.code, 0);
    EXPECT_EQ(none.out, QByteArray());
    EXPECT_TRUE(none.err.contains("No entries overlap."));
}

// An entry that cannot be made, a program the display does not hold, an entry that is not there, or a
// display whose schedule cannot be read: a sentence, and nothing is written.
TEST_F(CliTest, ScheduleChangesThatCannotBeMadeWriteNothing)
{
    // Builds "schedule ADDRESS add" followed by the given options.
    const auto add = [](const QString& address, std::initializer_list<const char*> options) {
        QStringList arguments = {QStringLiteral("schedule"), address, QStringLiteral("add")};
        for (const char* option : options)
            arguments << QString::fromUtf8(option);
        return arguments;
    };
    // The two reads made by a case that checks the program against the display's list.
    const QStringList kRead
        = {QStringLiteral("GET /api/lanschedule.json"), QStringLiteral("GET /lumaslab_api/api/get-program-list")};
    const struct {
        QStringList arguments;
        int code;
        const char* message;
        QStringList requests;
    } cases[] = {
        {add(kLobby, {"--program", "Spring", "--from", "10:00", "--to", "09:00"}), 2,
            "The entry would end before it starts: --to 09:00 is not later than --from 10:00.", {}},
        {add(kLobby, {"--program", "Spring", "--from", "22:00", "--to", "02:00", "--days", "Fri"}), 2,
            "would run past midnight. Add it as two entries", {}},
        {add(kLobby, {"--program", "Spring", "--from", "07:00", "--to", "09:00", "--days", "Mon-Fry"}), 2,
            "--days: \"Mon-Fry\" is not a day or a range of days such as Mon-Fri", {}},
        {add(kLobby, {"--program", "Spring", "--from", "07:00", "--to", "09:00", "--days", ","}), 2,
            "--days names no day.", {}},
        {add(kLobby,
             {"--program", "Spring", "--from", "07:00", "--to", "09:00", "--days", "Mon", "--start", "2024-05-06",
                 "--until", "2024-05-01"}),
            2, "--until 2024-05-01 is before the start, 2024-05-06.", {}},
        {add(kLobby, {"--program", "Spring", "--from", "07:00", "--to", "09:00", "--until", "2024-05-01"}), 2,
            "--until ends a repetition", {}},
        {add(kLobby, {"--program", "Spring", "--from", "7 am", "--to", "09:00"}), 2,
            "--from needs a time of day HH:MM, not \"7 am\"", {}},
        {add(kLobby, {"--program", "Spring", "--from", "07:00"}), 2, "needs --program, --from and --to", {}},
        {add(kLobby, {"--program", "Autumn", "--from", "07:00", "--to", "09:00"}), 2,
            "No program \"Autumn\" is held by the display", kRead},
        {add(kLobby, {"--program", "Default", "--from", "07:00", "--to", "09:00"}), 2, "not reserved", kRead},
        {{QStringLiteral("schedule"), kLobby, QStringLiteral("remove"), QStringLiteral("1")}, 2,
            "The schedule holds 0 entries, so there is no entry 1; nothing was written.",
            {QStringLiteral("GET /api/lanschedule.json")}},
        {{QStringLiteral("schedule"), kLobby, QStringLiteral("remove"), QStringLiteral("0")}, 2,
            "N must be a whole number from 1", {}},
        {add(kNobody, {"--program", "Spring", "--from", "07:00", "--to", "09:00"}), 1, "did not answer", {}},
        {{QStringLiteral("schedule"), kNobody, QStringLiteral("remove"), QStringLiteral("1")}, 1, "did not answer", {}},
    };
    // Drops earlier traffic, so each case sees only its own requests.
    received();
    for (const auto& c : cases) {
        const CliRun run = RunCli(c.arguments);
        EXPECT_EQ(run.code, c.code) << Shown(c.arguments, run);
        EXPECT_TRUE(run.err.contains(c.message)) << Shown(c.arguments, run);
        QStringList lobby;
        for (const SimRequest& request : received()) {
            // Only Lobby's requests are compared. The kNobody cases are expected to leave Lobby's
            // list empty.
            if (request.display == kLobby)
                lobby << Line(request);
        }
        // Argument errors send nothing. Program checks make only the two reads, and "remove 1"
        // makes only the schedule read; none of them writes.
        EXPECT_EQ(lobby, c.requests) << Shown(c.arguments, run);
    }
}

// A schedule longer than any reply is read is never written: it could not be read back.
TEST_F(CliTest, AScheduleLongerThanCanBeReadIsNotWritten)
{
    QByteArray entries;
    // 2001 entries, one past the 2000 the message names. The first has no comma before it.
    for (int i = 0; i < 2001; ++i)
        entries += QByteArray(i == 0 ? "" : ",") + R"({"start":"2024-02-18 07:30:00","end":"2024-02-18 09:30:00",)"
            + R"("program":"Spring"})";
    const QString path = file(QStringLiteral("long.json"), '[' + entries + ']');
    received();
    const CliRun run = RunCli({QStringLiteral("schedule"), kLobby, QStringLiteral("set"), path});
    // The length is refused on this computer with 3, and nothing is sent.
    EXPECT_EQ(run.code, 3) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("can hold at most 2000 entries")) << run.err.toStdString();
    EXPECT_TRUE(receivedLines().isEmpty());
}

} // namespace
