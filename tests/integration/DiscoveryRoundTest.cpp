#include "comm/UdpSocket.h"
#include "devices/DeviceDiscover.h"
#include "devices/LegacyDevices.h"
#include "shell/JsonUtil.h"

#include "LogCapture.h"
#include "TestEnv.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace {

constexpr std::uint16_t kPort = 9041;

struct Answer {
    std::string from; // the display's address; the answer leaves from it
    std::string text;
};

// Displays on local addresses: one socket takes each round's broadcast, then every answer of that
// round leaves from its display's own address, in the given order.
class FakeDisplays {
public:
    explicit FakeDisplays(std::vector<std::vector<Answer>> rounds) : m_rounds(std::move(rounds))
    {
        m_listener.enableBroadcast();
        m_ready = m_listener.bind(0, kPort);
        m_thread = std::thread([this] { serve(); });
    }
    ~FakeDisplays() { m_thread.join(); }
    bool ready() const { return m_ready; }
    std::vector<std::string> requests() const
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    void serve()
    {
        for (const std::vector<Answer>& round : m_rounds) {
            char buffer[256] = {};
            std::uint32_t from = 0;
            std::uint16_t fromPort = 0;
            const int count = m_listener.receive(buffer, sizeof buffer, from, 5000, nullptr, &fromPort);
            if (count < 0)
                return;
            {
                std::lock_guard lock(m_mutex);
                m_requests.emplace_back(buffer, static_cast<size_t>(count));
            }
            for (const Answer& answer : round) {
                UdpSocket display;
                std::uint32_t address = 0;
                ParseDottedAddress(answer.from, address);
                display.bind(address, 0);
                display.sendTo(from, fromPort, answer.text);
            }
        }
    }

    std::vector<std::vector<Answer>> m_rounds;
    UdpSocket m_listener;
    bool m_ready = false;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::string> m_requests;
};

std::string UdpAnswer(const std::string& serial, const std::string& name = "Screen")
{
    return R"({"serial":")" + serial + R"(","terminateName":")" + name + R"(","other":1})";
}

std::string InfoPage(const std::string& sn, const std::string& model = "LX-C1")
{
    return R"({"sn":")" + sn + R"(","model":")" + model + R"(","width":288,"height":972,"action":2})";
}

class DiscoveryRoundTest : public testing::Test {
protected:
    void SetUp() override
    {
        LUMASLAB_REQUIRE_NETNS();
        // The USB and hotspot addresses of a display, made local in this namespace.
        for (const char* address : {"192.168.42.129/32", "192.168.43.1/32"})
            ASSERT_EQ(RunProgram(QStringLiteral("ip"),
                          {QStringLiteral("addr"), QStringLiteral("add"), QString::fromLatin1(address),
                              QStringLiteral("dev"), QStringLiteral("lo")}),
                0);
        m_discover = std::make_unique<DeviceDiscover>(services(), DiscoveryTimings{0, 300, 3000, 500}, kPort);
    }

    // Pages from the test's table, notices into the test's list, the loopback interface as the network. A
    // host with a page answers 404 for the others; a host without any, or one told to be slow, answers none.
    DiscoveryServices services()
    {
        DiscoveryServices services;
        services.getPage = [this](const std::string& url, int timeoutMs, HttpOutcome* outcome) {
            if (m_beforeFetch)
                m_beforeFetch();
            std::lock_guard lock(m_mutex);
            m_fetched.push_back(url);
            m_timeouts.push_back(timeoutMs);
            if (m_throwOnce.erase(url) != 0)
                throw std::runtime_error("probe failed part-way");
            const std::string host = url.substr(0, url.find('/', 7) + 1);
            const auto page = m_pages.find(url);
            const bool hostAnswers = m_slow.count(host) == 0
                && std::any_of(
                    m_pages.begin(), m_pages.end(), [&](const auto& item) { return item.first.starts_with(host); });
            if (outcome)
                *outcome = !hostAnswers     ? HttpOutcome::NoAnswer
                    : page == m_pages.end() ? HttpOutcome::Refused
                                            : HttpOutcome::Answered;
            return page == m_pages.end() || !hostAnswers ? std::string() : page->second;
        };
        services.notify = [this](const DeviceInfo& record) {
            std::lock_guard lock(m_mutex);
            m_notices.push_back(record);
        };
        // 127.255.255.255 reaches the fake displays' socket on loopback.
        services.interfaces = [] {
            return std::vector<InterfaceAddress>{{0x7f000001u, 0xff000000u, true}, {0x7f000001u, 0xff000000u, false}};
        };
        return services;
    }

