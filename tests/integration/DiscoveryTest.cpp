#include "comm/CHttpClient.h"
#include "devices/DeviceDiscover.h"
#include "devices/LegacyDevices.h"
#include "shell/TextUtil.h"

#include "DisplaySimulator.h"
#include "TestEnv.h"
#include "VethPair.h"

#include <algorithm>
#include <mutex>
#include <set>

namespace {

const std::string kLegacyKnown = *LegacySerials().begin();

// Several displays on one test network behind a veth pair, one of them on the USB address, found
// by the real discovery code through the real HTTP client.
class DiscoveryTest : public testing::Test {
protected:
    void SetUp() override
    {
        LUMASLAB_REQUIRE_NETNS();
        m_veth = std::make_unique<VethPair>(QStringLiteral("lmh0"), QStringList{QStringLiteral("192.168.77.1/24")},
            QStringLiteral("lmd0"),
            QStringList{QStringLiteral("192.168.77.10/24"), QStringLiteral("192.168.77.11/24"),
                QStringLiteral("192.168.77.12/24"), QStringLiteral("192.168.77.13/24"),
                QStringLiteral("192.168.77.14/24"), QStringLiteral("192.168.77.15/24"),
                QStringLiteral("192.168.42.129/24")});
        ASSERT_TRUE(m_veth->ok()) << m_veth->error().toStdString();
        const std::string fleet = R"({"displays":[
            {"ip":"192.168.77.10","sn":"LX10000A","name":"Lobby","model":"LX-A1"},
            {"ip":"192.168.77.11","sn":"LX10000B","name":"Window","model":"LX-C1"},
            {"ip":"192.168.77.12","udpSerial":")"
            + kLegacyKnown + R"(","name":"Old known","faults":{"legacy":true}},
            {"ip":"192.168.77.13","udpSerial":"XXXXXX00BEEF","name":"Old other","faults":{"legacy":true}},
            {"ip":"192.168.77.14","sn":"LX10000D","name":"Hall"},
            {"ip":"192.168.77.15","sn":"LX10000E","udpSerial":"LATE0000E","name":"Late","faults":{"noPages":true}},
            {"ip":"192.168.42.129","sn":"LX12000U","name":"On USB","model":"LX-A2"}]})";
        m_sim = std::make_unique<DisplaySimulator>(QByteArray::fromStdString(fleet));
        ASSERT_TRUE(m_sim->ok()) << m_sim->error().toStdString();

        DiscoveryServices services;
        services.getPage = DiscoveryPage;
        services.notify = [this](const DeviceInfo& record) {
            std::lock_guard lock(m_mutex);
            m_notices.push_back(record);
        };
        services.interfaces = SystemInterfaceAddresses;
        m_discover = std::make_unique<DeviceDiscover>(services, DiscoveryTimings{0, 600, 3000, 500});
    }

    // One round; its notices in order.
    std::vector<DeviceInfo> round()
    {
        m_discover->DiscoveryRound();
        std::lock_guard lock(m_mutex);
        return std::exchange(m_notices, {});
    }
    static std::map<std::string, DeviceInfo> BySn(const std::vector<DeviceInfo>& notices)
    {
        std::map<std::string, DeviceInfo> result;
        for (const DeviceInfo& notice : notices)
            result[notice.sn] = notice;
        return result;
    }

    std::unique_ptr<VethPair> m_veth;
    std::unique_ptr<DisplaySimulator> m_sim;
    std::unique_ptr<DeviceDiscover> m_discover;
    std::mutex m_mutex;
    std::vector<DeviceInfo> m_notices;
};

TEST_F(DiscoveryTest, FirstRoundReportsEveryDisplayWithItsAddressAndKind)
{
    const std::vector<DeviceInfo> notices = round();
    ASSERT_EQ(notices.size(), 6u);
    // The USB display is reported while listening, before the rest, and not again at the end.
    EXPECT_EQ(notices.front().sn, "LX12000U");
    EXPECT_EQ(notices.front().ip, "192.168.42.129");
    EXPECT_EQ(notices.front().connectionType, ConnectionUsb);

    const auto found = BySn(notices);
    ASSERT_EQ(found.size(), 6u);
    EXPECT_EQ(found.at("LX10000A").ip, "192.168.77.10");
    EXPECT_EQ(found.at("LX10000A").connectionType, ConnectionNetwork);
    EXPECT_EQ(found.at("LX10000A").name, "Lobby");
    EXPECT_EQ(found.at("LX10000A").model, "LX-A1");
    EXPECT_EQ(found.at("LX10000A").action, ActionFound);
    const std::string knownSn = "SLX" + kLegacyKnown.substr(6);
    ASSERT_EQ(found.count(knownSn), 1u);
    EXPECT_EQ(found.at(knownSn).model, "Glowpad1.9");
    EXPECT_EQ(found.at(knownSn).name, "Old known");
    ASSERT_EQ(found.count("SLX00BEEF"), 1u);
    EXPECT_EQ(found.at("SLX00BEEF").model, "Glowpad");
    EXPECT_EQ(found.count("SLX00E"), 0u) << "no page names a display there: not a legacy display, not listed";
}

