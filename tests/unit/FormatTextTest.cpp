/*
 * Checks the text given for sizes and durations, and the MD5 digests of buffers and files. Each
 * check is a table of inputs and the text expected for each.
 */
#include "shell/FormatText.h"
#include "shell/Md5.h"

#include "TestEnv.h"

#include <QDir>
#include <QTemporaryDir>

#include <limits>

namespace {

TEST(FormatTextTest, SizeTextRoundsUpToGroupedKilobytes)
{
    // Bytes are divided by 1024 and rounded up: 1,500,000 gives 1,464.8, shown as 1,465; qint64
    // max is 2^63−1, which rounds up to exactly 2^53, and a value 1023 lower divides evenly to
    // 2^53−1; a negative size shows 0.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 KB"},
        {1, "1 KB"},
        {1024, "1 KB"},
        {1025, "2 KB"},
        {1500000, "1,465 KB"},
        {1024LL * 1000, "1,000 KB"},
        {5LL * 1024 * 1024 * 1024, "5,242,880 KB"},
        // The largest sizes a store or a display can claim round up without overflowing.
        {std::numeric_limits<qint64>::max(), "9,007,199,254,740,992 KB"},
        {std::numeric_limits<qint64>::max() - 1023, "9,007,199,254,740,991 KB"},
        {-5, "0 KB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(SizeText(bytes).toStdString(), text) << bytes;
}

TEST(FormatTextTest, DurationTextPicksTheLargestWholeUnit)
{
    // The unit is the largest that divides the seconds evenly: 5400 is 90 minutes but not a whole
    // number of hours, and 3601 divides by neither, so it stays in seconds.
    const std::pair<int, const char*> cases[] = {
        {7200, "2 hours"},
        {3600, "1 hour"},
        {90, "90 seconds"},
        {120, "2 minutes"},
        {60, "1 minute"},
        {1, "1 second"},
        {0, "0 seconds"},
        {59, "59 seconds"},
        {5400, "90 minutes"},
        {3601, "3601 seconds"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(DurationText(seconds).toStdString(), text) << seconds;
}

TEST(Md5Test, KnownDigests)
{
    EXPECT_EQ(Md5OfBuffer(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5OfBuffer("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Md5OfBuffer("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
    // Zero bytes inside the data are hashed alike by both string forms.
    EXPECT_EQ(Md5OfBuffer(std::string_view("a\0b", 3)), Md5OfBuffer(std::string("a\0b", 3)));
}

TEST(Md5Test, FileDigestMatchesTheBufferAcrossBlocks)
{
    QTemporaryDir dir(TestWorkFolder() + QStringLiteral("/md5-XXXXXX"));
    std::string bytes;
    // Three blocks of 4096 bytes plus 17, so the data spans whole blocks and ends in a partial
    // one.
    for (int i = 0; i < 4096 * 3 + 17; ++i)
        bytes.push_back(static_cast<char>(i * 7));
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    ASSERT_TRUE(WriteFile(path, QByteArray::fromStdString(bytes)));
    EXPECT_EQ(Md5OfFile(path), Md5OfBuffer(bytes));
    // A missing file and a folder both give the same digest as the empty buffer above.
    EXPECT_EQ(Md5OfFile(dir.filePath(QStringLiteral("missing"))), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5OfFile(dir.path()), "d41d8cd98f00b204e9800998ecf8427e") << "a folder cannot be read";
}

} // namespace