    // Runs rounds with the displays answering as given, and returns the notices of each round.
    std::vector<std::vector<DeviceInfo>> runRounds(std::vector<std::vector<Answer>> rounds)
    {
        const size_t count = rounds.size();
        FakeDisplays displays(std::move(rounds));
        EXPECT_TRUE(displays.ready());
        std::vector<std::vector<DeviceInfo>> notices;
        for (size_t i = 0; i < count; ++i) {
            m_discover->DiscoveryRound();
            std::lock_guard lock(m_mutex);
            notices.push_back(std::move(m_notices));
            m_notices.clear();
        }
        m_requests = displays.requests();
        return notices;
    }
    size_t fetchCount()
    {
        std::lock_guard lock(m_mutex);
        return m_fetched.size();
    }
    void setPage(const std::string& url, const std::string& body)
    {
        std::lock_guard lock(m_mutex);
        m_pages[url] = body;
    }

    void throwOnce(const std::string& url)
    {
        std::lock_guard lock(m_mutex);
        m_throwOnce.insert(url);
    }

    std::mutex m_mutex;
    std::map<std::string, std::string> m_pages;
    std::set<std::string> m_throwOnce;
    std::set<std::string> m_slow; // "http://ADDRESS/": pages there take longer than any probe waits
    std::vector<std::string> m_fetched;
    std::vector<int> m_timeouts;
    std::vector<DeviceInfo> m_notices;
    std::vector<std::string> m_requests;
    std::function<void()> m_beforeFetch; // set only while no round runs
    std::unique_ptr<DeviceDiscover> m_discover;
};

TEST_F(DiscoveryRoundTest, NewDisplaysAreProbedOnceAndReportedAtTheEndOfEveryRound)
{
    setPage("http://127.0.0.21/lumaslab_api/api/get-device-info", InfoPage("LX21"));
    setPage("http://127.0.0.22/lumaslab_api/api/get-device-info", InfoPage("LX22", "LX-A1"));
    const std::vector<Answer> answers
        = {{"127.0.0.22", UdpAnswer("SER000022", "Window")}, {"127.0.0.21", UdpAnswer("SER000021", "Lobby")}};
    const auto rounds = runRounds({answers, answers});

    ASSERT_EQ(m_requests.size(), 2u);
    EXPECT_EQ(m_requests[0], R"({"mType":71,"netType":1})");
    ASSERT_EQ(rounds[0].size(), 2u);
    // Reported in order of their serial numbers.
    EXPECT_EQ(rounds[0][0].sn, "LX21");
    EXPECT_EQ(rounds[0][0].ip, "127.0.0.21");
    EXPECT_EQ(rounds[0][0].name, "Lobby");
    EXPECT_EQ(rounds[0][0].connectionType, ConnectionNetwork);
    EXPECT_EQ(rounds[0][0].action, ActionFound);
    EXPECT_EQ(rounds[0][0].missingHeartBeatCount, 0);
    EXPECT_EQ(rounds[0][1].model, "LX-A1");
    EXPECT_EQ(rounds[1].size(), 2u);
    EXPECT_EQ(fetchCount(), 2u) << "known serials are never probed again";
    EXPECT_EQ(m_timeouts, (std::vector<int>{3000, 3000}));
}

