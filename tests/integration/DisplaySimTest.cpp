/*
 * Runs a simulated fleet of displays in a network namespace and checks, over real sockets, what
 * each one answers. The fixture first builds a veth pair that gives the test side addresses on
 * three subnets and the display side every display address, then starts DisplaySimulator on those
 * addresses with a fleet description. Each test talks to the displays by UDP discovery datagrams,
 * HTTP exchanges or raw bytes, and switches faults while the simulator runs. It then reads back
 * the simulator's request log and per-display state to see what arrived and what changed.
 */
#include "DisplaySimulator.h"
#include "TestEnv.h"
#include "VethPair.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkDatagram>
#include <QTcpSocket>
#include <QUdpSocket>

#include <vector>

namespace {

// The address of the first display in the fleet, which has two programs with "Default" playing;
// most tests talk to it.
const QString kLobby = QStringLiteral("192.168.77.10");

QByteArray Get(const QString& address, const QByteArray& path)
{
    // Status and headers are dropped, so checks that must tell an error status from an empty body
    // call RawHttpExchange directly.
    return RawHttpExchange(address, 80, "GET", path).body;
}

QJsonObject JsonOf(const QByteArray& text)
{
    // Text that is not a JSON object gives an empty QJsonObject, so a broken reply shows up as
    // missing values in the comparisons rather than as a crash.
    return QJsonDocument::fromJson(text).object();
}

// Sends the bytes as they stand and gives everything that comes back until the server closes.
QByteArray ExchangeBytes(const QString& address, const QByteArray& bytes)
{
    QTcpSocket socket;
    socket.connectToHost(address, 80);
    // Without a connection within 3 s the answer is empty, and the caller's comparison then fails
    // on it.
    if (!socket.waitForConnected(3000))
        return {};
    socket.write(bytes);
    QByteArray answer;
    const QDeadlineTimer deadline(5000);
    // Reads in 50 ms slices until the server closes the connection or 5 s pass, so a server that
    // never closes costs the full 5 s; the final readAll picks up bytes that arrived after the
    // last slice.
    while (!deadline.hasExpired() && socket.state() == QAbstractSocket::ConnectedState) {
        socket.waitForReadyRead(50);
        answer += socket.readAll();
    }
    return answer + socket.readAll();
}

// Discovery requests go out through a socket on the test side of the network.
class Discoverer final {
public:
    // Port 0 lets the system pick a free port; the displays answer to whatever port the request
    // came from.
    Discoverer() { m_socket.bind(QHostAddress::AnyIPv4, 0); }

    // Sends the request to one address and gathers the answers: sender address → payload.
    QList<QPair<QString, QByteArray>> ask(
        const QString& address, const QByteArray& payload = R"({"mType":71,"netType":1})")
    {
        // The default payload is the discovery request; the test below shows that any other
        // payload draws no answer.
        m_socket.writeDatagram(payload, QHostAddress(address), 9041);
        QList<QPair<QString, QByteArray>> answers;
        // Gathers until 400 ms pass with nothing new, so every call takes at least 400 ms and
        // yields an empty list when nobody answers; answers keep their arrival order, which the
        // tests compare as is.
        while (m_socket.waitForReadyRead(400)) {
            while (m_socket.hasPendingDatagrams()) {
                const QNetworkDatagram datagram = m_socket.receiveDatagram();
                // Answers must come from the discovery port itself, not from an ephemeral one.
                EXPECT_EQ(datagram.senderPort(), 9041);
                answers.append({datagram.senderAddress().toString(), datagram.data()});
            }
        }
        return answers;
    }

private:
    // One socket per Discoverer, so every ask in a test goes out from the same local port.
    QUdpSocket m_socket;
};

class DisplaySimTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Checked before any interface is created, so a run without namespace support never
        // reaches the veth setup.
        LUMASLAB_REQUIRE_NETNS();
        // Two office networks, and the fixed addresses of a display on USB and of a display's hotspot.
        m_veth = std::make_unique<VethPair>(QStringLiteral("lmh0"),
            QStringList{QStringLiteral("192.168.77.1/24"), QStringLiteral("192.168.78.1/24"),
                QStringLiteral("192.168.42.1/24")},
            QStringLiteral("lmd0"),
            QStringList{QStringLiteral("192.168.77.10/24"), QStringLiteral("192.168.77.11/24"),
                QStringLiteral("192.168.77.12/24"), QStringLiteral("192.168.78.10/24"),
                QStringLiteral("192.168.42.129/24"), QStringLiteral("192.168.43.1/24")});
        // The veth pair must exist before the simulator starts, because displays can only be
        // placed on addresses of this namespace, as the addDisplay refusal in a later test shows.
        ASSERT_TRUE(m_veth->ok()) << m_veth->error().toStdString();
        // Quiet never answers discovery, Old answers with its udpSerial and no sn, and Roaming is
        // later switched to answer from the hotspot address, which has no display of its own.
        m_sim = std::make_unique<DisplaySimulator>(R"({"displays":[
            {"ip":"192.168.77.10","sn":"LX10AAAA0001","name":"Lobby",
             "programs":[{"name":"Default","isReserved":true},{"name":"Menu","storageType":"usb"}],"playing":"Default"},
            {"ip":"192.168.77.11","sn":"LX10AAAA0002","name":"Quiet","faults":{"silent":true}},
            {"ip":"192.168.77.12","sn":"LX10AAAA0003","name":"Roaming"},
            {"ip":"192.168.78.10","sn":"LX10BBBB0001","name":"Upstairs"},
            {"ip":"192.168.42.129","udpSerial":"GLPD190607FF","name":"Old","faults":{"legacy":true}}]})");
        ASSERT_TRUE(m_sim->ok()) << m_sim->error().toStdString();
    }

    // Declared before m_sim, so m_sim is destroyed first and the simulator stops before its
    // addresses are removed.
    std::unique_ptr<VethPair> m_veth;
    std::unique_ptr<DisplaySimulator> m_sim;
};

