/*
 * Starts the built application as a child process, offscreen, with a temporary data folder of its
 * own, and checks what it leaves in Lumaslab/Logs/Lumaslab.log. The tests cover the start record
 * at level "1", no Info record at level "2", an oversized log moved to ".1" before a fresh one
 * begins, and Debug records for displays a simulator answers for on a virtual Ethernet pair,
 * including displays whose replies nest 5000 deep. SetUp sets the environment before start() so
 * the child inherits it, and every test ends with expectCleanExit.
 */
#include "ChildProcess.h"
#include "DisplaySimulator.h"
#include "TestEnv.h"
#include "VethPair.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <thread>

namespace {

// Starts the real application offscreen with a data folder of its own.
class AppSmokeTest : public testing::Test {
protected:
    void SetUp() override
    {
        // m_data is made before SetUp runs; if it failed, XDG_DATA_HOME would name a folder that
        // does not exist.
        ASSERT_TRUE(m_data.isValid());
        // The application inherits this test process's environment.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
        // The offscreen platform lets the window open without a display server.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QString logFolder() const { return m_data.path() + QStringLiteral("/Lumaslab/Logs"); }
    // Every test reads its records from this one file, <data>/Lumaslab/Logs/Lumaslab.log.
    QString logPath() const { return logFolder() + QStringLiteral("/Lumaslab.log"); }

    // The first argument is the level the tests are named after: "1", "2" or "3".
    bool start(const QStringList& arguments) { return m_app.start(QStringLiteral(LUMASLAB_APP_PATH), arguments); }
    // Every wait in these tests passes the same limit, 10000, to WaitUntil.
    bool waitFor(const std::function<bool()>& condition) { return WaitUntil(condition, 10000); }
    // Closing the window through SIGTERM must end the process cleanly, without hanging.
    void expectCleanExit()
    {
        // The process output goes into the failure message, so a crash or hang shows why.
        m_app.stop(5000);
        EXPECT_EQ(m_app.exitCode(), 0) << m_app.output().toStdString();
    }

    // The XXXXXX is replaced by QTemporaryDir, and the folder is removed when the fixture is
    // destroyed.
    QTemporaryDir m_data{TestWorkFolder() + QStringLiteral("/app-XXXXXX")};
    ChildProcess m_app;
};

TEST_F(AppSmokeTest, LevelOneWritesTheStartRecord)
{
    LUMASLAB_REQUIRE_NETNS(); // the application broadcasts on every interface
    ASSERT_TRUE(start({QStringLiteral("1")}));
    ASSERT_TRUE(waitFor([&] { return FileSizeOf(logPath()) > 0; })) << "no log written";
    const QStringList lines = QString::fromUtf8(ReadFile(logPath())).split(u'\n', Qt::SkipEmptyParts);
    // Level one writes exactly one record at startup, so a second line would fail the test.
    ASSERT_EQ(lines.size(), 1);
    // Matches date, time, a bracketed number, the Info tag and the start text. It is static so it
    // is built once.
    static const QRegularExpression format(
        QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[\d+\] <Info> : Software loaded! version v3.6$)"));
    EXPECT_TRUE(format.match(lines.front()).hasMatch()) << lines.front().toStdString();
    expectCleanExit();
}

TEST_F(AppSmokeTest, LevelTwoWritesNoInfoRecord)
{
    LUMASLAB_REQUIRE_NETNS();
    ASSERT_TRUE(start({QStringLiteral("2")}));
    // At level two nothing is written, so the log folder appearing is the only sign of startup.
    // The 500 ms sleep gives any Info record time to appear, because its absence cannot be waited
    // for.
    ASSERT_TRUE(waitFor([&] { return QDir(logFolder()).exists(); })) << "log folder not made";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    expectCleanExit();
    // The file is read after exit, so no later write can be missed.
    EXPECT_FALSE(ReadFile(logPath()).contains("<Info>"));
}

TEST_F(AppSmokeTest, OversizedLogBecomesTheOlderGeneration)
{
    LUMASLAB_REQUIRE_NETNS();
    ASSERT_TRUE(QDir().mkpath(logFolder()));
    QFile log(logPath());
    // 16 * 1024 * 1024 + 1 = 16777217 bytes, one byte past 16 MiB.
    ASSERT_TRUE(log.open(QIODevice::WriteOnly) && log.resize(16 * 1024 * 1024 + 1));
    log.close();
    ASSERT_TRUE(start({QStringLiteral("1")}));
    // A new log under 200 bytes means the start record went into a new file instead of being
    // appended to the big one.
    ASSERT_TRUE(waitFor([&] { return FileSizeOf(logPath()) > 0 && FileSizeOf(logPath()) < 200; }));
    // The older generation keeps the exact oversized length, so it was moved whole.
    EXPECT_EQ(FileSizeOf(logPath() + QStringLiteral(".1")), 16 * 1024 * 1024 + 1);
    EXPECT_LT(FileSizeOf(logPath()), 200);
    expectCleanExit();
}

TEST_F(AppSmokeTest, ListsTheDisplaysItFindsAndExitsCleanly)
{
    LUMASLAB_REQUIRE_NETNS();
    VethPair veth(QStringLiteral("lmh0"), {QStringLiteral("192.168.77.1/24")}, QStringLiteral("lmd0"),
        {QStringLiteral("192.168.77.10/24"), QStringLiteral("192.168.77.11/24")});
    ASSERT_TRUE(veth.ok()) << veth.error().toStdString();
    DisplaySimulator displays(R"({"displays":[{"ip":"192.168.77.10","sn":"LX10000001","name":"Lobby"},
                                              {"ip":"192.168.77.11","sn":"LX31000002","name":"Window"}]})");
    ASSERT_TRUE(displays.ok()) << displays.error().toStdString();