TEST_F(DiscoveryRoundTest, FirstAnswerWinsExceptTheUsbAddressWhichIsReportedAtOnce)
{
    setPage("http://127.0.0.31/lumaslab_api/api/get-device-info", InfoPage("LX31"));
    setPage("http://192.168.42.129/lumaslab_api/api/get-device-info", InfoPage("LX31"));
    setPage("http://127.0.0.41/lumaslab_api/api/get-device-info", InfoPage("LX41"));
    // The same display reached through the USB cable as well: one record, which follows the USB address.
    const auto rounds = runRounds({
        {{"127.0.0.31", UdpAnswer("SER000031")}},
        {{"127.0.0.41", UdpAnswer("SER000041")}, {"192.168.42.129", UdpAnswer("SER000031")},
            {"127.0.0.31", UdpAnswer("SER000031")}},
        {{"127.0.0.31", UdpAnswer("SER000031")}, {"192.168.42.129", UdpAnswer("SER000031")}},
    });
    ASSERT_EQ(rounds[0].size(), 1u);
    EXPECT_EQ(rounds[0][0].ip, "127.0.0.31");

    // The USB answer is reported during listening, before the display found earlier in the round, and not
    // again at the end; a later answer from the other address does not take the address back.
    ASSERT_EQ(rounds[1].size(), 2u);
    EXPECT_EQ(rounds[1][0].sn, "LX31");
    EXPECT_EQ(rounds[1][0].ip, "192.168.42.129");
    EXPECT_EQ(rounds[1][0].connectionType, ConnectionUsb);
    EXPECT_EQ(rounds[1][1].sn, "LX41");
    // Heard first from the other address, the USB answer still wins.
    ASSERT_EQ(rounds[2].size(), 1u);
    EXPECT_EQ(rounds[2][0].ip, "192.168.42.129");
    EXPECT_EQ(m_discover->table().at("LX31").ip, "192.168.42.129");
    EXPECT_EQ(m_discover->table().size(), 2u);
}

TEST_F(DiscoveryRoundTest, HotspotAddressGivesItsConnectionType)
{
    setPage("http://192.168.43.1/lumaslab_api/api/get-device-info", InfoPage("LX43"));
    const auto rounds = runRounds({{{"192.168.43.1", UdpAnswer("SER000043")}}});
    ASSERT_EQ(rounds[0].size(), 1u);
    EXPECT_EQ(rounds[0][0].connectionType, ConnectionHotspot);
}

TEST_F(DiscoveryRoundTest, LegacyDisplaysGetTheDefaultInfoAndAnSlxSerial)
{
    const std::string known = *LegacySerials().begin();
    const std::string unknown = "ABCDEF123456";
    // Legacy displays serve neither info page, only the legacy page with their serial.
    setPage("http://127.0.0.50/api/info.json", R"({"info":{"serialno":")" + known + R"("}})");
    setPage("http://127.0.0.51/api/info.json", R"({"info":{"serialno":")" + unknown + R"("}})");
    setPage("http://127.0.0.52/device_info.html", InfoPage("OLD52", "Older"));
    const auto rounds = runRounds({{{"127.0.0.50", UdpAnswer(known)}, {"127.0.0.51", UdpAnswer(unknown)},
        {"127.0.0.52", UdpAnswer("SER000052")}}});
    std::map<std::string, DeviceInfo> bySerialIp;
    for (const DeviceInfo& notice : rounds[0])
        bySerialIp[notice.ip] = notice;
    ASSERT_EQ(bySerialIp.size(), 3u);
    EXPECT_EQ(bySerialIp["127.0.0.50"].sn, "SLX" + known.substr(6));
    EXPECT_EQ(bySerialIp["127.0.0.50"].model, "Glowpad1.9");
    EXPECT_EQ(bySerialIp["127.0.0.50"].width, 288);
    EXPECT_EQ(bySerialIp["127.0.0.51"].sn, "SLX123456");
    EXPECT_EQ(bySerialIp["127.0.0.51"].model, "Glowpad");
    EXPECT_EQ(bySerialIp["127.0.0.52"].sn, "OLD52");
    EXPECT_EQ(bySerialIp["127.0.0.52"].model, "Older");

    // The info page answering later changes nothing: a known serial is not probed again.
    setPage("http://127.0.0.51/lumaslab_api/api/get-device-info", InfoPage("LX51"));
    const auto again = runRounds({{{"127.0.0.51", UdpAnswer(unknown)}}});
    ASSERT_EQ(again[0].size(), 1u);
    EXPECT_EQ(again[0][0].sn, "SLX123456");
}

