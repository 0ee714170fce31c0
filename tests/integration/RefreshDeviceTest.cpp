#include "comm/RefreshDevice.h"

#include "DisplaySimulator.h"
#include "TestClock.h"
#include "TestEnv.h"
#include "VethPair.h"
#include "devices/DeviceItem.h"
#include "schedules/AutomationDate.h"
#include "shell/TaskPool.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace {

const QString kLobby = QStringLiteral("192.168.77.10");
const QString kHall = QStringLiteral("192.168.77.11");

// What both the display and the record start from: nothing to find.
const QByteArray kBaseState = R"({"brightness":80,"inputMode":"dvi","offsetX":0,"offsetY":0,"isautotime":0,
    "programs":[{"name":"Default","isReserved":true},{"name":"Sale"}],"playing":"Sale"})";

struct Update {
    std::uintptr_t mask = 0;
    std::string sn;
    int brightnessSeen = 0; // the record as the window saw it while handling the message
};

DeviceItem BaseRecord(const QString& ip, const std::string& sn)
{
    DeviceItem record;
    record.ip = ip.toStdString();
    record.sn = sn;
    record.max_width = 1920;
    record.max_height = 1080;
    record.brightness = 80;
    record.programs = {{"lan", "Default", "Default.vsn", 0, {}, false, true}, {"lan", "Sale", "Sale.vsn", 0, {}, true}};
    record.program = "Sale";
    return record;
}

std::string PathOf(const SimRequest& request)
{
    return QString(request.method + u' ' + request.path).toStdString();
}

// Refreshes of records owned by a window on this (the GUI) thread, against two simulated displays.
class RefreshDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        LUMASLAB_REQUIRE_NETNS();
        m_veth = std::make_unique<VethPair>(QStringLiteral("lmh0"), QStringList{QStringLiteral("192.168.77.1/24")},
            QStringLiteral("lmd0"),
            QStringList{QStringLiteral("192.168.77.10/24"), QStringLiteral("192.168.77.11/24")});
        ASSERT_TRUE(m_veth->ok()) << m_veth->error().toStdString();
        m_sim = std::make_unique<DisplaySimulator>(
            R"({"displays":[{"ip":"192.168.77.10","sn":"LX10AAAA0001"},{"ip":"192.168.77.11","sn":"LX10AAAA0002"}]})");
        ASSERT_TRUE(m_sim->ok()) << m_sim->error().toStdString();
        ASSERT_TRUE(m_sim->setState(kLobby, kBaseState));
        ASSERT_TRUE(m_sim->setState(kHall, kBaseState));
        ASSERT_TRUE(m_sim->clearRequests());
        m_owner = std::make_unique<QObject>();
        m_window
            = MessageTarget::create(m_owner.get(), [this](unsigned message, std::uintptr_t mask, std::intptr_t sn) {
                  EXPECT_EQ(message, WM_DEVICE_UPDATED);
                  const std::string serial = reinterpret_cast<const char*>(sn);
                  m_updates.push_back({mask, serial, serial == m_lobby.sn ? m_lobby.brightness : m_hall.brightness});
                  return std::intptr_t{0};
              });
    }

    // Queues refreshes on the task pool and waits for all of them, reading the records meanwhile as the GUI
    // thread does.
    void refresh(std::vector<DeviceItem*> records, unsigned flags, const WindowHandle& window, int delayMs = 0)
    {
        std::atomic<size_t> finished{0};
        for (DeviceItem* record : records)
            QueueRefreshDevice(
                record, flags, window, delayMs, [&finished] { ++finished; }, m_clock);
        ASSERT_TRUE(WaitUntil(
            [&] {
                for (const DeviceItem* record : records)
                    m_seen += record->brightness + static_cast<int>(record->programs.size()) + record->offsetX;
                return finished == records.size();
            },
            30000));
    }
    void refresh(unsigned flags) { refresh({&m_lobby}, flags, m_window); }

    std::unique_ptr<VethPair> m_veth;
    std::unique_ptr<DisplaySimulator> m_sim;
    std::unique_ptr<QObject> m_owner;
    WindowHandle m_window;
    std::vector<Update> m_updates;
    const TestClock m_clock{OrdinaryMorning()};
    DeviceItem m_lobby = BaseRecord(kLobby, "LX10AAAA0001");
    DeviceItem m_hall = BaseRecord(kHall, "LX10AAAA0002");
    long long m_seen = 0;
};

