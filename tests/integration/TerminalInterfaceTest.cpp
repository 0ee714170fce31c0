/*
 * Integration tests drive CTerminalInterface against one simulated display on a private
 * DisplayNetwork. Each test gets its own data folder through XDG_DATA_HOME and a DeviceItem bound
 * to the display at kLobby. After an operation, the test reads what the display received with
 * `sent()` or `sentRequests()`. Both take the simulator's log, so each check sees only requests
 * made since the previous one. `setFaults` and `setState` shape the display's replies and stored
 * state before a call. Most tests are tables of cases, each named with SCOPED_TRACE so a failure
 * shows which row broke.
 */
#include "comm/CTerminalInterface.h"

#include "DisplayNetwork.h"
#include "LogCapture.h"
#include "TestClock.h"
#include "TestEnv.h"
#include "config/NetworkSettings.h"
#include "devices/DeviceItem.h"
#include "programs/CustomWallpaper.h"
#include "programs/ProgramStore.h"
#include "schedules/AutomationDate.h"
#include "shell/Md5.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

namespace {

// Must match both the fleet JSON's "ip" and `m_record.ip`; `setFaults` and `setState` address the
// display by it.
const QString kLobby = QStringLiteral("192.168.77.10");

// The interface bound to one simulated display on a test network of its own, with its own data folder.
class TerminalInterfaceTest : public testing::Test {
protected:
    void SetUp() override
    {
        LUMASLAB_REQUIRE_NETNS();
        ASSERT_TRUE(m_data.isValid());
        // Points the data home at this test's temporary folder before the network and the terminal
        // are used.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        m_network = std::make_unique<DisplayNetwork>(QStringList{QStringLiteral("192.168.77.10/24")},
            R"({"displays":[{"ip":"192.168.77.10","sn":"LX10AAAA0001","name":"Lobby","brightness":80}]})");
        ASSERT_TRUE(m_network->ok()) << m_network->error().toStdString();
        m_sim = &m_network->sim();
        m_record.ip = kLobby.toStdString();
        m_record.sn = "LX10AAAA0001";
        // These bounds are what `GetOffset` clamps to. For example, a reported offsetX of 2000
        // comes back as 1632, and an offsetY of -5 as 0.
        m_record.max_width = 1632;
        m_record.max_height = 1080;
        // Binding also resets the interface's counters, which later tests rely on when they rebind
        // between cases.
        m_terminal.SetDevice(&m_record);
    }

    // What the display received since the last call, and forgets it.
    std::vector<std::string> sent() { return m_sim->takeRequestLines(); }
    // Like `sent()`, but keeps method, path and body apart, for checks on bodies that are not
    // plain text.
    QList<SimRequest> sentRequests() { return m_sim->takeHttpRequests(); }

    // An ASSERT inside a void helper only leaves the helper, so a rejected fault or state records
    // a failure while the test body continues.
    void setFaults(const QByteArray& faults) { ASSERT_TRUE(m_sim->setFaults(kLobby, faults)) << faults.toStdString(); }
    void setState(const QByteArray& state) { ASSERT_TRUE(m_sim->setState(kLobby, state)) << state.toStdString(); }

    // Declared first, so the folder exists before SetUp sets XDG_DATA_HOME from its path.
    QTemporaryDir m_data{TestWorkFolder() + QStringLiteral("/data-XXXXXX")};
    std::unique_ptr<DisplayNetwork> m_network;
    DisplaySimulator* m_sim = nullptr;
    LogCapture m_log;
    DeviceItem m_record;
    // This clock supplies the time "2024-02-20 10:00:00" that the Reset test expects in the rtc
    // request.
    const TestClock m_clock{OrdinaryMorning()};
    // Declared after `m_clock`, so the clock is constructed before it is handed over.
    CTerminalInterface m_terminal{nullptr, m_clock};
};