TEST_F(DiscoveryRoundTest, BadAnswersAreIgnoredAndTheRoundGoesOn)
{
    setPage("http://127.0.0.61/lumaslab_api/api/get-device-info", InfoPage("LX61"));
    const std::string oversized = UdpAnswer("SER000099", std::string(400, 'n'));
    const auto rounds = runRounds({{{"127.0.0.60", "not json"}, {"127.0.0.60", UdpAnswer("SHORT")},
        {"127.0.0.60", R"({"terminateName":"no serial"})"}, {"127.0.0.60", oversized},
        {"127.0.0.61", UdpAnswer("SER000061")}}});
    ASSERT_EQ(rounds[0].size(), 1u);
    EXPECT_EQ(rounds[0][0].sn, "LX61");
    EXPECT_EQ(m_discover->table().size(), 1u);
}

// Only a page decides what answers at an address: one that gives no answer in time is asked again next
// round, one that answers but names no display (no info page, no legacy page) is never listed.
TEST_F(DiscoveryRoundTest, AddressIsListedOnlyOnceItsPageNamesADisplay)
{
    setPage("http://127.0.0.40/lumaslab_api/api/get-device-info", InfoPage("LX40", "LX-A1"));
    m_slow.insert("http://127.0.0.40/");
    setPage("http://127.0.0.41/index.html", "a web server, no display");
    // An answer without a name: the name is read from the display's name page.
    setPage("http://127.0.0.42/lumaslab_api/api/get-device-info", InfoPage("LX42"));
    setPage("http://127.0.0.42/api/terminal.json", R"({"name":"Foyer","leddescription":""})");
    const std::vector<Answer> answers = {{"127.0.0.40", UdpAnswer("SER000040")}, {"127.0.0.41", UdpAnswer("SER000041")},
        {"127.0.0.42", R"({"serial":"SER000042"})"}};
    const auto first = runRounds({answers});
    ASSERT_EQ(first[0].size(), 1u);
    EXPECT_EQ(first[0][0].sn, "LX42");
    EXPECT_EQ(first[0][0].name, "Foyer");

    m_slow.clear();
    const auto second = runRounds({answers});
    ASSERT_EQ(second[0].size(), 2u);
    EXPECT_EQ(second[0][0].sn, "LX40");
    EXPECT_EQ(second[0][0].model, "LX-A1");
    EXPECT_EQ(second[0][1].sn, "LX42");
    EXPECT_EQ(m_discover->table().size(), 2u);
}

// One address is one display. Answers naming other serials from an address already confirmed cost one look
// at its page per round and change nothing while the page names the same display; once the page names
// another display, that one is listed there.
TEST_F(DiscoveryRoundTest, AnswersNamingOtherSerialsReplaceNothingUntilThePageDoes)
{
    setPage("http://127.0.0.21/lumaslab_api/api/get-device-info", InfoPage("LX21"));
    runRounds({{{"127.0.0.21", UdpAnswer("SER000021", "Lobby")}}});
    const size_t probesBefore = fetchCount();

    std::vector<Answer> flood;
    for (int i = 0; i < 200; ++i)
        flood.push_back({"127.0.0.21", UdpAnswer("MADEUP" + std::to_string(100000 + i), "Flood")});
    flood.push_back({"127.0.0.21", UdpAnswer("SER000021", "Lobby")});
    const auto flooded = runRounds({flood, flood});
    for (const auto& round : flooded) {
        ASSERT_EQ(round.size(), 1u);
        EXPECT_EQ(round[0].sn, "LX21");
        EXPECT_EQ(round[0].name, "Lobby");
    }
    EXPECT_EQ(fetchCount() - probesBefore, 2u) << "one look at the page per round";
    EXPECT_EQ(m_discover->table().size(), 1u);
    EXPECT_EQ(m_discover->addressCount(), 1u);

    setPage("http://127.0.0.21/lumaslab_api/api/get-device-info", InfoPage("LX99"));
    const auto replaced = runRounds({{{"127.0.0.21", UdpAnswer("SER000099", "Hall")}}});
    ASSERT_EQ(replaced[0].size(), 1u);
    EXPECT_EQ(replaced[0][0].sn, "LX99");
    EXPECT_EQ(replaced[0][0].name, "Hall");
    EXPECT_EQ(m_discover->table().at("LX21").action, ActionUpdate) << "not heard: the address is another's now";
}