    ASSERT_TRUE(start({QStringLiteral("3")}));
    const auto listed = [&](const char* sn) {
        // The trailing newline keeps "LX10000001" from also matching a longer serial that starts
        // with it.
        const QByteArray line = QByteArray("<Debug> : updating device info ") + QByteArray(sn) + QByteArray("\n");
        return ReadFile(logPath()).contains(line);
    };
    ASSERT_TRUE(waitFor([&] { return listed("LX10000001") && listed("LX31000002"); }))
        << ReadFile(logPath()).toStdString();
    // Each new display's state is read in the background once it is listed.
    ASSERT_TRUE(waitFor([&] { return ReadFile(logPath()).count("<Debug> : finished refreshing device ") >= 2; }))
        << ReadFile(logPath()).toStdString();
    expectCleanExit();
}

// A display whose every state reply nests thousands deep, and one whose device information does: both
// are listed and refreshed, and the application lives on.
TEST_F(AppSmokeTest, DisplaysAnsweringNonsenseDoNotEndIt)
{
    LUMASLAB_REQUIRE_NETNS();
    VethPair veth(QStringLiteral("lmh0"), {QStringLiteral("192.168.77.1/24")}, QStringLiteral("lmd0"),
        {QStringLiteral("192.168.77.10/24"), QStringLiteral("192.168.77.11/24")});
    ASSERT_TRUE(veth.ok()) << veth.error().toStdString();
    // 5000 '[' then 5000 ']', so the reply is 10000 bytes nested 5000 deep.
    const QByteArray deep = QByteArray(5000, '[') + QByteArray(5000, ']');
    // The first display fails on its state paths. The second, known by its udpSerial, fails on
    // both device-information paths.
    DisplaySimulator displays(R"({"displays":[
        {"ip":"192.168.77.10","sn":"LX10000001","faults":{"reply":")"
        + deep + R"(","paths":[
            "/lumaslab_api/api/get-offset","/lumaslab_api/api/get-program-list","/lumaslab_api/api/get-brightness",
            "/api/inputmode.json","/api/rtc.json"]}},
        {"ip":"192.168.77.11","udpSerial":"GLPD19060AAA","faults":{"reply":")"
        + deep + R"(","paths":[
            "/lumaslab_api/api/get-device-info","/device_info.html"]}}]})");
    ASSERT_TRUE(displays.ok()) << displays.error().toStdString();

    ASSERT_TRUE(start({QStringLiteral("3")}));
    ASSERT_TRUE(waitFor([&] { return ReadFile(logPath()).count("<Debug> : finished refreshing device ") >= 2; }))
        << ReadFile(logPath()).toStdString();
    // A few more discovery rounds with both displays answering, and still running.
    EXPECT_FALSE(m_app.waitForFinished(6000)) << m_app.output().toStdString();
    // The log shows the deep replies were refused as JSON text, not just ignored.
    EXPECT_TRUE(ReadFile(logPath()).contains("JSON text refused"));
    expectCleanExit();
}

} // namespace