TEST_F(TerminalInterfaceTest, EveryOperationSendsItsVerbPathFamilyAndBody)
{
    struct Case {
        const char* operation;
        std::function<void(CTerminalInterface&)> call;
        std::vector<std::string> expected;
    };
    // Each expected entry is a request line: verb, path, a space, then the body, in order.
    // SetColorTemperature sends two requests, a set and then a save. GetNetworkInterfaces and
    // GetActiveInterface read the same path. For uploads, "Spring Sale 2.0" loses its dot and
    // encodes the space and nothing else. "a.b/c" loses its dots and slash. "é" is sent as its two
    // UTF-8 bytes, %C3%A9.
    const std::vector<Case> cases = {
        {"GetBrightness",
            [](CTerminalInterface& t) {
                // The value read is not checked here; only the request it causes matters.
                int p = 0;
                t.GetBrightness(p);
            },
            {"GET /lumaslab_api/api/get-brightness "}},
        {"GetColorTemperature",
            [](CTerminalInterface& t) {
                int k = 0;
                t.GetColorTemperature(k);
            },
            {"GET /api/brightnessandcolortemp.json "}},
        {"GetName", [](CTerminalInterface& t) { t.GetName(); }, {"GET /api/terminal.json "}},
        {"SetName", [](CTerminalInterface& t) { t.SetName("Lobby"); },
            {R"(PUT /api/terminal {"name": "Lobby","leddescription" : ""})"}},
        {"GetRtc", [](CTerminalInterface& t) { t.GetRtc(); }, {"GET /api/rtc.json "}},
        // The time-zone arguments never reach the display.
        {"SetRtc", [](CTerminalInterface& t) { t.SetRtc("2024-03-01 08:05:09", 5, 1, 1); },
            {"PUT /api/rtc {\"isautotime\":1,\"isautotimezone\":0,\"time\":\"2024-03-01 08:05:09\",\"timezone\":0}\n"}},
        {"SetBrightness", [](CTerminalInterface& t) { EXPECT_EQ(t.SetBrightness(42), 42); },
            {R"(POST /lumaslab_api/api/set-brightness {"percent":42})"}},
        {"SetColorTemperature", [](CTerminalInterface& t) { EXPECT_EQ(t.SetColorTemperature(5000), 5000); },
            {R"(PUT /api/colortemp {"colortemp":5000})", "PUT /api/savebrightnessandcolortemp "}},
        {"GetProgramList", [](CTerminalInterface& t) { t.GetProgramList(); },
            {"GET /lumaslab_api/api/get-program-list "}},
        {"SetProgram", [](CTerminalInterface& t) { t.SetProgram("Default"); },
            {R"(POST /lumaslab_api/api/set-program {"name":"Default"})"}},
        {"SetTestColorProgram", [](CTerminalInterface& t) { t.SetTestColorProgram("red"); },
            {R"(POST /lumaslab_api/api/set-test-color-program {"color":"red"})"}},
        {"SetTestRotateColorProgram", [](CTerminalInterface& t) { t.SetTestRotateColorProgram(); },
            {"POST /lumaslab_api/api/set-test-rotate-color-program {}"}},
        {"DeleteProgram", [](CTerminalInterface& t) { t.DeleteProgram("Old"); },
            {R"(POST /lumaslab_api/api/delete-program {"name":"Old"})"}},
        {"SetHdmiInput", [](CTerminalInterface& t) { EXPECT_TRUE(t.SetHdmiInput()); },
            {R"(PUT /api/inputmode {"inputmode":"hdmi"})"}},
        {"SetDviInput", [](CTerminalInterface& t) { EXPECT_TRUE(t.SetDviInput()); },
            {R"(PUT /api/inputmode {"inputmode":"dvi"})"}},
        {"ActivateUsbSource", [](CTerminalInterface& t) { EXPECT_EQ(t.ActivateUsbSource(), QStringLiteral("usb")); },
            {"PUT /api/vsns/sources/usb/vsns/usb.vsn/activated "}},
        {"GetInputMode", [](CTerminalInterface& t) { t.GetInputMode(); }, {"GET /api/inputmode.json "}},
        {"GetNetworkInterfaces", [](CTerminalInterface& t) { t.GetNetworkInterfaces(); }, {"GET /api/ifstatus.json "}},
        {"GetActiveInterface", [](CTerminalInterface& t) { t.GetActiveInterface(); }, {"GET /api/ifstatus.json "}},
        {"GetOffset",
            [](CTerminalInterface& t) {
                int x = 0, y = 0;
                t.GetOffset(x, y);
            },
            {"GET /lumaslab_api/api/get-offset "}},
        {"SetOffset", [](CTerminalInterface& t) { t.SetOffset(12, 34); },
            {R"(POST /lumaslab_api/api/set-offset {"x": 12, "y": 34})"}},
        // Program names in the upload path: some characters dropped, everything not plain as %XX.
        {"UploadProgramFile",
            [](CTerminalInterface& t) { EXPECT_EQ(t.UploadProgramFile("Spring Sale 2.0", "{}\n"), 0); },
            {"POST /api/program/Spring%20Sale%2020.vsn {}\n"}},
        {"UploadProgramFile", [](CTerminalInterface& t) { t.UploadProgramFile("a.b/c", "x"); },
            {"POST /api/program/abc.vsn x"}},
        {"UploadProgramFile", [](CTerminalInterface& t) { t.UploadProgramFile("Café_1-2~#%^&*|\\:;\"<>?", "y"); },
            {"POST /api/program/Caf%C3%A9_1-2.vsn y"}},
        {"Reboot", [](CTerminalInterface& t) { t.Reboot(); }, {R"(POST /api/action {"command":"reboot"})"}},
        {"GetSchedule", [](CTerminalInterface& t) { t.GetSchedule(); }, {"GET /api/lanschedule.json "}},
        {"SetSchedule", [](CTerminalInterface& t) { EXPECT_TRUE(t.SetSchedule({})); },
            {R"(PUT /api/lanschedule {"commandSchedule":[],"contentsSchedule": []})"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        c.call(m_terminal);
        // `sent()` empties the log, so every case is compared against its own requests only.
        EXPECT_EQ(sent(), c.expected);
    }
    // No case, including those checked with EXPECT inside their lambdas, may log an error.
    EXPECT_TRUE(m_log.messages(QStringLiteral("Err")).isEmpty()) << m_log.text().toStdString();
}

TEST_F(TerminalInterfaceTest, OnlyTheExactAcknowledgementCountsAsSuccess)
{
    struct Case {
        QByteArray faults;
        bool expected;
    };
    // Only a body of exactly "{}" plus a newline is success. The same braces without the newline,
    // any other JSON, or an HTTP 500 all count as failure.
    const std::vector<Case> cases = {
        {R"({"reply":"{}\n"})", true},
        {R"({"reply":"{}"})", false},
        {R"({"reply":"{\"ok\":1}"})", false},
        {R"({"status":500})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults.toStdString());
        setFaults(c.faults);
        // The same faults serve both setters, so both must agree on every case.
        EXPECT_EQ(m_terminal.SetHdmiInput(), c.expected);
        EXPECT_EQ(m_terminal.SetDviInput(), c.expected);
    }
}

TEST_F(TerminalInterfaceTest, ReadersTakeTheirDefaultsWhenTheDisplayDoesNotSay)
{
    // The input mode comparison is exact.
    setState(R"({"inputMode":"HDMI"})");
    // Upper-case "HDMI" is not recognised and reads as 0. Only "hdmi" gives 2.
    EXPECT_EQ(m_terminal.GetInputMode(), 0);
    setState(R"({"inputMode":"hdmi"})");
    EXPECT_EQ(m_terminal.GetInputMode(), 2);

    // Offsets are clamped to the record's canvas bounds, also when the display does not answer.
    setState(R"({"offsetX":2000,"offsetY":-5})");
    // Start values inside the bounds, so the clamp can be seen acting on what the display
    // reported.
    int x = 40;
    int y = 10;
    m_terminal.GetOffset(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(1632, 0));

    // Any JSON reply is an answer; members it lacks read as 0.
    setFaults(R"({"reply":"{}"})");
    int percent = 77;
    // A reply of "{}" counts as answered, so the call returns true and the missing member
    // overwrites the caller's 77 with 0.
    EXPECT_TRUE(m_terminal.GetBrightness(percent));
    EXPECT_EQ(percent, 0);

    // A 500 status and a malformed reply must both leave every reader at its default.
    for (const QByteArray& silence : {QByteArray(R"({"status":500})"), QByteArray(R"({"malformed":true})")}) {
        SCOPED_TRACE(silence.toStdString());
        setFaults(silence);
        x = 40;
        y = 10;
        m_terminal.GetOffset(x, y);
        // No answer leaves the caller's values untouched.
        EXPECT_EQ(std::make_pair(x, y), std::make_pair(40, 10));
        // Out of range on entry: even with no answer, x is clamped to max_width, 1632.
        x = 5000;
        m_terminal.GetOffset(x, y);
        EXPECT_EQ(x, 1632);
        percent = 77;
        EXPECT_FALSE(m_terminal.GetBrightness(percent));
        EXPECT_FALSE(m_terminal.GetColorTemperature(percent));
        // Both failed readers leave the caller's value as it was.
        EXPECT_EQ(percent, 77);
        EXPECT_EQ(m_terminal.GetInputMode(), 0);
        EXPECT_EQ(m_terminal.GetName(), "");
        EXPECT_TRUE(m_terminal.GetProgramList().empty());
        EXPECT_TRUE(m_terminal.GetNetworkInterfaces().empty());
        EXPECT_TRUE(m_terminal.GetSchedule().empty());
    }
}

TEST_F(TerminalInterfaceTest, NetworkWritersSwitchEveryOtherInterfaceOff)
{
    // An enabled hotspot without "ips", a disabled wired interface and one we do not know, which goes back
    // as it came, as does the member beside "types".
    const QByteArray current = R"({"network":{"hostname":"lobby","types":[
        {"type":"wifi ap","SSID":"X","channel":6,"pass":"secret1","enabled":1},
        {"type":"lan","enabled":0,"isstatic":0,"ips":{}},
        {"type":"cellular","enabled":1,"apn":"shop"}]}})";
    // The expected JSON lists members in key order. A switched-off entry gains "enabled":0 and an
    // empty "ips", and keeps its other members.
    const std::string hotspotOff = R"({"SSID":"X","channel":6,"enabled":0,"ips":{},"pass":"secret1","type":"wifi ap"})";
    const std::string lanOff = R"({"enabled":0,"ips":{},"isstatic":0,"type":"lan"})";
    const std::string cellular = R"({"apn":"shop","enabled":1,"type":"cellular"})";
    struct Case {
        const char* writer;
        std::function<bool(CTerminalInterface&)> call;
        QByteArray faults;
        std::string expectedTypes; // the "types" list posted
    };
    // The written interface is appended last, and an existing entry of its type is dropped.
    // SetLanStatic and SetLanDhcp omit lanOff, and SetWifiHotspot omits hotspotOff. SetWifiClient
    // finds no "wifi" entry, so all three stay. The cellular entry is copied unchanged every time,
    // still enabled.
    const std::vector<Case> cases = {
        {"SetWifiClient", [](CTerminalInterface& t) { return t.SetWifiClient("Office", "pw 2"); }, "{}",
            hotspotOff + "," + lanOff + "," + cellular
                + R"(,{"SSID":"Office","channel":0,"enabled":1,"ips":{},"isstatic":0,"pass":"pw 2","type":"wifi"})"},
        {"SetLanStatic",
            [](CTerminalInterface& t) { return t.SetLanStatic("192.168.77.50", "255.255.255.0", "192.168.77.1"); },
            "{}",
            hotspotOff + "," + cellular
                + R"(,{"enabled":1,"ips":{"gateway":"192.168.77.1","ip":"192.168.77.50","mask":"255.255.255.0"},)"
                + R"("isstatic":1,"type":"lan"})"},
        {"SetLanDhcp", [](CTerminalInterface& t) { return t.SetLanDhcp(); }, "{}",
            hotspotOff + "," + cellular + R"(,{"enabled":1,"ips":{},"isstatic":0,"type":"lan"})"},
        {"SetWifiHotspot", [](CTerminalInterface& t) { return t.SetWifiHotspot("Poster", "12345678", 11); }, "{}",
            lanOff + "," + cellular
                + R"(,{"SSID":"Poster","channel":11,"enabled":1,"ips":{},"isstatic":0,"pass":"12345678",)"
                + R"("type":"wifi ap"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writer);
        // Each writer starts from the same configuration; without this reset, the previous
        // writer's POST would change what the next one reads.
        setState(current);
        setFaults(c.faults);
        // Drops the requests `setState` and `setFaults` may have logged, so `sent()` holds only
        // the writer's own exchange.
        ASSERT_TRUE(m_sim->clearRequests());
        EXPECT_TRUE(c.call(m_terminal));
        // Exactly one GET of the current settings, then one POST holding the kept "hostname" and
        // the rebuilt "types".
        EXPECT_EQ(sent(),
            (std::vector<std::string>{"GET /api/network.json ",
                "POST /api/network {\"hostname\":\"lobby\",\"types\":[" + c.expectedTypes + "]}\n"}));
    }
}