// Two displays that claim one serial number are both listed, each with its own address and name; the one
// that answered second is listed by its address, and that is logged once.
TEST_F(DiscoveryRoundTest, TwoDisplaysClaimingOneSerialAreBothListed)
{
    LogCapture log(3);
    setPage("http://127.0.0.11/lumaslab_api/api/get-device-info", InfoPage("LX1", "LX-A1"));
    setPage("http://127.0.0.12/lumaslab_api/api/get-device-info", InfoPage("LX1", "LX-C1"));
    const std::vector<Answer> answers
        = {{"127.0.0.11", UdpAnswer("SER000001", "Lobby")}, {"127.0.0.12", UdpAnswer("SER000001", "Hall")}};
    const auto rounds = runRounds({answers, answers});
    for (const auto& round : rounds) {
        ASSERT_EQ(round.size(), 2u);
        EXPECT_EQ(round[0].sn, "LX1");
        EXPECT_EQ(round[0].ip, "127.0.0.11");
        EXPECT_EQ(round[0].name, "Lobby");
        EXPECT_EQ(round[0].model, "LX-A1");
        EXPECT_EQ(round[1].sn, "LX1@127.0.0.12");
        EXPECT_EQ(round[1].ip, "127.0.0.12");
        EXPECT_EQ(round[1].name, "Hall");
        EXPECT_EQ(round[1].model, "LX-C1");
    }
    EXPECT_EQ(log.messages(QStringLiteral("Info")).filter(QStringLiteral("LX1@127.0.0.12")).size(), 1);
}

// A display reported lost is forgotten once it stays silent past its bound; addresses that were never
// confirmed go sooner. Found again later, it is simply new.
TEST_F(DiscoveryRoundTest, LostDisplaysAndUnconfirmedAddressesAreForgotten)
{
    DiscoveryTimings timings{0, 300, 3000, 500};
    timings.forgetAfterRounds = 2;
    m_discover = std::make_unique<DeviceDiscover>(services(), timings, kPort);
    setPage("http://127.0.0.24/lumaslab_api/api/get-device-info", InfoPage("LX24"));
    runRounds({{{"127.0.0.24", UdpAnswer("SER000024")}, {"127.0.0.25", UdpAnswer("SER000025")}}});
    setPage("http://127.0.0.24/lumaslab_api/api/get-device-info", "");
    EXPECT_EQ(m_discover->addressCount(), 2u);
    const auto silent = runRounds({{}, {}, {}, {}, {}, {}});
    ASSERT_EQ(silent[2].size(), 1u);
    EXPECT_EQ(silent[2][0].action, ActionLost);
    EXPECT_TRUE(m_discover->table().empty());
    EXPECT_EQ(m_discover->addressCount(), 0u);
}

TEST_F(DiscoveryRoundTest, SilentDisplayIsCheckedOnceAfterThreeRoundsThenFoundOrLost)
{
    setPage("http://127.0.0.71/lumaslab_api/api/get-device-info", InfoPage("LX71"));
    setPage("http://127.0.0.72/lumaslab_api/api/get-device-info", InfoPage("LX72"));
    const std::vector<Answer> both = {{"127.0.0.71", UdpAnswer("SER000071")}, {"127.0.0.72", UdpAnswer("SER000072")}};
    runRounds({both});
    // 71 still serves its info page with the same sn; 72's address now belongs to another display.
    setPage("http://127.0.0.72/lumaslab_api/api/get-device-info", InfoPage("OTHER"));
    const size_t probesBefore = fetchCount();
    const auto silent = runRounds({{}, {}, {}, {}});
    EXPECT_TRUE(silent[0].empty());
    EXPECT_TRUE(silent[1].empty());
    ASSERT_EQ(silent[2].size(), 2u);
    EXPECT_EQ(silent[2][0].sn, "LX71");
    EXPECT_EQ(silent[2][0].action, ActionFound);
    EXPECT_EQ(silent[2][0].missingHeartBeatCount, 0);
    EXPECT_EQ(silent[2][1].sn, "LX72");
    EXPECT_EQ(silent[2][1].action, ActionLost);
    EXPECT_EQ(silent[2][1].missingHeartBeatCount, 3);
    EXPECT_TRUE(silent[3].empty()) << "a lost display is reported once";
    EXPECT_EQ(fetchCount() - probesBefore, 2u);

    const auto back = runRounds({{{"127.0.0.72", UdpAnswer("SER000072")}}});
    ASSERT_EQ(back[0].size(), 1u);
    EXPECT_EQ(back[0][0].sn, "LX72");
    EXPECT_EQ(back[0][0].action, ActionFound);
}

