// Displays beyond the local broadcast: a simulated fleet behind a router namespace, reached only through a
// route. Added addresses, the subnet scan and the direct probes of each discovery round, through the real
// lumaslab-cli and the core.

#include "CliRun.h"
#include "DisplayNetwork.h"
#include "RoutedNetwork.h"
#include "TestEnv.h"
#include "devices/DeviceDiscover.h"
#include "devices/DisplayAddressBook.h"
#include "devices/DisplayAddressInput.h"
#include "devices/DisplayProbe.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <mutex>

namespace {

// Their information pages leave the name out, as real displays' do.
constexpr char kRoutedFleet[] = R"({"displays":[
    {"ip":"192.168.81.10","sn":"LX10RRRR0001","name":"Remote One","faults":{"infoWithoutName":true}},
    {"ip":"192.168.81.11","sn":"LX10RRRR0002","name":"Remote Two","faults":{"infoWithoutName":true}},
    {"ip":"192.168.81.12","sn":"LX10RRRR0003","name":"Remote Three","faults":{"infoWithoutName":true}}]})";
constexpr char kLocalFleet[] = R"({"displays":[{"ip":"192.168.77.10","sn":"LX10LLLL0001","name":"Local"}]})";

// The "action" of each display record a discover run printed, by serial number, in order.
std::map<QString, QList<int>> Notices(const QByteArray& output)
{
    std::map<QString, QList<int>> notices;
    for (const QByteArray& line : output.split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (!record.isEmpty())
            notices[record.value(u"sn").toString()] << record.value(u"action").toInt();
    }
    return notices;
}

// The name of each display a discover run printed, by serial number.
std::map<QString, QString> Names(const QByteArray& output)
{
    std::map<QString, QString> names;
    for (const QByteArray& line : output.split('\n')) {
        const QJsonObject record = QJsonDocument::fromJson(line).object();
        if (!record.isEmpty())
            names[record.value(u"sn").toString()] = record.value(u"name").toString();
    }
    return names;
}