// Without the display's whole current configuration, a new one would hold the new entry alone and wipe the
// others (a static LAN address with them): nothing is written and the user hears why.
TEST_F(TerminalInterfaceTest, NetworkWritesNeedTheCurrentConfiguration)
{
    setState(R"({"network":{"types":[{"type":"lan","enabled":1,"isstatic":1,
        "ips":{"ip":"192.168.77.10","mask":"255.255.255.0","gateway":"192.168.77.1"}}]}})");
    // Each entry leaves the current settings unusable in a different way. Some give no answer: a
    // malformed body, a cut-off body, a 404 or a reset connection. Others parse: truncated JSON
    // that still parses, "network" as an array, and "types" as an object rather than a list.
    const char* unreadable[] = {
        R"({"malformed":true})",
        R"({"cutAfter":40})", // the reply stops mid-body
        R"({"reply":"{\"types\":[]}            ","cutAfter":12})", // what came parses, but the reply broke off
        R"({"status":404})",
        R"({"reset":true})",
        R"({"reply":"{\"network\":[]}"})",
        R"({"reply":"{\"types\":{\"0\":{\"type\":\"lan\"}}}"})",
    };
    for (const char* faults : unreadable) {
        SCOPED_TRACE(faults);
        // Skipping the first character splices a path limit into each fault. For example,
        // {"malformed":true} becomes {"paths":["/api/network.json"],"malformed":true}, so only the
        // read of the current settings is disturbed.
        setFaults(QByteArray(R"({"paths":["/api/network.json"],)") + (faults + 1));
        ASSERT_TRUE(m_sim->clearRequests());
        // Rebinding each round is why the withheld-write count is expected to be exactly 1 every
        // time.
        m_terminal.SetDevice(&m_record);
        NetworkChoice choice;
        choice.mode = NetworkWifiClient;
        choice.ssid = QStringLiteral("Office");
        choice.password = QStringLiteral("12345678");
        EXPECT_EQ(ApplyNetworkChoice(m_terminal, choice), NetworkApplyOutcome::CurrentUnreadable);
        // Only the GET went out; no POST was attempted.
        EXPECT_EQ(sent(), std::vector<std::string>{"GET /api/network.json "});
        EXPECT_EQ(m_terminal.writesWithheld(), 1);
    }
    EXPECT_EQ(NetworkApplyMessage(NetworkApplyOutcome::CurrentUnreadable),
        u"The display's current network settings could not be read; nothing was changed.");
}