// Displays that fall silent together are checked side by side: one after the other, a row of displays
// that are gone would hold back every report for the seconds each check waits. Each still gets exactly
// its own check, and the reports keep their order.
TEST_F(DiscoveryRoundTest, SilentDisplaysOfOneRoundAreCheckedSideBySide)
{
    constexpr int kDisplays = 4;
    std::vector<Answer> answers;
    for (int i = 0; i < kDisplays; ++i) {
        const std::string number = std::to_string(90 + i);
        setPage("http://127.0.0." + number + "/lumaslab_api/api/get-device-info", InfoPage("LX" + number));
        answers.push_back({"127.0.0." + number, UdpAnswer("SER0000" + number)});
    }
    runRounds({answers});
    const size_t probesBefore = fetchCount();

    // Every check's probe waits until all of them are under way, for two seconds at most.
    std::mutex mutex;
    std::condition_variable changed;
    int underWay = 0;
    int most = 0;
    bool allThere = false;
    m_beforeFetch = [&] {
        std::unique_lock lock(mutex);
        most = std::max(most, ++underWay);
        allThere = allThere || underWay == kDisplays;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::seconds(2), [&] { return allThere; });
        --underWay;
    };
    const auto silent = runRounds({{}, {}, {}});
    m_beforeFetch = nullptr;

    EXPECT_EQ(most, kDisplays);
    ASSERT_EQ(silent[2].size(), static_cast<size_t>(kDisplays));
    for (int i = 0; i < kDisplays; ++i) {
        EXPECT_EQ(silent[2][i].sn, "LX" + std::to_string(90 + i));
        EXPECT_EQ(silent[2][i].action, ActionFound);
    }
    std::lock_guard lock(m_mutex);
    const std::set<std::string> probed(m_fetched.begin() + static_cast<std::ptrdiff_t>(probesBefore), m_fetched.end());
    EXPECT_EQ(m_fetched.size() - probesBefore, static_cast<size_t>(kDisplays));
    EXPECT_EQ(probed.size(), static_cast<size_t>(kDisplays)) << "one probe for each display";
}

// A probe that fails part-way abandons its round; the display is probed afresh in the next one and
// never reported under an empty serial number.
TEST_F(DiscoveryRoundTest, ProbeThatThrowsLeavesNoHalfRecord)
{
    const std::string info = "http://127.0.0.73/lumaslab_api/api/get-device-info";
    setPage(info, InfoPage("LX73"));
    throwOnce(info);
    const std::vector<Answer> answer = {{"127.0.0.73", UdpAnswer("SER000073")}};
    FakeDisplays displays({answer, answer});
    m_discover->RunRounds(2);
    std::lock_guard lock(m_mutex);
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(m_notices[0].sn, "LX73");
    EXPECT_EQ(m_discover->table().at("LX73").ip, "127.0.0.73");
}

// A liveness check that fails part-way still ends in one report: lost.
TEST_F(DiscoveryRoundTest, LivenessCheckThatThrowsReportsTheDisplayLostOnce)
{
    const std::string info = "http://127.0.0.74/lumaslab_api/api/get-device-info";
    setPage(info, InfoPage("LX74"));
    runRounds({{{"127.0.0.74", UdpAnswer("SER000074")}}});
    throwOnce(info);
    const auto silent = runRounds({{}, {}, {}, {}, {}});
    ASSERT_EQ(silent[2].size(), 1u);
    EXPECT_EQ(silent[2][0].action, ActionLost);
    for (int i : {0, 1, 3, 4})
        EXPECT_TRUE(silent[i].empty()) << "round " << i;
}