TEST_F(DisplaySimTest, DiscoveryIsAnsweredOnlyByTheDisplaysOfTheNetworkAsked)
{
    Discoverer discoverer;
    using Answers = QList<QPair<QString, QByteArray>>;
    // A subnet broadcast is answered only by displays on that subnet, minus the silent one, and
    // Lobby's answer arrives before Roaming's.
    EXPECT_EQ(discoverer.ask(QStringLiteral("192.168.77.255")),
        Answers({{kLobby, R"({"serial":"LX10AAAA0001","terminateName":"Lobby"})"},
            {QStringLiteral("192.168.77.12"), R"({"serial":"LX10AAAA0003","terminateName":"Roaming"})"}}));
    EXPECT_EQ(discoverer.ask(QStringLiteral("192.168.78.255")),
        Answers({{QStringLiteral("192.168.78.10"), R"({"serial":"LX10BBBB0001","terminateName":"Upstairs"})"}}));
    EXPECT_EQ(discoverer.ask(QStringLiteral("192.168.42.255")),
        Answers({{QStringLiteral("192.168.42.129"), R"({"serial":"GLPD190607FF","terminateName":"Old"})"}}));
    // The silent fault also holds for a datagram sent straight to the display's own address.
    EXPECT_EQ(discoverer.ask(QStringLiteral("192.168.77.11")), Answers()) << "silent even when asked directly";
    EXPECT_EQ(discoverer.ask(QStringLiteral("192.168.77.255"), "hello"), Answers()) << "not a discovery request";

    // Switched at run time: answer from the hotspot address, whose pages then are the display's own.
    ASSERT_TRUE(m_sim->setFaults(QStringLiteral("192.168.77.12"), R"({"answerFrom":"192.168.43.1"})"));
    ASSERT_TRUE(m_sim->setFaults(QStringLiteral("192.168.77.11"), "{}"));
    const Answers answers = discoverer.ask(QStringLiteral("192.168.77.255"));
    // Three answers now: Lobby, Quiet and Roaming; Roaming's is expected third, and it comes from
    // the hotspot address.
    ASSERT_EQ(answers.size(), 3);
    EXPECT_EQ(answers[2].first, QStringLiteral("192.168.43.1"));
    EXPECT_EQ(answers[2].second, R"({"serial":"LX10AAAA0003","terminateName":"Roaming"})");
    // The hotspot address serves Roaming's own pages, so its device info carries Roaming's serial.
    EXPECT_EQ(JsonOf(Get(QStringLiteral("192.168.43.1"), "/lumaslab_api/api/get-device-info")).value(u"sn"),
        QStringLiteral("LX10AAAA0003"));

    // udpAnswer replaces the whole discovery reply text, whatever the display's serial and name.
    ASSERT_TRUE(m_sim->setFaults(kLobby, R"({"udpAnswer":"{\"serial\":\"AB\"}"})"));
    EXPECT_EQ(discoverer.ask(kLobby), Answers({{kLobby, R"({"serial":"AB"})"}}));

    // Every datagram is logged with method "UDP", with the destination address as its path and the
    // displays that answered in answeredBy.
    QList<SimRequest> datagrams;
    for (const SimRequest& request : m_sim->requests()) {
        if (request.method == u"UDP")
            datagrams << request;
    }
    // 7 = the five asks made before the faults were switched, plus the two after; the silent and
    // non-discovery asks are logged even though nobody answered them.
    ASSERT_EQ(datagrams.size(), 7);
    EXPECT_EQ(datagrams[0].path, QStringLiteral("192.168.77.255"));
    EXPECT_EQ(datagrams[0].body, R"({"mType":71,"netType":1})");
    EXPECT_EQ(datagrams[0].answeredBy, QStringList({kLobby, QStringLiteral("192.168.77.12")}));
}

TEST_F(DisplaySimTest, WritesAreSeenByTheNextRead)
{
    // One write followed by the read that must show it; expectedRead is compared byte for byte.
    struct Case {
        QByteArray method;
        QByteArray path;
        QByteArray body;
        QByteArray readPath;
        QByteArray expectedRead;
    };
    // Reads come back compact, with keys in alphabetical order and a closing newline, whatever the
    // spacing and key order of the write. The colour temperature case also reports brightness 30,
    // set in the case before it through the other path family, so both families share state and
    // the order of the cases matters.
    const std::vector<Case> cases = {
        {"PUT", "/api/terminal", R"({"name": "Front","leddescription" : ""})", "/api/terminal.json",
            "{\"leddescription\":\"\",\"name\":\"Front\"}\n"},
        {"POST", "/lumaslab_api/api/set-brightness", R"({"percent":30})", "/lumaslab_api/api/get-brightness",
            "{\"percent\":30}\n"},
        {"PUT", "/api/colortemp", R"({"colortemp":5000})", "/api/brightnessandcolortemp.json",
            "{\"brightness\":30,\"colortemperature\":5000}\n"},
        {"PUT", "/api/inputmode", R"({"inputmode":"hdmi"})", "/api/inputmode.json", "{\"inputmode\":\"hdmi\"}\n"},
        {"POST", "/lumaslab_api/api/set-offset", R"({"x": 12, "y": 34})", "/lumaslab_api/api/get-offset",
            "{\"x\":12,\"y\":34}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const RawHttpReply write = RawHttpExchange(kLobby, 80, c.method, c.path, c.body);
        EXPECT_EQ(write.status, 200);
        // Every accepted write answers with an empty JSON object followed by a newline.
        EXPECT_EQ(write.body, "{}\n");
        EXPECT_EQ(Get(kLobby, c.readPath), c.expectedRead);
    }

    const RawHttpReply clock = RawHttpExchange(kLobby, 80, "PUT", "/api/rtc",
        R"({"isautotime":1,"isautotimezone":0,"time":"2024-03-01 08:05:09","timezone":0})");
    EXPECT_EQ(clock.body, "{}\n");
    const QJsonObject rtc = JsonOf(Get(kLobby, "/api/rtc.json"));
    // Only the prefix is compared, because the clock keeps running once it is set; the prefix
    // allows the minutes to advance by a few.
    EXPECT_TRUE(rtc.value(u"time").toString().startsWith(u"2024-03-01 08:0"))
        << rtc.value(u"time").toString().toStdString();
    EXPECT_EQ(rtc.value(u"isautotime").toInt(), 1);
    // A time zone written as the number 0 reads back as the string "0".
    EXPECT_EQ(rtc.value(u"timezone").toString(), QStringLiteral("0"));

    // Each path lives in one family only, and a refused write changes nothing.
    EXPECT_EQ(RawHttpExchange(kLobby, 80, "GET", "/api/get-brightness").status, 404);
    EXPECT_EQ(RawHttpExchange(kLobby, 80, "GET", "/lumaslab_api/api/terminal.json").status, 404);
    // GET on a write path is 405, and an input mode in capitals is 400; the read that follows
    // still shows the value written before it.
    EXPECT_EQ(RawHttpExchange(kLobby, 80, "GET", "/api/terminal").status, 405);
    EXPECT_EQ(RawHttpExchange(kLobby, 80, "PUT", "/api/inputmode", R"({"inputmode":"HDMI"})").status, 400);
    EXPECT_EQ(Get(kLobby, "/api/inputmode.json"), "{\"inputmode\":\"hdmi\"}\n");
}

TEST_F(DisplaySimTest, ProgramFilesJoinTheProgramListAndResetForgetsThem)
{
    const QByteArray definition = R"({"name":"Spring Sale 2.0","items":[]})";
    // The file name in the path is URL-decoded, and the program takes its name from that file name
    // without ".vsn", not from the name inside the definition.
    EXPECT_EQ(RawHttpExchange(kLobby, 80, "POST", "/api/program/Spring%20Sale%2020.vsn", definition).body, "{}\n");
    EXPECT_EQ(RawHttpExchange(kLobby, 80, "POST", "/lumaslab_api/api/set-program", R"({"name":"Spring Sale 20"})").body,
        "{}\n");
    const QJsonArray list = JsonOf(Get(kLobby, "/lumaslab_api/api/get-program-list")).value(u"data").toArray();
    // 3 = the two fleet programs plus the added one, which is listed last.
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].toObject().value(u"isReserved"), true);
    EXPECT_EQ(list[1].toObject().value(u"storageType"), QStringLiteral("usb"));
    const QJsonObject added = list[2].toObject();
    EXPECT_EQ(added.value(u"name"), QStringLiteral("Spring Sale 20"));
    EXPECT_EQ(added.value(u"filename"), QStringLiteral("Spring Sale 20.vsn"));
    // The size is the byte count of the uploaded definition.
    EXPECT_EQ(added.value(u"size").toInt(), definition.size());
    // set-program moves isPlaying from the fleet's "Default" to the added program.
    EXPECT_EQ(added.value(u"isPlaying"), true);
    EXPECT_EQ(list[0].toObject().value(u"isPlaying"), false);
    // Uploaded files are kept in the display state under the program name, with their text.
    EXPECT_EQ(
        m_sim->display(kLobby).value(u"programFiles").toObject().value(u"Spring Sale 20").toObject().value(u"text"),
        QString::fromUtf8(definition));

    // The reserved program cannot be deleted: 403.
    EXPECT_EQ(
        RawHttpExchange(kLobby, 80, "POST", "/lumaslab_api/api/delete-program", R"({"name":"Default"})").status, 403);
    EXPECT_EQ(
        RawHttpExchange(kLobby, 80, "POST", "/lumaslab_api/api/set-test-color-program", R"({"color":"red"})").body,
        "{}\n");
    EXPECT_EQ(m_sim->display(kLobby).value(u"showing"), QStringLiteral("test-color:red"));

    const QByteArray wifi
        = R"({"types":[{"SSID":"Office","channel":0,"enabled":1,"ips":{},"isstatic":0,"pass":"pw","type":"wifi"}]})";
    EXPECT_EQ(RawHttpExchange(kLobby, 80, "POST", "/api/network", wifi).body, "{}\n");
    // After the Wi-Fi write the interface status reports the link up, the written SSID as the
    // current access point, and the display's own address.
    const QJsonObject status = JsonOf(Get(kLobby, "/api/ifstatus.json")).value(u"types").toArray().at(0).toObject();
    EXPECT_EQ(status.value(u"operstate"), QStringLiteral("up"));
    EXPECT_EQ(status.value(u"currentap"), QStringLiteral("Office"));
    EXPECT_EQ(status.value(u"ips").toObject().value(u"ip"), kLobby);

    // The reset clears the uploaded programs back to the fleet's two, empties programFiles and
    // counts one reset; because of keep-network-setting, the network settings read back as
    // written.
    EXPECT_EQ(RawHttpExchange(kLobby, 80, "POST", "/lumaslab_api/api/reset", R"({"keep-network-setting": true})").body,
        "{}\n");
    const QJsonObject state = m_sim->display(kLobby);
    EXPECT_EQ(state.value(u"programs").toArray().size(), 2);
    EXPECT_TRUE(state.value(u"programFiles").toObject().isEmpty());
    EXPECT_EQ(state.value(u"resets").toInt(), 1);
    EXPECT_EQ(JsonOf(Get(kLobby, "/api/network.json")), JsonOf(wifi)) << "kept, as the reset asked";
}

