/*
 * Checks the logger's observable behaviour: which levels each threshold lets through, the layout
 * of a line, recreating a deleted file, whole lines from two threads at once, standard output when
 * no path is set, and silent loss when the file cannot be made. SetUp points the log at a fresh
 * file in the test work folder; TearDown clears the path and sets the threshold back to 0 so other
 * tests are not affected.
 */
#include "shell/Log.h"

#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <thread>

namespace {

class LogTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_path = QDir(TestWorkFolder()).filePath(QStringLiteral("log-test.log"));
        QFile::remove(m_path);
        SetLogFilePath(m_path.toStdString());
    }
    void TearDown() override
    {
        SetLogFilePath({});
        SetLogThreshold(0);
    }
    // Empty parts are skipped, so the trailing newline adds no blank line to the list.
    QStringList lines() const { return QString::fromUtf8(ReadFile(m_path)).split(u'\n', Qt::SkipEmptyParts); }

    QString m_path;
};

TEST_F(LogTest, ThresholdDecidesWhichLevelsAreWritten)
{
    struct Case {
        int threshold;
        const char* expected; // labels written for Err, Info, Debug, Trace in that order
    };
    // Thresholds 0 and 1 both let only errors through; each step above that adds one level.
    const Case cases[] = {{0, "Err"}, {1, "Err"}, {2, "Err Info"}, {3, "Err Info Debug"}, {4, "Err Info Debug Trace"}};
    for (const Case& c : cases) {
        QFile::remove(m_path);
        SetLogThreshold(c.threshold);
        LogErr("e");
        LogInfo("i");
        LogDebug("d");
        LogTrace("t");
        QStringList labels;
        for (const QString& line : lines())
            labels << line.section(u'<', 1).section(u'>', 0, 0);
        EXPECT_EQ(labels.join(u' ').toStdString(), c.expected) << "threshold " << c.threshold;
    }
}

TEST_F(LogTest, LineHasTimeThreadLabelAndPieces)
{
    SetLogThreshold(2);
    LogInfo("Software loaded! version ", "v3.6", " n=", 42, -7);
    const QStringList written = lines();
    ASSERT_EQ(written.size(), 1);
    static const QRegularExpression format(
        QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \[(\d+)\] <Info> : Software loaded! version v3.6 n=42-7$)"));
    const QRegularExpressionMatch match = format.match(written.front());
    ASSERT_TRUE(match.hasMatch()) << written.front().toStdString();
    EXPECT_EQ(match.captured(1).toULongLong(), CurrentOsThreadId());
    EXPECT_FALSE(match.captured(1).startsWith(u'0'));
}

TEST_F(LogTest, DeletedLogIsCreatedAgainByTheNextRecord)
{
    LogErr("first");
    ASSERT_TRUE(QFile::remove(m_path));
    LogErr("second");
    const QStringList written = lines();
    ASSERT_EQ(written.size(), 1);
    // The record written after the deletion creates a new file; the earlier line is not brought
    // back.
    EXPECT_TRUE(written.front().endsWith(u"<Err> : second"));
}

TEST_F(LogTest, TwoThreadsWriteWholeLines)
{
    const std::string longText(3000, 'x');
    auto writer = [&](const char* tag) {
        for (int i = 0; i < 300; ++i)
            LogErr(tag, longText, tag);
    };
    std::thread a(writer, "A");
    std::thread b(writer, "B");
    a.join();
    b.join();
    const QStringList written = lines();
    // 600 lines, each of them a whole message from a single thread, show that the 3000-character
    // records never interleaved.
    ASSERT_EQ(written.size(), 600);
    for (const QString& line : written) {
        const QString message = line.section(QStringLiteral("> : "), 1);
        EXPECT_TRUE(message == QStringLiteral("A") + QString::fromStdString(longText) + u'A'
            || message == QStringLiteral("B") + QString::fromStdString(longText) + u'B');
    }
}

TEST_F(LogTest, WithoutPathRecordsGoToStandardOutput)
{
    SetLogFilePath({});
    testing::internal::CaptureStdout();
    LogErr("to stdout");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("<Err> : to stdout\n"), std::string::npos);
    // With no path set, nothing is written to the old file.
    EXPECT_FALSE(QFile::exists(m_path));
}

TEST_F(LogTest, UnwritableLogDropsTheRecordSilently)
{
    SetLogFilePath(QDir(TestWorkFolder()).filePath(QStringLiteral("missing/folder/x.log")).toStdString());
    LogErr("lost");
    // The missing folder is not created, and the call returns without error.
    EXPECT_FALSE(QFile::exists(QDir(TestWorkFolder()).filePath(QStringLiteral("missing"))));
}

} // namespace
