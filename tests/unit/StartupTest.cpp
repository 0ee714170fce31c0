/*
 * Checks how startup turns the command-line log level text into a log threshold, where the data
 * folders sit, and how StartLogging creates the log, writes its first record and rotates a log
 * that grew too large. The folder tests point XDG_DATA_HOME at a fresh temporary folder before
 * each test, so every run starts as a first run. Afterwards they clear the shared log path and
 * threshold so that no later test logs into a folder that is already gone.
 */
#include "shell/Startup.h"
#include "shell/DataFolders.h"
#include "shell/Log.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

TEST(StartupTest, LogThresholdFromCommandLineText)
{
    // Only the exact texts "1" to "4" are accepted: "1" gives 2 and "2" gives 1, while "3" and "4"
    // keep their value. Any other text gives 0, including empty text, padding, a leading zero or
    // trailing letters.
    const std::pair<const char*, int> cases[] = {
        {"1", 2},
        {"2", 1},
        {"3", 3},
        {"4", 4},
        {"", 0},
        {"0", 0},
        {"5", 0},
        {"3 ", 0},
        {"03", 0},
        {" 3", 0},
        {"1 2", 0},
        {"x", 0},
        {"4a", 0},
    };
    // The text is printed in quotes so that a failing empty or space-padded case can still be told
    // apart.
    for (const auto& [text, threshold] : cases)
        EXPECT_EQ(LogThresholdFromCommandLine(QString::fromUtf8(text)), threshold) << '"' << text << '"';
}

// A data folder of its own per test, as on a first run.
class StartupFolderTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.isValid());
        // This is set before any data folder path is asked for, so every folder resolves inside
        // this test's temporary folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    }
    void TearDown() override
    {
        // Logging state outlives the fixture, so it is reset here; otherwise later tests would
        // keep writing into the removed temporary folder.
        SetLogFilePath({});
        SetLogThreshold(0);
    }
    QString logFolder() const { return m_data.path() + QStringLiteral("/Lumaslab/Logs"); }
    QString logPath() const { return logFolder() + QStringLiteral("/Lumaslab.log"); }

    // The XXXXXX suffix gives each test a unique folder, and QTemporaryDir deletes it when the
    // fixture is destroyed.
    QTemporaryDir m_data{TestWorkFolder() + QStringLiteral("/data-XXXXXX")};
};

TEST_F(StartupFolderTest, DataFoldersLiveUnderTheUsersDataFolder)
{
    EXPECT_EQ(DataFolderPath(DataFolderKind::Logs), logFolder());
    EXPECT_EQ(DataFolderPath(DataFolderKind::Programs), m_data.path() + QStringLiteral("/Lumaslab/Programs"));
    EXPECT_EQ(DataFolderPath(DataFolderKind::Devices), m_data.path() + QStringLiteral("/Lumaslab/Devices"));
    EXPECT_EQ(DataFolderPath(DataFolderKind::Thumbnails), m_data.path() + QStringLiteral("/Lumaslab/thumbnails"));
}

TEST_F(StartupFolderTest, FirstRunCreatesTheLogFolderAndWritesTheStartRecord)
{
    StartLogging(QStringLiteral("1"));
    EXPECT_EQ(LogFilePath(), logPath().toStdString());
    // Level text "1" gives threshold 2, as in the table above.
    EXPECT_EQ(LogThreshold(), 2);
    const QByteArray log = ReadFile(logPath());
    EXPECT_TRUE(log.endsWith("] <Info> : Software loaded! version v3.6\n")) << log.toStdString();
    // The new log holds one line only, the start record.
    EXPECT_EQ(log.count('\n'), 1);
}

TEST_F(StartupFolderTest, LevelTwoWritesNoStartRecord)
{
    StartLogging(QStringLiteral("2"));
    EXPECT_EQ(LogThreshold(), 1);
    // At threshold 1 the start record is skipped, so no file exists until something passes the
    // threshold.
    EXPECT_FALSE(QFile::exists(logPath()));
    LogInfo("not written");
    LogErr("written");
    EXPECT_TRUE(ReadFile(logPath()).endsWith("<Err> : written\n"));
}

TEST_F(StartupFolderTest, RotationHappensOnlyAboveSixteenMebibytes)
{
    struct Case {
        qint64 size;
        bool rotated;
    };
    // The limit itself does not rotate the log; one byte more does.
    for (const Case c : {Case{kLogRotateLimit, false}, Case{kLogRotateLimit + 1, true}}) {
        ASSERT_TRUE(QDir().mkpath(logFolder()));
        // Each case starts from a new log; the previous case may have rotated it or appended to
        // it.
        QFile::remove(logPath());
        // The 16-byte older generation shows whether rotation replaced ".1".
        ASSERT_TRUE(WriteFile(logPath() + QStringLiteral(".1"), "older generation"));
        QFile log(logPath());
        ASSERT_TRUE(log.open(QIODevice::WriteOnly) && log.resize(c.size));
        log.close();

        StartLogging(QStringLiteral("1"));

        const qint64 rotatedSize = QFileInfo(logPath() + QStringLiteral(".1")).size();
        if (c.rotated) {
            // The oversized log moved whole into ".1", replacing the older generation.
            EXPECT_EQ(rotatedSize, c.size);
            EXPECT_LT(QFileInfo(logPath()).size(), 200) << "a new log starts with the first record";
        } else {
            // Without rotation ".1" still holds the 16 bytes written above, and the start record
            // was appended to the existing log.
            EXPECT_EQ(rotatedSize, 16);
            EXPECT_GT(QFileInfo(logPath()).size(), c.size);
        }
    }
}

} // namespace