TEST_F(DisplaySimTest, ScheduleIsStoredAndAcknowledgedWithCode200)
{
    // The schedule body mixes spacing, tabs and a newline; the read-back compares parsed JSON, so
    // only the content has to survive.
    const QByteArray schedule = "{\"commandSchedule\":[],\"contentsSchedule\": [{\"if_limit_date\": true, "
                                "\"priority\":0,\"operation\": {\"id\":0,\"name\": \"P\",\"source\": \"lan\",\"vsn\": "
                                "\"P.vsn\"}, \"limit_weekday\": [true, true, true, true, true, true, true],\n\t\t\t\t  "
                                "\"limit_date\": {\"start\": \"2024-02-18\", \"start_time\": \"07:30:00\", \"end\": "
                                "\"2024-02-18\", \"end_time\": \"09:30:00\"}}]}";
    // Schedule writes acknowledge with a code of 200 rather than the empty object that the other
    // writes return.
    EXPECT_EQ(RawHttpExchange(kLobby, 80, "PUT", "/api/lanschedule", schedule).body, "{\"code\":200}\n");
    const QJsonObject data = JsonOf(Get(kLobby, "/api/lanschedule.json")).value(u"data").toObject();
    EXPECT_EQ(data.value(u"contentsSchedule").toArray(), JsonOf(schedule).value(u"contentsSchedule").toArray());
    // A program name with an unescaped quote makes a body no display can read.
    const RawHttpReply refused = RawHttpExchange(kLobby, 80, "PUT", "/api/lanschedule",
        R"({"commandSchedule":[],"contentsSchedule": [{"operation": {"name": "A"B"}}]})");
    // If the reply is not JSON, JsonOf gives an empty object and code reads as 0, so the check
    // holds whether the refusal comes as JSON or not.
    EXPECT_NE(JsonOf(refused.body).value(u"code").toInt(), 200);
}