constexpr unsigned kPanelReads = ChangeOffset | ChangeProgramCount | ChangeBrightness | ChangeInputMode;

TEST_F(RefreshDeviceTest, ReportsWhatChangedAndWritesWhatItRead)
{
    struct Case {
        const char* what;
        QByteArray display; // state changes on the display
        unsigned flags;
        unsigned expected; // 0: no message at all
        std::vector<std::string> reads;
    };
    const std::vector<std::string> all = {"GET /lumaslab_api/api/get-offset", "GET /lumaslab_api/api/get-program-list",
        "GET /lumaslab_api/api/get-brightness", "GET /api/inputmode.json", "GET /api/rtc.json"};
    const std::vector<Case> cases = {
        {"nothing changed", "{}", kPanelReads, 0, all},
        {"brightness", R"({"brightness":30})", kPanelReads, ChangeBrightness, all},
        {"offset", R"({"offsetX":100,"offsetY":50})", kPanelReads, ChangeOffset, all},
        {"input mode", R"({"inputMode":"hdmi"})", kPanelReads, ChangeInputMode, all},
        {"playing", R"({"playing":"Default"})", kPanelReads, ChangePlaying, all},
        {"program count", R"({"programs":[{"name":"Default","isReserved":true},{"name":"Sale"},{"name":"New"}]})",
            kPanelReads, ChangeProgramCount, all},
        {"everything",
            R"({"brightness":30,"offsetX":1,"inputMode":"hdmi","playing":"Default","programs":[{"name":"Default"}]})",
            RefreshEverything, kPanelReads | ChangePlaying, all},
        {"brightness not asked for", R"({"brightness":30})", ChangeInputMode, 0,
            {"GET /api/inputmode.json", "GET /api/rtc.json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_sim->setState(kLobby, kBaseState));
        ASSERT_TRUE(m_sim->setState(kLobby, c.display));
        ASSERT_TRUE(m_sim->clearRequests());
        m_lobby = BaseRecord(kLobby, "LX10AAAA0001");
        m_updates.clear();
        refresh(c.flags);

        std::vector<std::string> reads;
        for (const SimRequest& request : m_sim->httpRequests())
            reads.push_back(PathOf(request));
        EXPECT_EQ(reads, c.reads);
        if (c.expected == 0) {
            EXPECT_TRUE(m_updates.empty());
            continue;
        }
        ASSERT_EQ(m_updates.size(), 1u);
        EXPECT_EQ(m_updates[0].mask, c.expected);
        EXPECT_EQ(m_updates[0].sn, "LX10AAAA0001");
        // The window sees the finished update while it handles the message.
        const QJsonObject display = m_sim->display(kLobby);
        EXPECT_EQ(m_updates[0].brightnessSeen, display.value(u"brightness").toInt());
        EXPECT_EQ(m_lobby.offsetX, display.value(u"offsetX").toInt());
        EXPECT_EQ(m_lobby.offsetY, display.value(u"offsetY").toInt());
        EXPECT_EQ(m_lobby.inputMode, display.value(u"inputMode").toString() == u"hdmi" ? 2 : 0);
        EXPECT_EQ(m_lobby.programs.size(), display.value(u"programs").toArray().size());
    }
    // What was not asked for stays as it was.
    EXPECT_EQ(m_lobby.brightness, 80);
}

TEST_F(RefreshDeviceTest, PausesBetweenRequestsOnlyOnceSomethingChanged)
{
    ASSERT_TRUE(m_sim->setState(kLobby, R"({"offsetX":7})"));
    refresh(kPanelReads);
    const QList<SimRequest> requests = m_sim->httpRequests();
    ASSERT_EQ(requests.size(), 5);
    // The offset changed, so every later read of this refresh waits 100 ms after the one before.
    for (qsizetype i = 1; i < 4; ++i) {
        SCOPED_TRACE(PathOf(requests[i]));
        EXPECT_GE(requests[i - 1].time.msecsTo(requests[i].time), 100);
    }
}

TEST_F(RefreshDeviceTest, RefreshesOfOneDisplayTakeTurnsAndJoinWhileWaiting)
{
    // Slow displays leave a second refresh every chance to cut in.
    ASSERT_TRUE(m_sim->setFaults(kLobby, R"({"delayMs":120})"));
    ASSERT_TRUE(m_sim->setFaults(kHall, R"({"delayMs":120})"));
    ASSERT_TRUE(m_sim->setState(kHall, R"({"brightness":20})"));
    // The second and third refresh of the lobby wait for the first and are served as one.
    refresh({&m_lobby, &m_lobby, &m_hall, &m_lobby}, kPanelReads, m_window);

    const std::vector<std::string> one = {"GET /lumaslab_api/api/get-offset", "GET /lumaslab_api/api/get-program-list",
        "GET /lumaslab_api/api/get-brightness", "GET /api/inputmode.json", "GET /api/rtc.json"};
    std::vector<std::string> expected = one;
    expected.insert(expected.end(), one.begin(), one.end());
    std::vector<std::string> lobby;
    QList<SimRequest> lobbyRequests;
    for (const SimRequest& request : m_sim->httpRequests()) {
        if (request.display == kLobby) {
            lobby.push_back(PathOf(request));
            lobbyRequests << request;
        }
    }
    ASSERT_EQ(lobby, expected);
    // The next refresh asks only after the last (delayed) answer of the one before.
    EXPECT_GE(lobbyRequests[4].time.msecsTo(lobbyRequests[5].time), 120);
    ASSERT_EQ(m_updates.size(), 1u);
    EXPECT_EQ(m_updates[0].sn, "LX10AAAA0002");
    EXPECT_EQ(m_updates[0].mask, ChangeBrightness);
    EXPECT_EQ(m_hall.brightness, 20);
}

// A display that keeps its clock-write reply coming a byte at a time costs only itself: the other display
// is refreshed meanwhile, and the pool's workers stay free for other work (uploads, schedule writes).
TEST_F(RefreshDeviceTest, ATricklingDisplayHoldsUpNoOtherDisplay)
{
    ASSERT_TRUE(m_sim->setState(kLobby, R"({"isautotime":1})"));
    ASSERT_TRUE(m_sim->setFaults(kLobby, R"({"trickleMs":1000,"paths":["/api/rtc"],"methods":["PUT"]})"));
    ASSERT_TRUE(m_sim->setState(kHall, R"({"brightness":20})"));
    // Shared with the workers, which may outlive a failed test.
    const auto lobbyDone = std::make_shared<std::atomic<int>>(0);
    const auto hallDone = std::make_shared<std::atomic<bool>>(false);
    const auto otherWorkDone = std::make_shared<std::atomic<bool>>(false);
    // More refreshes of the stuck display than the pool has workers.
    for (int i = 0; i < 4; ++i)
        QueueRefreshDevice(&m_lobby, kPanelReads, m_window, 0, [lobbyDone] { ++*lobbyDone; });
    // The refresh copies the record on this thread, so wait here with events going.
    ASSERT_TRUE(WaitUntil([this] { return m_sim->httpRequests().size() >= 6; }, 10000))
        << "the lobby's reads and its clock write";
    QElapsedTimer timer;
    timer.start();
    QueueRefreshDevice(&m_hall, kPanelReads, m_window, 0, [hallDone] { *hallDone = true; });
    SubmitTask([otherWorkDone] { *otherWorkDone = true; });
    EXPECT_TRUE(WaitUntil([&] { return *hallDone && *otherWorkDone; }, 10000));
    const qint64 hallMs = timer.elapsed();
    RecordProperty("hall_refresh_ms", static_cast<int>(hallMs));
    EXPECT_EQ(*lobbyDone, 0) << "the lobby's clock write is still under way";
    ASSERT_EQ(m_updates.size(), 1u);
    EXPECT_EQ(m_updates[0].sn, "LX10AAAA0002");
    EXPECT_EQ(m_hall.brightness, 20);
    const QList<SimRequest> requests = m_sim->httpRequests();
    ASSERT_GE(requests.size(), 6);
    EXPECT_EQ(PathOf(requests[5]), "PUT /api/rtc");
    EXPECT_EQ(requests[5].display, kLobby);

    // Gone, the display ends the exchange at once, and the refreshes waiting behind it follow.
    m_sim.reset();
    EXPECT_TRUE(WaitUntil([&] { return *lobbyDone == 4; }, 30000));
}

TEST_F(RefreshDeviceTest, ADisplayFollowingThePcClockGetsItOnEveryRefresh)
{
    ASSERT_TRUE(m_sim->setState(kLobby, R"({"isautotime":1,"clockOffsetSeconds":-7200})"));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(m_sim->clearRequests());
        refresh(0);
        const QList<SimRequest> requests = m_sim->httpRequests();
        ASSERT_EQ(requests.size(), 2);
        EXPECT_EQ(PathOf(requests[0]), "GET /api/rtc.json");
        EXPECT_EQ(PathOf(requests[1]), "PUT /api/rtc");
        EXPECT_EQ(requests[1].body.toStdString(),
            R"({"isautotime":1,"isautotimezone":0,"time":"2024-02-20 10:00:00","timezone":0})"
            "\n")
            << "the computer's time";
        ASSERT_TRUE(m_sim->setState(kLobby, R"({"clockOffsetSeconds":-7200})"));
    }
    EXPECT_TRUE(m_updates.empty());

    ASSERT_TRUE(m_sim->setState(kLobby, R"({"isautotime":0})"));
    ASSERT_TRUE(m_sim->clearRequests());
    refresh(0);
    ASSERT_EQ(m_sim->httpRequests().size(), 1) << "a display on its own clock is left alone";
}

// A refresh that read the display's status with every request answered says when, and how far off the
// display's clock was unless it set that clock itself; one that did not leaves the last such read as it was.
TEST_F(RefreshDeviceTest, ARefreshAnsweredInFullSaysWhenItReadTheStatus)
{
    // The simulated clock runs with the real time; the test's clock stands still in another year.
    const long long realFromTestClock = m_clock.now().secsTo(QDateTime::currentDateTime());
    const struct {
        const char* what;
        QByteArray display;
        QByteArray faults;
        unsigned flags;
        bool read;
        std::optional<long long> offset;
    } cases[] = {
        {"everything answered", R"({"clockOffsetSeconds":-90})", "{}", RefreshEverything, true, -90},
        {"a clock the refresh sets", R"({"isautotime":1,"clockOffsetSeconds":-90})", "{}", RefreshEverything, true,
            std::nullopt},
        {"the brightness refused", "{}", R"({"status":500,"paths":["/lumaslab_api/api/get-brightness"]})",
            RefreshEverything, false, std::nullopt},
        {"the clock unanswered", "{}", R"({"status":503,"paths":["/api/rtc.json"]})", RefreshEverything, false,
            std::nullopt},
        {"the brightness not asked for", "{}", "{}", ChangeProgramCount | ChangeInputMode, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(m_sim->setState(kLobby, kBaseState));
        ASSERT_TRUE(m_sim->setState(kLobby, c.display));
        ASSERT_TRUE(m_sim->setFaults(kLobby, c.faults));
        m_lobby = BaseRecord(kLobby, "LX10AAAA0001");
        refresh(c.flags);
        EXPECT_EQ(m_lobby.statusReadAt.isValid(), c.read);
        if (!c.read) {
            EXPECT_FALSE(m_lobby.clockOffsetSeconds);
            continue;
        }
        EXPECT_EQ(m_lobby.statusReadAt, m_clock.now());
        ASSERT_EQ(m_lobby.clockOffsetSeconds.has_value(), c.offset.has_value());
        if (c.offset) {
            EXPECT_NEAR(static_cast<double>(*m_lobby.clockOffsetSeconds - realFromTestClock),
                static_cast<double>(*c.offset), 3);
        }
    }
}

TEST_F(RefreshDeviceTest, NothingIsWrittenOnceTheWindowIsGone)
{
    ASSERT_TRUE(m_sim->setState(kLobby, R"({"brightness":30})"));
    m_owner.reset();
    refresh(kPanelReads);
    EXPECT_EQ(m_lobby.brightness, 80);
    EXPECT_TRUE(m_updates.empty());
}

} // namespace