TEST_F(TerminalInterfaceTest, NetworkStatusElementsBecomeInterfaces)
{
    // Four status entries: a lan written "Static" with a capital, a connected wifi client, a
    // disabled hotspot with its credentials, and a type the code does not know.
    setFaults(R"({"paths":["/api/ifstatus.json"],"reply":"{\"types\":[
        {\"type\":\"lan\",\"mode\":\"Static\",\"enabled\":1,\"operstate\":\"down\"},
        {\"type\":\"wifi\",\"enabled\":1,\"operstate\":\"up\",\"currentap\":\"Office\",\"ips\":{\"ip\":\"10.0.0.7\"}},
        {\"type\":\"wifi ap\",\"enabled\":0,\"SSID\":\"Poster\",\"pass\":\"secret\",\"channel\":11,\"mac\":\"02:aa\"},
        {\"type\":\"bluetooth\",\"enabled\":1,\"operstate\":\"up\"}]}"})");
    const std::vector<NetworkInterface> interfaces = m_terminal.GetNetworkInterfaces();
    ASSERT_EQ(interfaces.size(), 4u);
    EXPECT_EQ(interfaces[0].mode, 2) << "only \"static\" exactly is static";
    EXPECT_EQ(interfaces[1].mode, 1);
    EXPECT_EQ(interfaces[1].SSID, "Office");
    // The client's password is reported as "*", while the hotspot's password below comes through
    // as given.
    EXPECT_EQ(interfaces[1].password, "*");
    EXPECT_EQ(interfaces[1].ip, "10.0.0.7");
    // A member absent from "ips" reads as an empty string.
    EXPECT_EQ(interfaces[1].mask, "");
    EXPECT_EQ(interfaces[2].mode, 0);
    EXPECT_EQ(interfaces[2].SSID, "Poster");
    EXPECT_EQ(interfaces[2].password, "secret");
    EXPECT_EQ(interfaces[2].channel, 11);
    EXPECT_EQ(interfaces[2].mac, "02:aa");
    EXPECT_EQ(interfaces[3].mode, -1) << "an unknown type has no mode the dialogs act on";

    // The wifi client, whose operstate is "up" and which comes before the unknown type, is the one
    // returned as active.
    const NetworkInterface active = m_terminal.GetActiveInterface();
    EXPECT_EQ(active.type, "wifi");
    EXPECT_EQ(active.ip, "10.0.0.7");

    setFaults(
        R"({"paths":["/api/ifstatus.json"],"reply":"{\"types\":[{\"type\":\"lan\",\"enabled\":1,\"operstate\":\"down\"}]}"})");
    // With the only interface down, the active one reports "Not Connected".
    EXPECT_EQ(m_terminal.GetActiveInterface().status, "Not Connected");
}

TEST_F(TerminalInterfaceTest, ProgramListKeepsNamedEntriesAndBooleanFlagsOnly)
{
    // The entry with an empty name is dropped. In B, `isPlaying` is the number 1 and `isReserved`
    // is the string "true"; neither is a JSON boolean.
    setFaults(R"({"reply":"{\"data\":[{\"name\":\"A\",\"storageType\":\"lan\",\"isPlaying\":true},
        {\"name\":\"\",\"storageType\":\"lan\"},
        {\"name\":\"B\",\"storageType\":\"usb\",\"isPlaying\":1,\"isReserved\":\"true\",\"size\":2048,\"md5\":\"ab\"}]}"})");
    const std::vector<DeviceProgram> programs = m_terminal.GetProgramList();
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].name, "A");
    EXPECT_TRUE(programs[0].isPlaying);
    EXPECT_EQ(programs[1].name, "B");
    EXPECT_EQ(programs[1].storageType, "usb");
    EXPECT_EQ(programs[1].size, 2048);
    EXPECT_EQ(programs[1].md5, "ab");
    // Only a JSON true sets the flag. 1 and "true" both read as false.
    EXPECT_FALSE(programs[1].isPlaying);
    EXPECT_FALSE(programs[1].isReserved);

    // The list must sit under "data"; the same entries under "programs" give an empty result.
    setFaults(R"({"reply":"{\"programs\":[{\"name\":\"A\"}]}"})");
    EXPECT_TRUE(m_terminal.GetProgramList().empty());
}

TEST_F(TerminalInterfaceTest, TextsInBodiesAreEscapedAndTooLongOnesAreRefused)
{
    struct Sender {
        const char* operation;
        std::function<void(CTerminalInterface&, const std::string&)> call;
        const char* member; // where the text lands in the body
        // Each limit is in bytes of text after escaping. For example, 47 quotes become 94 bytes,
        // one over SetName's 93.
        size_t longest; // bytes of plain text that still fit
    };
    const std::vector<Sender> senders = {
        {"SetName", [](CTerminalInterface& t, const std::string& s) { t.SetName(s); }, "name", 93},
        {"SetProgram", [](CTerminalInterface& t, const std::string& s) { t.SetProgram(s); }, "name", 116},
        {"DeleteProgram", [](CTerminalInterface& t, const std::string& s) { t.DeleteProgram(s); }, "name", 116},
        {"SetTestColorProgram", [](CTerminalInterface& t, const std::string& s) { t.SetTestColorProgram(s); }, "color",
            115},
    };
    // A quote, a backslash, non-ASCII UTF-8 and a tab. Each must give a body that parses, with the
    // member decoding back to the exact text.
    const std::vector<std::string> awkward = {"Say \"hi\"", "back\\slash", "Grüße 東京", "tab\there"};
    for (const Sender& sender : senders) {
        SCOPED_TRACE(sender.operation);
        for (const std::string& text : awkward) {
            sender.call(m_terminal, text);
            const QList<SimRequest> requests = sentRequests();
            ASSERT_EQ(requests.size(), 1);
            QJsonParseError error{};
            const QJsonDocument body = QJsonDocument::fromJson(requests.front().body, &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << requests.front().body.toStdString();
            EXPECT_EQ(body.object().value(QLatin1String(sender.member)).toString().toStdString(), text);
        }
        // Exactly at the limit, so it must still be sent.
        const std::string fits(sender.longest, 'a');
        sender.call(m_terminal, fits);
        EXPECT_EQ(sentRequests().size(), 1);
        // Clears earlier errors, so the count below holds only the two refusals.
        m_log.clear();
        // One byte too many, or the same length made longer by its escape.
        for (const std::string& tooLong : {fits + "a", fits.substr(1) + "\""}) {
            sender.call(m_terminal, tooLong);
            EXPECT_TRUE(sentRequests().isEmpty());
        }
        // One error is logged per refusal.
        EXPECT_EQ(m_log.messages(QStringLiteral("Err")).size(), 2) << m_log.text().toStdString();
    }
    // No program is named "": a delete of that name is never sent.
    m_log.clear();
    m_terminal.DeleteProgram("");
    EXPECT_TRUE(sentRequests().isEmpty());
    EXPECT_EQ(m_log.messages(QStringLiteral("Err")).size(), 1);
    // A schedule longer than can be read back is never sent either.
    EXPECT_FALSE(m_terminal.SetSchedule(std::vector<ScheduleItem>(2001)));
    EXPECT_TRUE(sentRequests().isEmpty());

    // The display took the name as given.
    m_terminal.SetName("Say \"hi\" \\ Grüße");
    // The simulator keeps the name decoded, and `GetName` returns it unchanged.
    EXPECT_EQ(m_sim->display(kLobby).value(u"name").toString(), QStringLiteral("Say \"hi\" \\ Grüße"));
    EXPECT_EQ(m_terminal.GetName(), "Say \"hi\" \\ Grüße");
}

// The progress context, remembering which file each progress call was for.
struct RecordingProgress : UploadProgress {
    std::vector<std::pair<int, int>> files; // (index, count) at each call
    // The byte counts are ignored. Each call records the file index and count that the upload set
    // on the UploadProgress base.
    static void Record(void* context, std::uint64_t, std::uint64_t)
    {
        // The context is read as an UploadProgress pointer first and then cast down, so the
        // callback relies on being given the address of a RecordingProgress.
        auto* self = static_cast<RecordingProgress*>(static_cast<UploadProgress*>(context));
        self->files.emplace_back(self->fileIndex, self->fileCount);
    }
};

TEST_F(TerminalInterfaceTest, AssetsGoUnderTheirDigestWithTheLowerCaseExtension)
{
    const QString sources = QDir(m_data.path()).filePath(QStringLiteral("sources"));
    QDir().mkpath(sources);
    const QString photo = sources + QStringLiteral("/photo.JPG");
    const QString clip = sources + QStringLiteral("/clip.mp4");
    ASSERT_TRUE(WriteFile(photo, "The quick brown fox jumps over the lazy dog"));
    ASSERT_TRUE(WriteFile(clip, QByteArray(70000, 'v')));
    ProgramRecord program;
    program.name = "Spring";
    program.width = 348;
    program.height = 1044;
    // The picture shows for 5000; the video's duration is left at 0.
    program.items.push_back({photo, Md5OfFile(photo), 5000, 0, 0, ItemPicture});
    program.items.push_back({clip, Md5OfFile(clip), 0, 0, 0, ItemVideo});
    // Checks `Md5OfFile` against a fixed digest of the text written above, so the asset names
    // below can be given literally.
    ASSERT_EQ(program.items[0].md5, "9e107d9d372bb6826bd81d3542a419d6");
    ASSERT_TRUE(SaveProgram(program));

    RecordingProgress progress;
    EXPECT_EQ(m_terminal.UploadAssets(QStringLiteral("Spring"), &RecordingProgress::Record, &progress), 0);
    const QList<SimRequest> requests = sentRequests();
    ASSERT_EQ(requests.size(), 2);
    // The digest plus the extension lower-cased: "photo.JPG" becomes "<md5>.jpg".
    const std::string photoName = "9e107d9d372bb6826bd81d3542a419d6.jpg";
    // The first 38 characters are the verb, the path, the space, and the "--" that opens a
    // multipart body.
    EXPECT_EQ(RequestLine(requests[0]).substr(0, 38), "POST /lumaslab_api/api/upload-asset --");
    const std::string body = requests[0].body.toStdString();
    // Three parts are checked: the file name under "file-name", the program under "program-name",
    // and the file part named after the asset.
    EXPECT_NE(body.find("name=\"file-name\"\r\n\r\n" + photoName + "\r\n"), std::string::npos) << body;
    EXPECT_NE(body.find("name=\"program-name\"\r\n\r\nSpring\r\n"), std::string::npos) << body;
    EXPECT_NE(body.find("name=\"" + photoName + "\"; filename=\"" + photoName + "\"\r\n"), std::string::npos) << body;
    const QJsonObject assets = m_sim->display(kLobby).value(u"assets").toObject();
    EXPECT_EQ(assets.value(QString::fromStdString(photoName)).toObject().value(u"md5").toString(),
        QStringLiteral("9e107d9d372bb6826bd81d3542a419d6"));
    // The video is stored under its own digest with ".mp4".
    EXPECT_TRUE(assets.contains(QString::fromStdString(Md5OfFile(clip) + ".mp4")));
    // Each file reports under its own index, out of two.
    ASSERT_FALSE(progress.files.empty());
    // The first report is for file 0 of 2 and the last for file 1 of 2.
    EXPECT_EQ(progress.files.front(), std::make_pair(0, 2));
    EXPECT_EQ(progress.files.back(), std::make_pair(1, 2));

    // A program the store does not hold sends nothing.
    EXPECT_EQ(m_terminal.UploadAssets(QStringLiteral("Autumn"), nullptr, nullptr), 0);
    EXPECT_TRUE(sentRequests().isEmpty());
}

TEST_F(TerminalInterfaceTest, WallpaperGoesOnlyWhenSwitchedOnAndPresent)
{
    const QString picture = QDir(m_data.path()).filePath(QStringLiteral("wall.jpg"));
    ASSERT_TRUE(WriteFile(picture, QByteArray(5000, 'w')));
    ASSERT_TRUE(SaveWallpaper({NewWallpaperRow(picture)}, false));
    // Saving with the switch off writes {"enabled":0} to the switch file.
    ASSERT_EQ(ReadFile(WallpaperSwitchPath()), QByteArray(R"({"enabled":0})"));
    m_terminal.UploadCustomWallpaper();
    EXPECT_TRUE(sentRequests().isEmpty());

    // With the switch on, one upload follows.
    ASSERT_TRUE(SaveWallpaper({NewWallpaperRow(picture)}, true));
    m_terminal.UploadCustomWallpaper();
    const QList<SimRequest> requests = sentRequests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].method, QStringLiteral("POST"));
    EXPECT_EQ(requests[0].path, QStringLiteral("/lumaslab_api/utils/upload?base-dir=app-home-location"));
    const std::string body = requests[0].body.toStdString();
    // The picture is sent as "wallpaper/1.png" even though the source is a .jpg.
    EXPECT_NE(body.find("name=\"path\"\r\n\r\nwallpaper/1.png\r\n"), std::string::npos) << body;
    EXPECT_NE(body.find("name=\"1.png\"; filename=\"1.png\"\r\n"), std::string::npos) << body;
    // The display got the same bytes: its digest equals the source file's.
    EXPECT_EQ(m_sim->display(kLobby).value(u"wallpaper").toObject().value(u"md5").toString().toStdString(),
        Md5OfFile(picture));

    // The stored picture went missing.
    ASSERT_TRUE(QFile::remove(
        QDir(ProgramAssetsFolder(QStringLiteral("_CustomWallpaper_"))).filePath(QStringLiteral("wall.jpg"))));
    m_terminal.UploadCustomWallpaper();
    EXPECT_TRUE(sentRequests().isEmpty());
}

TEST_F(TerminalInterfaceTest, ResetWritesTheClockAndAnEmptyScheduleFirst)
{
    struct Case {
        bool keepNetwork;
        bool useWallpaper;
        std::string body;
    };
    const std::vector<Case> cases = {
        {false, false, "{}"},
        {true, false, R"({"keep-network-setting": true})"},
        {false, true, R"({"use-custom-wallpaper": true})"},
        {true, true, R"({"keep-network-setting": true,"use-custom-wallpaper": true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        m_terminal.Reset(c.keepNetwork, c.useWallpaper);
        const QList<SimRequest> requests = sentRequests();
        // Always three requests, in this order: the clock, an empty schedule, and then the reset.
        ASSERT_EQ(requests.size(), 3);
        EXPECT_EQ(RequestLine(requests[0]),
            R"(PUT /api/rtc {"isautotime":1,"isautotimezone":0,"time":"2024-02-20 10:00:00","timezone":0})"
            "\n")
            << "the computer's time";
        EXPECT_EQ(RequestLine(requests[1]), R"(PUT /api/lanschedule {"commandSchedule":[],"contentsSchedule": []})");
        // Each flag adds its member only when true. With both flags set, the two members are
        // joined by a comma.
        EXPECT_EQ(RequestLine(requests[2]), "POST /lumaslab_api/api/reset " + c.body);
    }
    // One reset is counted per case, four in all.
    EXPECT_EQ(m_sim->display(kLobby).value(u"resets").toInt(), 4);
}

ScheduleItem OneOff(const std::string& program, int priority = 0)
{
    ScheduleItem item;
    // A single two-hour slot on one day, with no repetition.
    item.start = AutomationDate::fromParts(2024, 2, 18, 7, 30);
    item.end = AutomationDate::fromParts(2024, 2, 18, 9, 30);
    item.program = program;
    item.priority = priority;
    return item;
}

ScheduleItem MondayWednesdayFriday(const std::string& program, int priority = 0)
{
    ScheduleItem item;
    item.start = AutomationDate::fromParts(2024, 2, 19, 8, 0);
    // The end carries 15 seconds, so the seconds field can be seen surviving the round trip.
    item.end = AutomationDate::fromParts(2024, 2, 19, 10, 0, 15);
    item.repeat = 1;
    // The weekday mask, read back in the layout below as true, false, true, false, true, false,
    // false with Monday first.
    item.weekdays = Monday | Wednesday | Friday;
    item.until = AutomationDate::fromParts(2024, 3, 31, 10, 0, 15);
    item.program = program;
    item.priority = priority;
    return item;
}

TEST_F(TerminalInterfaceTest, SchedulesAreSentInTheDisplaysLayoutNumberedByPosition)
{
    // A one-off entry is limited to its date and times, with every weekday allowed and the whole
    // day as its time window. "vsn" is the program name plus ".vsn".
    const std::string oneOff = "{\"if_limit_date\": true, \"if_limit_time\": true, \"if_limit_weekday\": true,"
                               "\"type_priority\": 100,\"priority\":0,\"operation\": {\"id\":0,\"name\": \"P\","
                               "\"source\": \"lan\",\"vsn\": \"P.vsn\"}, \"limit_weekday\": [true, true, true, true, "
                               "true, true, true],\n\t\t\t\t  \"limit_time\": {\"start_time\": \"00:00:00\", "
                               "\"end_time\": \"23:59:59\"},\"limit_date\": {\"start\": \"2024-02-18\", "
                               "\"start_time\": \"07:30:00\", \"end\": \"2024-02-18\", \"end_time\": \"09:30:00\"}}";
    // Priority and id are both 1, the entry's position. The quotes in the name are escaped in both
    // "name" and "vsn". The time window comes from start and end, and the date range ends on
    // `until`.
    const std::string repeating
        = "{\"if_limit_date\": true, \"if_limit_time\": true, \"if_limit_weekday\": true,\"type_priority\": 100,"
          "\"priority\":1,\"operation\": {\"id\":1,\"name\": \"Q \\\"x\\\"\",\"source\": \"lan\",\"vsn\": "
          "\"Q \\\"x\\\".vsn\"},\"limit_weekday\": [true,false,true,false,true,false,false],\"limit_time\": "
          "{\"start_time\": \"08:00:00\", \"end_time\": \"10:00:15\"},\"limit_date\": {\"start\": \"2024-02-19\", "
          "\"start_time\": \"08:00:00\", \"end\": \"2024-03-31\", \"end_time\": \"10:00:15\"}}";
    const std::string head = "PUT /api/lanschedule {\"commandSchedule\":[],\"contentsSchedule\": [";

    // The given priority 7 is not sent; the lone entry gets priority and id 0.
    EXPECT_TRUE(m_terminal.SetSchedule({OneOff("P", 7)}));
    EXPECT_EQ(sent(), std::vector<std::string>{head + oneOff + "]}"});
    // Two entries carry their positions 0 and 1, whatever priorities they hold.
    EXPECT_TRUE(m_terminal.SetSchedule({OneOff("P", 7), MondayWednesdayFriday("Q \"x\"", 3)}));
    const QList<SimRequest> requests = sentRequests();
    ASSERT_EQ(requests.size(), 1);
    // Entries are joined by a comma and a space.
    EXPECT_EQ(RequestLine(requests[0]), head + oneOff + ", " + repeating + "]}");
    QJsonParseError error{};
    // The body must also parse as JSON, including the tabs and newline inside the one-off layout.
    QJsonDocument::fromJson(requests[0].body, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);

    // Read back, each entry is what was written, its repetition included, and numbered by its place.
    const std::vector<ScheduleItem> back = m_terminal.GetSchedule();
    ASSERT_EQ(back.size(), 2u);
    // Read back, the priority is the entry's position, not the 7 or 3 written.
    EXPECT_EQ(back[0], OneOff("P", 0));
    EXPECT_EQ(back[1], MondayWednesdayFriday("Q \"x\"", 1));
}

TEST_F(TerminalInterfaceTest, ScheduleSucceedsOnlyWithCode200AsANumber)
{
    struct Case {
        QByteArray faults;
        bool expected;
    };
    // Only a numeric 200 succeeds. The string "200", 201, an empty reply and a 500 all fail.
    const std::vector<Case> cases = {
        {R"({"reply":"{\"code\":200}"})", true},
        {R"({"reply":"{\"code\":\"200\"}"})", false},
        {R"({"reply":"{\"code\":201}"})", false},
        {R"({"reply":""})", false},
        {R"({"status":500})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults.toStdString());
        setFaults(c.faults);
        EXPECT_EQ(m_terminal.SetSchedule({OneOff("P")}), c.expected);
    }
}

TEST_F(TerminalInterfaceTest, ScheduleReadingTakesWhatItCanAndMarksTheRest)
{
    // Entries given as an object come in key order; a time the parser rejects makes an invalid date-time.
    setFaults(R"({"reply":"{\"data\":{\"contentsSchedule\":{
        \"b\":{\"priority\":4,\"operation\":{\"name\":\"Later\"},
              \"limit_date\":{\"start\":\"2024-05-02\",\"start_time\":\"10:00:00\",\"end\":\"2024-05-02\",\"end_time\":\"late\"}},
        \"a\":{\"priority\":\"9\",\"operation\":{\"name\":5}}}}}"})");
    // Object members come back in key order, so "a" is first.
    const std::vector<ScheduleItem> items = m_terminal.GetSchedule();
    ASSERT_EQ(items.size(), 2u);
    // "a" has a numeric name and a string priority, so both read as defaults. With no
    // "limit_date", its start is not valid.
    EXPECT_EQ(items[0].program, "");
    EXPECT_EQ(items[0].priority, 0);
    EXPECT_FALSE(items[0].start.isValid());
    EXPECT_EQ(items[1].program, "Later");
    EXPECT_EQ(items[1].priority, 4);
    EXPECT_EQ(items[1].start, AutomationDate::fromParts(2024, 5, 2, 10));
    // End time "late" is rejected, so the end is marked Invalid. The start, parsed from valid
    // parts, is kept.
    EXPECT_EQ(items[1].end.status(), AutomationDate::Status::Invalid);
    // Without repetition, "until" reads as the zero date.
    EXPECT_EQ(items[1].until, AutomationDate(0.0));

    // A "contentsSchedule" that is neither object nor list gives no entries.
    setFaults(R"({"reply":"{\"data\":{\"contentsSchedule\":\"none\"}}"})");
    EXPECT_TRUE(m_terminal.GetSchedule().empty());
}

// The count of exchanges without an answer lets a caller tell a silent display from an empty result; the
// operations themselves keep their defaults.
TEST_F(TerminalInterfaceTest, UnansweredExchangesAreCounted)
{
    struct Case {
        QByteArray faults;
        std::function<void(CTerminalInterface&)> call;
        int unanswered;
    };
    // Each exchange without an answer counts once. SetColorTemperature makes two requests under a
    // 500, so it counts 2. SetLanDhcp's fault covers only the POST: the GET is answered and the
    // POST is not, giving 1.
    const std::vector<Case> cases = {
        {"{}", [](CTerminalInterface& t) { t.GetName(); }, 0},
        {"{}", [](CTerminalInterface& t) { t.GetSchedule(); }, 0}, // an empty schedule is an answer
        {R"({"status":500})", [](CTerminalInterface& t) { t.GetName(); }, 1},
        {R"({"status":404})", [](CTerminalInterface& t) { t.SetBrightness(5); }, 1},
        {R"({"status":500})", [](CTerminalInterface& t) { t.SetColorTemperature(6500); }, 2},
        {R"({"reply":""})", [](CTerminalInterface& t) { t.GetProgramList(); }, 1}, // a read needs a body
        {R"({"reply":""})", [](CTerminalInterface& t) { t.SetProgram("A"); }, 0}, // a write does not
        {R"({"reset":true})", [](CTerminalInterface& t) { t.Reboot(); }, 1},
        {R"({"status":500,"paths":["/api/network"]})", [](CTerminalInterface& t) { t.SetLanDhcp(); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults.toStdString());
        setFaults(c.faults);
        m_terminal.SetDevice(&m_record); // binding starts the count afresh
        EXPECT_EQ(m_terminal.unansweredExchanges(), 0);
        c.call(m_terminal);
        EXPECT_EQ(m_terminal.unansweredExchanges(), c.unanswered);
    }
    // The name body holds 93 plain bytes but not 94. Forty-seven quotes are 47 bytes raw but 94
    // once escaped, so they do not fit.
    EXPECT_TRUE(CTerminalInterface::FitsNameBody(std::string(93, 'n')));
    EXPECT_FALSE(CTerminalInterface::FitsNameBody(std::string(94, 'n')));
    EXPECT_FALSE(CTerminalInterface::FitsNameBody(std::string(47, '"'))) << "counted once escaped";
    EXPECT_TRUE(CTerminalInterface::FitsProgramNameBody(std::string(116, 'p')));
    EXPECT_FALSE(CTerminalInterface::FitsProgramNameBody(std::string(117, 'p')));
}

} // namespace