TEST_F(DisplaySimTest, FaultsSwitchWhileRunning)
{
    struct Case {
        const char* faults;
        QByteArray path;
        int expectedStatus; // 0: no HTTP answer at all
        QByteArray expectedBody; // checked when not empty
    };
    // Each case replaces the previous case's faults. "malformed" cuts the body short, "reply"
    // substitutes the body, "legacy" hides the lumaslab pages and device_info.html but keeps
    // /api/info.json, and "oldInfo" serves device_info.html instead of get-device-info. "reset"
    // drops the connection without an answer, "paths" and "methods" limit "status" to matching
    // requests, and "{}" restores normal answers.
    const std::vector<Case> cases = {
        {R"({"status":500})", "/api/terminal.json", 500, {}},
        {R"({"malformed":true})", "/api/terminal.json", 200, R"({"sn": "LX10", "name": "Lob)"},
        {R"({"reply":"{\"code\":\"200\"}"})", "/api/terminal.json", 200, R"({"code":"200"})"},
        {R"({"noPages":true})", "/api/info.json", 404, {}},
        {R"({"legacy":true})", "/lumaslab_api/api/get-device-info", 404, {}},
        {R"({"legacy":true})", "/device_info.html", 404, {}},
        {R"({"legacy":true})", "/api/info.json", 200,
            "{\"info\":{\"model\":\"LX-A1\",\"name\":\"Lobby\",\"serialno\":\"LX10AAAA0001\"}}\n"},
        {R"({"oldInfo":true})", "/lumaslab_api/api/get-device-info", 404, {}},
        {R"({"oldInfo":true})", "/device_info.html", 200, {}},
        {R"({"reset":true})", "/api/terminal.json", 0, {}},
        {R"({"status":404,"paths":["/lumaslab_api/api/get-brightness"]})", "/api/terminal.json", 200, {}},
        {R"({"status":404,"paths":["/lumaslab_api/api/get-brightness"]})", "/lumaslab_api/api/get-brightness", 404, {}},
        {R"({"status":404,"methods":["PUT"]})", "/api/terminal.json", 200, {}},
        {R"({"status":404,"methods":["GET"]})", "/api/terminal.json", 404, {}},
        {"{}", "/api/terminal.json", 200, "{\"leddescription\":\"\",\"name\":\"Lobby\"}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.faults) + " " + c.path.toStdString());
        ASSERT_TRUE(m_sim->setFaults(kLobby, c.faults));
        // The last argument bounds the wait in milliseconds, as the noAnswer check below shows.
        const RawHttpReply reply = RawHttpExchange(kLobby, 80, "GET", c.path, {}, 3000);
        EXPECT_EQ(reply.status, c.expectedStatus);
        if (!c.expectedBody.isEmpty()) {
            EXPECT_EQ(reply.body, c.expectedBody);
        }
    }

    ASSERT_TRUE(m_sim->setFaults(kLobby, R"({"delayMs":600})"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(RawHttpExchange(kLobby, 80, "GET", "/api/terminal.json").status, 200);
    // The delay is applied before the answer, so the round trip cannot be shorter than it.
    EXPECT_GE(timer.elapsed(), 600);

    ASSERT_TRUE(m_sim->setFaults(kLobby, R"({"noAnswer":true})"));
    timer.restart();
    // noAnswer keeps the connection open without replying, so the exchange waits out its whole 800
    // ms and reports status 0.
    EXPECT_EQ(RawHttpExchange(kLobby, 80, "GET", "/api/terminal.json", {}, 800).status, 0);
    EXPECT_GE(timer.elapsed(), 800) << "held open, not closed";

    // A bandwidth cap: 256 KiB at 512 KiB/s cannot arrive in less than half a second.
    ASSERT_TRUE(m_sim->setFaults(kLobby, R"({"rateKBps":512})"));
    // The pad is 256 × 1024 = 262144 bytes, which at 512 KiB/s takes at least 0.5 s; the check
    // against 400 ms stays below that floor.
    const QByteArray program = R"({"name":"Big","pad":")" + QByteArray(256 * 1024, 'x') + R"("})";
    timer.restart();
    EXPECT_EQ(RawHttpExchange(kLobby, 80, "POST", "/api/program/Big.vsn", program).body, "{}\n");
    EXPECT_GE(timer.elapsed(), 400);
    // The cap stays in the display's state after the upload.
    EXPECT_EQ(m_sim->display(kLobby).value(u"faults").toObject().value(u"rateKBps").toInt(), 512);

    // setFaults returns false for a negative cap, for an unknown fault name and for an address
    // with no display.
    EXPECT_FALSE(m_sim->setFaults(kLobby, R"({"rateKBps":-1})")) << "a negative cap is refused, not taken as none";
    EXPECT_FALSE(m_sim->setFaults(kLobby, R"({"noSuchFault":true})"));
    EXPECT_FALSE(m_sim->setFaults(QStringLiteral("192.168.77.99"), "{}"));
}

// The head is judged before any body is read: its request line, its header lines, then how the body is framed.
TEST_F(DisplaySimTest, RequestHeadsAreAnsweredByTheirRules)
{
    // Builds the exact refusal the server sends, with a Content-Length that matches the text, so
    // each case can be compared as a whole.
    const auto refusal = [](const char* status, const QByteArray& text) -> QByteArray {
        return "HTTP/1.1 " + QByteArray(status) + "\r\nContent-Type: text/plain\r\nContent-Length: "
            + QByteArray::number(text.size()) + "\r\nConnection: close\r\n\r\n" + text;
    };
    const QByteArray malformed = refusal("400 Bad Request", "malformed request\n");
    const QByteArray badLength = refusal("400 Bad Request", "bad Content-Length\n");
    const QByteArray chunked = refusal("501 Not Implemented", "only bodies with a Content-Length are understood\n");
    struct Case {
        QByteArray request;
        QByteArray expected; // the whole answer, or only its status line (ending in CR LF)
    };
    // In order: a version other than HTTP/1.1 or 1.0, a missing version, an empty target, a header
    // without a colon, and one with an empty name are malformed. A malformed header outranks the
    // chunked framing after it. Lower-case transfer-encoding is recognised and rejected with 501
    // before the bad Content-Length is judged. Negative, trailing-garbage, blank and overflowing
    // lengths are refused. An HTTP/1.0 request with a query and a padded header still gets a 200
    // status line in HTTP/1.1.
    const std::vector<Case> cases = {
        {"GET /api/terminal.json HTTP/2.0\r\n\r\n", malformed},
        {"GET /api/terminal.json\r\n\r\n", malformed},
        {"GET  HTTP/1.1\r\n\r\n", malformed},
        {"GET /api/terminal.json HTTP/1.1\r\nno colon\r\n\r\n", malformed},
        {"GET /api/terminal.json HTTP/1.1\r\n: no name\r\n\r\n", malformed},
        {"GET /api/terminal.json HTTP/1.1\r\nno colon\r\nTransfer-Encoding: chunked\r\n\r\n", malformed},
        {"PUT /api/terminal HTTP/1.1\r\ntransfer-encoding: chunked\r\nContent-Length: x\r\n\r\n", chunked},
        {"PUT /api/terminal HTTP/1.1\r\nContent-Length: -1\r\n\r\n", badLength},
        {"PUT /api/terminal HTTP/1.1\r\nContent-Length: 12x\r\n\r\n", badLength},
        {"PUT /api/terminal HTTP/1.1\r\nContent-Length: \t\r\n\r\n", badLength},
        {"PUT /api/terminal HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", badLength},
        {"GET /api/terminal.json?x=1 HTTP/1.0\r\nX-Padding:  \t both sides \t\r\nContent-Length: 0\r\n\r\n",
            "HTTP/1.1 200 OK\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request.toStdString());
        const QByteArray answer = ExchangeBytes(kLobby, c.request);
        // An expectation ending in CR LF is only a status line, so the answer is checked by
        // prefix.
        if (c.expected.endsWith("\r\n"))
            EXPECT_TRUE(answer.startsWith(c.expected)) << answer.toStdString();
        else
            EXPECT_EQ(answer, c.expected);
    }
}

TEST_F(DisplaySimTest, DisplaysCanBeAddedWhileRunning)
{
    // The address has to be on the namespace's interface before a display can be placed there.
    ASSERT_TRUE(m_veth->addPeerAddress(QStringLiteral("192.168.77.20/24")));
    ASSERT_TRUE(m_sim->addDisplay(R"({"ip":"192.168.77.20","sn":"LX10CCCC0001","model":"LX-C2","width":224})"));
    const QJsonObject info = JsonOf(Get(QStringLiteral("192.168.77.20"), "/lumaslab_api/api/get-device-info"));
    EXPECT_EQ(info.value(u"sn"), QStringLiteral("LX10CCCC0001"));
    EXPECT_EQ(info.value(u"model"), QStringLiteral("LX-C2"));
    EXPECT_EQ(info.value(u"width").toInt(), 224);
    // addDisplay returns false for an address that already has a display and for one that is not
    // on this namespace.
    EXPECT_FALSE(m_sim->addDisplay(R"({"ip":"192.168.77.20"})")) << "one display per address";
    EXPECT_FALSE(m_sim->addDisplay(R"({"ip":"10.9.9.9"})")) << "not an address of this namespace";
}

TEST(DisplaySimCommandLineTest, HelpAndRefusals)
{
    LUMASLAB_REQUIRE_NETNS();
    // Exit codes: 0 for --help, 2 for an unknown option or a control endpoint off loopback, and 1
    // for a display address this host does not have.
    const QString sim = DisplaySimulator::ProgramPath();
    QString output;
    EXPECT_EQ(RunProgram(sim, {QStringLiteral("--help")}, &output), 0);
    EXPECT_TRUE(output.contains(u"--fleet")) << output.toStdString();
    EXPECT_EQ(RunProgram(sim, {QStringLiteral("--bogus"), QStringLiteral("1")}, &output), 2);
    EXPECT_EQ(RunProgram(sim, {QStringLiteral("--display"), QStringLiteral("192.168.200.7")}, &output), 1);
    EXPECT_TRUE(output.contains(u"is not an address of this host")) << output.toStdString();
    EXPECT_EQ(RunProgram(sim,
                  {QStringLiteral("--display"), QStringLiteral("127.0.0.1"), QStringLiteral("--control"),
                      QStringLiteral("0.0.0.0:0")},
                  &output),
        2)
        << "the control endpoint stays on loopback";
}

} // namespace