// Answers that keep coming closer together than the silence that ends listening cannot hold a round
// open: it ends at its deadline, and the answers handled by then are reported.
TEST_F(DiscoveryRoundTest, StreamOfAnswersCannotKeepTheRoundOpen)
{
    setPage("http://127.0.0.75/lumaslab_api/api/get-device-info", InfoPage("LX75"));
    std::atomic<bool> stop{false};
    UdpSocket listener;
    listener.enableBroadcast();
    ASSERT_TRUE(listener.bind(0, kPort));
    std::thread chatter([&] {
        char buffer[256] = {};
        std::uint32_t from = 0;
        std::uint16_t fromPort = 0;
        if (listener.receive(buffer, sizeof buffer, from, 5000, &stop, &fromPort) < 0)
            return;
        UdpSocket display;
        std::uint32_t address = 0;
        ParseDottedAddress("127.0.0.75", address);
        display.bind(address, 0);
        // Long past the deadline, but not forever: a round without one would still end, late.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        while (!stop && std::chrono::steady_clock::now() < giveUp) {
            display.sendTo(from, fromPort, UdpAnswer("SER000075"));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    DeviceDiscover discover(services(), DiscoveryTimings{0, 300, 3000, 500, 1000}, kPort);
    const auto started = std::chrono::steady_clock::now();
    discover.DiscoveryRound();
    const auto took = std::chrono::steady_clock::now() - started;
    stop = true;
    chatter.join();
    EXPECT_LT(took, std::chrono::seconds(5)) << "the answers never stop; only the deadline ends the round";
    std::lock_guard lock(m_mutex);
    ASSERT_EQ(m_notices.size(), 1u);
    EXPECT_EQ(m_notices[0].sn, "LX75");
}

TEST_F(DiscoveryRoundTest, LivenessFallsBackToTheInfoJsonSerial)
{
    const std::string legacy = *LegacySerials().begin();
    setPage("http://127.0.0.80/api/info.json", R"({"info":{"serialno":")" + legacy + R"("}})");
    ASSERT_EQ(runRounds({{{"127.0.0.80", UdpAnswer(legacy)}}})[0].size(), 1u);
    const auto silent = runRounds({{}, {}, {}});
    ASSERT_EQ(silent[2].size(), 1u);
    EXPECT_EQ(silent[2][0].action, ActionFound);
    std::lock_guard lock(m_mutex);
    EXPECT_EQ(m_timeouts.back(), 3000); // the legacy page after the info.json probe
    EXPECT_NE(std::find(m_timeouts.begin(), m_timeouts.end(), 500), m_timeouts.end());
}

TEST_F(DiscoveryRoundTest, ThreadRunsRoundsUntilAskedToStop)
{
    setPage("http://127.0.0.90/lumaslab_api/api/get-device-info", InfoPage("LX90"));
    FakeDisplays displays({{{"127.0.0.90", UdpAnswer("SER000090")}}});
    m_discover->start();
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard lock(m_mutex);
        return !m_notices.empty();
    }));
    m_discover.reset(); // stops and joins the thread
}

// The command line runs rounds on its own thread: each round reports what answered in it, and the
// pause comes only between rounds.
TEST_F(DiscoveryRoundTest, RunRoundsReportsEveryRoundOnTheCallingThread)
{
    setPage("http://127.0.0.91/lumaslab_api/api/get-device-info", InfoPage("LX91"));
    const std::vector<Answer> answer = {{"127.0.0.91", UdpAnswer("SER000091")}};
    FakeDisplays displays({answer, answer});
    m_discover->RunRounds(2);
    std::lock_guard lock(m_mutex);
    ASSERT_EQ(m_notices.size(), 2u);
    EXPECT_EQ(m_notices[0].sn, "LX91");
    EXPECT_EQ(m_notices[1].sn, "LX91");
    EXPECT_EQ(m_fetched.size(), 1u);
}