TEST_F(DiscoveryTest, KnownDisplaysCostNoRequestsAndSilentOnesAreCheckedThenFoundOrLost)
{
    ASSERT_EQ(round().size(), 6u);
    // Its pages answer now: it is asked again and listed for what it is. The others cost no request.
    ASSERT_TRUE(m_sim->setFaults(QStringLiteral("192.168.77.15"), "{}"));
    ASSERT_TRUE(m_sim->clearRequests());
    ASSERT_EQ(BySn(round()).at("LX10000E").model, "LX-A1");
    const QList<SimRequest> asked = m_sim->httpRequests();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].display, u"192.168.77.15");
    ASSERT_TRUE(m_sim->clearRequests());
    EXPECT_EQ(round().size(), 7u);
    EXPECT_TRUE(m_sim->httpRequests().isEmpty());

    // Window still serves its info page; Lobby is gone; Hall's address now belongs to another display;
    // the known legacy display answers only its info.json.
    ASSERT_TRUE(m_sim->setFaults(QStringLiteral("192.168.77.11"), R"({"silent":true})"));
    ASSERT_TRUE(m_sim->setFaults(QStringLiteral("192.168.77.10"), R"({"silent":true,"noPages":true})"));
    ASSERT_TRUE(m_sim->setFaults(QStringLiteral("192.168.77.14"), R"({"silent":true})"));
    ASSERT_TRUE(m_sim->setState(QStringLiteral("192.168.77.14"), R"({"sn":"LX99000Z"})"));
    ASSERT_TRUE(m_sim->setFaults(QStringLiteral("192.168.77.12"), R"({"silent":true,"legacy":true})"));
    for (int silent = 1; silent <= 2; ++silent) {
        const auto found = BySn(round());
        EXPECT_EQ(found.size(), 3u) << "only the displays that answered, round " << silent;
    }
    const auto third = BySn(round());
    EXPECT_EQ(third.at("LX10000B").action, ActionFound);
    EXPECT_EQ(third.at("LX10000B").missingHeartBeatCount, 0);
    EXPECT_EQ(third.at("SLX" + kLegacyKnown.substr(6)).action, ActionFound);
    EXPECT_EQ(third.at("LX10000A").action, ActionLost);
    EXPECT_EQ(third.at("LX10000D").action, ActionLost);
    EXPECT_EQ(third.size(), 7u);

    const auto fourth = BySn(round());
    EXPECT_EQ(fourth.count("LX10000A"), 0u) << "a lost display is reported once";

    ASSERT_TRUE(m_sim->setFaults(QStringLiteral("192.168.77.10"), "{}"));
    const auto back = BySn(round());
    ASSERT_EQ(back.count("LX10000A"), 1u);
    EXPECT_EQ(back.at("LX10000A").action, ActionFound);
}

TEST_F(DiscoveryTest, FirstAnswerOfARoundKeepsTheAddressButTheUsbAddressWins)
{
    ASSERT_EQ(round().size(), 6u);
    // The display on the USB cable turns out to be Window, which answers on the network as well: one
    // display, listed at the USB address, which is reported at once.
    ASSERT_TRUE(m_sim->setState(QStringLiteral("192.168.42.129"), R"({"sn":"LX10000B","udpSerial":"LX10000B"})"));
    const std::vector<DeviceInfo> notices = round();
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.front().sn, "LX10000B");
    EXPECT_EQ(notices.front().ip, "192.168.42.129");
    EXPECT_EQ(notices.front().connectionType, ConnectionUsb);
    EXPECT_EQ(m_discover->table().at("LX10000B").ip, "192.168.42.129");
    EXPECT_EQ(std::count_if(notices.begin(), notices.end(), [](const DeviceInfo& n) { return n.sn == "LX10000B"; }), 1);
}

// A host answering every broadcast with 2,000 made-up serials, and a display doing the same beside its own
// answer: each is asked once a round, the host is never listed, and every real display is found in every
// round, the first included. Nothing piles up round after round.
TEST_F(DiscoveryTest, FloodOfMadeUpSerialsCostsOneLookARoundAndHidesNoDisplay)
{
    ASSERT_TRUE(m_sim->setFaults(QStringLiteral("192.168.77.15"), R"({"noPages":true,"floodSerials":2000})"));
    ASSERT_TRUE(m_sim->setFaults(QStringLiteral("192.168.77.14"), R"({"floodSerials":2000})"));
    const std::set<std::string> real
        = {"LX10000A", "LX10000B", "SLX" + kLegacyKnown.substr(6), "SLX00BEEF", "LX10000D", "LX12000U"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(m_sim->clearRequests());
        const std::vector<DeviceInfo> notices = round();
        std::set<std::string> found;
        for (const DeviceInfo& notice : notices)
            found.insert(notice.sn);
        EXPECT_EQ(found, real) << "round " << i;
        EXPECT_EQ(BySn(notices).at("LX10000D").name, "Hall");
        EXPECT_EQ(m_discover->table().size(), real.size());
        EXPECT_LE(m_discover->addressCount(), real.size() + 1);
        std::map<QString, int> asked;
        for (const SimRequest& request : m_sim->httpRequests())
            ++asked[request.display];
        // The host: the two info pages and the legacy page; the display: its info page.
        EXPECT_EQ(asked[QStringLiteral("192.168.77.15")], 3) << "round " << i;
        EXPECT_EQ(asked[QStringLiteral("192.168.77.14")], 1) << "round " << i;
    }
}

// Two displays that claim one serial, in their answers and on their pages: each listed with its own address
// and name, the second by its address.
TEST_F(DiscoveryTest, TwoDisplaysClaimingOneSerialAreListedApart)
{
    ASSERT_TRUE(m_sim->setState(QStringLiteral("192.168.77.11"), R"({"sn":"LX10000A","udpSerial":"LX10000A"})"));
    const auto found = BySn(round());
    ASSERT_EQ(found.count("LX10000A"), 1u);
    EXPECT_EQ(found.at("LX10000A").ip, "192.168.77.10");
    EXPECT_EQ(found.at("LX10000A").name, "Lobby");
    ASSERT_EQ(found.count("LX10000A@192.168.77.11"), 1u);
    EXPECT_EQ(found.at("LX10000A@192.168.77.11").name, "Window");
    EXPECT_EQ(found.at("LX10000A@192.168.77.11").model, "LX-C1");
}

} // namespace
