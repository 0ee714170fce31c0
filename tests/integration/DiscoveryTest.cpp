#include "comm/CHttpClient.h"
#include "devices/DeviceDiscover.h"
#include "devices/LegacyDevices.h"
#include "shell/TextUtil.h"

#include "DisplaySimulator.h"
#include "TestEnv.h"
#include "VethPair.h"

#include <mutex>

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
        services.getPage
            = [](const std::string& url, int timeoutMs) { return CHttpClient().GetPageDirect(ToWide(url), timeoutMs); };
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
    ASSERT_EQ(notices.size(), 7u);
    // The USB display is reported while listening, before the rest, and not again at the end.
    EXPECT_EQ(notices.front().sn, "LX12000U");
    EXPECT_EQ(notices.front().ip, "192.168.42.129");
    EXPECT_EQ(notices.front().connectionType, ConnectionUsb);

    const auto found = BySn(notices);
    ASSERT_EQ(found.size(), 7u);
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
    ASSERT_EQ(found.count("SLX00E"), 1u) << "info pages missing at first: legacy data";
}

TEST_F(DiscoveryTest, KnownDisplaysCostNoRequestsAndSilentOnesAreCheckedThenFoundOrLost)
{
    ASSERT_EQ(round().size(), 7u);
    // Its pages answer now, but a known serial is not probed again: it keeps its legacy data.
    ASSERT_TRUE(m_sim->setFaults(QStringLiteral("192.168.77.15"), "{}"));
    ASSERT_TRUE(m_sim->clearRequests());
    ASSERT_EQ(BySn(round()).count("SLX00E"), 1u);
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
    ASSERT_EQ(round().size(), 7u);
    // Window now also answers from the USB address (and serves its pages there).
    ASSERT_TRUE(m_sim->setFaults(QStringLiteral("192.168.77.11"), R"({"answerFrom":"192.168.42.129"})"));
    ASSERT_TRUE(m_sim->setFaults(QStringLiteral("192.168.42.129"), R"({"silent":true})"));
    const std::vector<DeviceInfo> notices = round();
    ASSERT_FALSE(notices.empty());
    EXPECT_EQ(notices.front().sn, "LX10000B");
    EXPECT_EQ(notices.front().ip, "192.168.42.129");
    EXPECT_EQ(notices.front().connectionType, ConnectionUsb);
    EXPECT_EQ(m_discover->table().at("LX10000B").ip, "192.168.42.129");
}

} // namespace