class RoutedDisplaysTest : public testing::Test {
protected:
    void SetUp() override
    {
        LUMASLAB_REQUIRE_NETNS();
        ASSERT_TRUE(m_data.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        // The local one first: interfaces are only added while the namespace holds nothing but loopback.
        m_local = std::make_unique<DisplayNetwork>(QStringList{QStringLiteral("192.168.77.10/24")}, kLocalFleet);
        ASSERT_TRUE(m_local->ok()) << m_local->error().toStdString();
        m_routed = std::make_unique<RoutedNetwork>(
            QStringList{QStringLiteral("192.168.81.10/24"), QStringLiteral("192.168.81.11/24"),
                QStringLiteral("192.168.81.12/24")},
            kRoutedFleet);
        ASSERT_TRUE(m_routed->ok()) << m_routed->error().toStdString();
    }

    // Every display address behind the router that got an HTTP request since the last call.
    QStringList askedRemotely()
    {
        QStringList asked;
        for (const SimRequest& request : m_routed->sim().takeHttpRequests()) {
            if (!asked.contains(request.display))
                asked << request.display;
        }
        asked.sort();
        return asked;
    }

    CliRun cli(const Argv& arguments, int expectedCode = 0)
    {
        const CliRun run = RunCli(arguments);
        EXPECT_EQ(run.code, expectedCode) << Shown(arguments, run);
        return run;
    }

    QTemporaryDir m_data{TestWorkFolder() + QStringLiteral("/routed-XXXXXX")};
    std::unique_ptr<DisplayNetwork> m_local; // one display in the computer's own broadcast domain
    std::unique_ptr<RoutedNetwork> m_routed;
};

TEST_F(RoutedDisplaysTest, AddedAddressesAreListedGroupedAndUploadedToLikeLocalOnes)
{
    DisplaySimulator& local = m_local->sim();
    // The broadcast finds the local display only: nothing crosses the router.
    EXPECT_EQ(Notices(cli({"discover"}).out), (std::map<QString, QList<int>>{{QStringLiteral("LX10LLLL0001"), {1}}}));
    EXPECT_TRUE(m_routed->sim().requests().isEmpty());

    // An added address is remembered and asked in every round; each display is listed once.
    const std::map<QString, QList<int>> both{
        {QStringLiteral("LX10LLLL0001"), {1}}, {QStringLiteral("LX10RRRR0001"), {1}}};
    // The local display is remembered too: heard by broadcast, it is not asked again and is listed once.
    // Found either way, each has its name.
    const CliRun added = cli({"discover", "--address", "192.168.81.10,192.168.77.10"});
    EXPECT_EQ(Notices(added.out), both);
    EXPECT_EQ(Names(added.out),
        (std::map<QString, QString>{{QStringLiteral("LX10LLLL0001"), QStringLiteral("Local")},
            {QStringLiteral("LX10RRRR0001"), QStringLiteral("Remote One")}}));
    EXPECT_EQ(LoadDisplayAddresses(), (std::vector<std::string>{"192.168.81.10", "192.168.77.10"}));
    EXPECT_EQ(Notices(cli({"discover", "--rounds", "2"}).out),
        (std::map<QString, QList<int>>{
            {QStringLiteral("LX10LLLL0001"), {1, 1}}, {QStringLiteral("LX10RRRR0001"), {1, 1}}}));
    // Only the address given was asked, and never by broadcast.
    EXPECT_EQ(askedRemotely(), QStringList{QStringLiteral("192.168.81.10")});

    // Grouped with the local display and uploaded to like it.
    cli({"group", "create", "Mixed", "192.168.77.10", "192.168.81.10"});
    const QString photo = m_data.path() + QStringLiteral("/photo.jpg");
    ASSERT_TRUE(WriteFile(photo, "picture bytes"));
    cli({"program", "create", "Spring", "--size", "348x1044", photo});
    local.clearRequests();
    askedRemotely();
    const CliRun upload = cli({"group", "upload", "Mixed", "Spring"});
    QStringList localLines;
    for (const SimRequest& request : local.takeHttpRequests())
        localLines << request.method + u' ' + request.path;
    QStringList remoteLines;
    for (const SimRequest& request : m_routed->sim().takeHttpRequests()) {
        EXPECT_EQ(request.display, u"192.168.81.10");
        remoteLines << request.method + u' ' + request.path;
    }
    EXPECT_FALSE(remoteLines.isEmpty()) << upload.err.toStdString();
    EXPECT_EQ(remoteLines, localLines);
}

TEST_F(RoutedDisplaysTest, SubnetScanFindsTheDisplaysAmongAllAddressesAndRemembersThem)
{
    std::atomic<bool> cancel{false};
    std::size_t lastDone = 0;
    QElapsedTimer clock;
    clock.start();
    const std::vector<DeviceInfo> found = ScanDisplayAddresses(
        SubnetHostAddresses(0xc0a85100u, 24), FetchAddressPage, kScanTimeoutMs,
        [&](std::size_t done, std::size_t) { lastDone = done; }, cancel);
    const qint64 elapsed = clock.elapsed();
    std::printf("a /24 scan (254 addresses, 3 displays) took %lld ms\n", static_cast<long long>(elapsed));
    // Reported with the test's results, never a condition of passing: timing depends on the machine.
    RecordProperty("scan_ms", static_cast<int>(elapsed));
    EXPECT_EQ(lastDone, 254u);
    std::vector<std::string> sns;
    for (const DeviceInfo& record : found)
        sns.push_back(record.name + "|" + record.sn + "@" + record.ip);
    EXPECT_EQ(sns,
        (std::vector<std::string>{"Remote One|LX10RRRR0001@192.168.81.10", "Remote Two|LX10RRRR0002@192.168.81.11",
            "Remote Three|LX10RRRR0003@192.168.81.12"}));
    // Each display was asked once for its device information, then for its name.
    std::map<QString, QStringList> asked;
    for (const SimRequest& request : m_routed->sim().takeHttpRequests())
        asked[request.display] << request.path;
    for (const char* address : {"192.168.81.10", "192.168.81.11", "192.168.81.12"})
        EXPECT_EQ(asked[QString::fromLatin1(address)],
            (QStringList{QStringLiteral("/lumaslab_api/api/get-device-info"), QStringLiteral("/api/terminal.json")}));

    // The command line scans, remembers what it found and lists it in the same run.
    const CliRun run = cli({"discover", "--subnet", "192.168.81.77/24"});
    EXPECT_TRUE(run.err.contains("3 display(s) found in 192.168.81.0/24")) << run.err.toStdString();
    EXPECT_EQ(Notices(run.out),
        (std::map<QString, QList<int>>{{QStringLiteral("LX10LLLL0001"), {1}}, {QStringLiteral("LX10RRRR0001"), {1}},
            {QStringLiteral("LX10RRRR0002"), {1}}, {QStringLiteral("LX10RRRR0003"), {1}}}));
    EXPECT_EQ(LoadDisplayAddresses(), (std::vector<std::string>{"192.168.81.10", "192.168.81.11", "192.168.81.12"}));

    const struct {
        Argv arguments;
        const char* message;
    } refused[] = {
        {{"discover", "--subnet", "192.168.80.0/21"}, "at most a /22"},
        {{"discover", "--subnet", "192.168.81.10"}, "give a subnet"},
        {{"discover", "--address", "192.168.81.10,192.168.81.300"}, "Enter an IPv4 address"},
        {{"discover", "--address", "127.0.0.1"}, "loopback"},
    };
    for (const auto& c : refused) {
        const CliRun refusal = cli(c.arguments, 2);
        EXPECT_TRUE(refusal.err.contains(c.message)) << Shown(c.arguments, refusal);
    }
    EXPECT_EQ(LoadDisplayAddresses().size(), 3u);
}

TEST_F(RoutedDisplaysTest, RememberedDisplayThatGoesAwayIsLostOnceAndFoundAgain)
{
    ASSERT_TRUE(RememberDisplayAddresses({"192.168.81.11"}));
    std::mutex mutex;
    QList<int> actions;
    DiscoveryServices services;
    services.getPage = FetchAddressPage;
    services.notify = [&](const DeviceInfo& record) {
        if (record.sn != "LX10RRRR0002")
            return;
        const std::lock_guard lock(mutex);
        EXPECT_EQ(record.ip, "192.168.81.11");
        actions << record.action;
    };
    services.interfaces = SystemInterfaceAddresses;
    services.addresses = LoadDisplayAddresses;
    services.getAddressPage = FetchAddressPage;
    DiscoveryTimings timings;
    timings.pauseMs = 50;
    timings.listenTimeoutMs = 100;
    timings.probeTimeoutMs = 300;
    timings.aliveTimeoutMs = 300;
    timings.directTimeoutMs = 300;
    DeviceDiscover discovery(services, timings);

    discovery.RunRounds(1);
    // Gone: the router drops everything to it.
    ASSERT_TRUE(m_routed->routerIp(Argv{"route", "add", "blackhole", "192.168.81.11/32"}));
    discovery.RunRounds(5);
    ASSERT_TRUE(m_routed->routerIp(Argv{"route", "del", "blackhole", "192.168.81.11/32"}));
    discovery.RunRounds(1);
    const std::lock_guard lock(mutex);
    EXPECT_EQ(actions, (QList<int>{ActionFound, ActionLost, ActionFound}));
}

} // namespace