TEST(FetchDeviceInfoTest, TakesTheInfoPageElseTheOlderOne)
{
    std::map<std::string, std::string> pages = {
        {"http://10.1.1.1/lumaslab_api/api/get-device-info", R"({"sn":"NEW","model":"LX-A1"})"},
        {"http://10.1.1.2/device_info.html", R"({"sn":"OLD","model":"LX-C1"})"},
    };
    std::vector<std::pair<std::string, int>> asked;
    const ProbeFetcher fetch = [&](const std::string& url, int timeoutMs) {
        asked.emplace_back(url, timeoutMs);
        const auto page = pages.find(url);
        return page == pages.end() ? std::string() : page->second;
    };
    DeviceInfo record;
    ASSERT_TRUE(FetchDeviceInfo(fetch, "10.1.1.1", 3000, record));
    EXPECT_EQ(record.sn, "NEW");
    ASSERT_TRUE(FetchDeviceInfo(fetch, "10.1.1.2", 3000, record));
    EXPECT_EQ(record.sn, "OLD");
    EXPECT_EQ(record.model, "LX-C1");
    record.name = "kept";
    EXPECT_FALSE(FetchDeviceInfo(fetch, "10.1.1.3", 3000, record));
    EXPECT_EQ(record.name, "kept");
    EXPECT_EQ(asked.size(), 5u);
    EXPECT_EQ(asked.back(), std::make_pair(std::string("http://10.1.1.3/device_info.html"), 3000));

    EXPECT_EQ(ConnectionTypeForAddress("192.168.42.129"), ConnectionUsb);
    EXPECT_EQ(ConnectionTypeForAddress("192.168.43.1"), ConnectionHotspot);
    EXPECT_EQ(ConnectionTypeForAddress("192.168.77.10"), ConnectionNetwork);
}

} // namespace

namespace {

// A display asked directly at an address the user added, and later heard by broadcast too: one record,
// found both ways, kept under its discovery serial once it answers one; an address heard from is not asked.
TEST_F(DiscoveryRoundTest, DisplayAskedDirectlyAndHeardByBroadcastIsOneRecord)
{
    DiscoveryServices direct = services();
    direct.addresses = [] { return std::vector<std::string>{"127.0.0.51", "127.0.0.52"}; };
    direct.getAddressPage = [this](const std::string& url, int timeoutMs, HttpOutcome* outcome) {
        EXPECT_EQ(timeoutMs, 1500);
        std::lock_guard lock(m_mutex);
        m_fetched.push_back(url);
        const auto page = m_pages.find(url);
        *outcome = page == m_pages.end() ? HttpOutcome::NoAnswer : HttpOutcome::Answered;
        return page == m_pages.end() ? std::string() : page->second;
    };
    m_discover = std::make_unique<DeviceDiscover>(direct, DiscoveryTimings{0, 300, 3000, 500}, kPort);
    setPage("http://127.0.0.51/lumaslab_api/api/get-device-info", InfoPage("LX51"));
    const auto rounds = runRounds({{}, {{"127.0.0.51", UdpAnswer("SER000051", "Hall")}}, {}});
    ASSERT_EQ(rounds[0].size(), 1u);
    EXPECT_EQ(rounds[0][0].sn, "LX51");
    EXPECT_EQ(rounds[0][0].ip, "127.0.0.51");
    EXPECT_EQ(rounds[0][0].action, ActionFound);
    ASSERT_EQ(rounds[1].size(), 1u);
    EXPECT_EQ(rounds[1][0].name, "Hall");
    ASSERT_EQ(rounds[2].size(), 1u);
    EXPECT_EQ(rounds[2][0].sn, "LX51");
    EXPECT_EQ(m_discover->table().size(), 1u);
    EXPECT_EQ(m_discover->table().count("LX51"), 1u);
    // Round 1: both addresses (the silent one once) and the name of the one found; round 2: the broadcast
    // probe of a serial not heard from there before and the silent address only; round 3: both addresses
    // again. Side by side, in any order.
    std::sort(m_fetched.begin(), m_fetched.end());
    EXPECT_EQ(m_fetched,
        (std::vector<std::string>{"http://127.0.0.51/api/terminal.json",
            "http://127.0.0.51/lumaslab_api/api/get-device-info", "http://127.0.0.51/lumaslab_api/api/get-device-info",
            "http://127.0.0.51/lumaslab_api/api/get-device-info", "http://127.0.0.52/lumaslab_api/api/get-device-info",
            "http://127.0.0.52/lumaslab_api/api/get-device-info",
            "http://127.0.0.52/lumaslab_api/api/get-device-info"}));
}

} // namespace
