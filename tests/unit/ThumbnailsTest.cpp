/*
 * Tests ThumbnailFor, which runs ffmpeg to turn a video into a JPEG in the data thumbnails folder,
 * named by ThumbnailKey of the video. The tests cover reusing a thumbnail until the file time
 * changes, how the key is computed, and failed runs that leave no file. Real ffmpeg makes the test
 * video. Small shell scripts run in place of ffmpeg to count runs or to fail on purpose. Tests
 * skip on Windows, and the ffmpeg-based ones also skip when ffmpeg is not on PATH.
 */
#include "programs/Thumbnails.h"
#include "StoreTestFixture.h"

#include <QElapsedTimer>
#include <QStandardPaths>

namespace {

// Stand-ins for ffmpeg are small shell scripts; "$last" is the output file ffmpeg is asked to write.
constexpr char kScriptHead[] = "#!/bin/sh\nfor last; do :; done\n";

class ThumbnailsTest : public StoreTest {
protected:
    void SetUp() override
    {
        // The base SetUp goes first so that the data folder and log are in place before anything
        // runs.
        StoreTest::SetUp();
        // This is empty when ffmpeg is not found; REQUIRE_FFMPEG then skips the test.
        m_ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    }

    // A one-second test picture video made by ffmpeg itself.
    QString makeVideo(const QString& name)
    {
        const QString video = path(name);
        QString output;
        // lavfi's testsrc makes the picture with no input file; -nostdin keeps ffmpeg from waiting
        // on input, and -y lets it overwrite an existing file.
        const int code = RunProgram(m_ffmpeg,
            {QStringLiteral("-y"), QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                QStringLiteral("testsrc=size=64x48:rate=10"), QStringLiteral("-t"), QStringLiteral("1"),
                QStringLiteral("-c:v"), QStringLiteral("mpeg4"), video},
            &output);
        EXPECT_EQ(code, 0) << output.toStdString();
        return video;
    }

    QString script(const QString& name, const QByteArray& body)
    {
        const QString file = put(name, QByteArray(kScriptHead) + body);
        // Adds owner execute permission so the script can run directly through the shebang in
        // kScriptHead.
        QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ExeOwner);
        return file;
    }

    // The real ffmpeg behind a script that counts its runs.
    QString countingFfmpeg()
    {
        // Each run appends one line to the runs file and then execs the real ffmpeg with the same
        // arguments, so runs() counts the calls.
        return script(QStringLiteral("bin/counting-ffmpeg"),
            "echo run >> \"" + QFile::encodeName(path(QStringLiteral("runs"))) + "\"\nexec \""
                + QFile::encodeName(m_ffmpeg) + "\" \"$@\"\n");
    }
    int runs() const { return static_cast<int>(ReadFile(path(QStringLiteral("runs"))).count('\n')); }

    QString m_ffmpeg;
};

#ifdef Q_OS_WIN
#define REQUIRE_SHELL() GTEST_SKIP() << "the ffmpeg stand-ins are shell scripts"
#else
// Expands to a no-op statement so the macro can be used the same way on every platform.
#define REQUIRE_SHELL() (void)0
#endif

// The do-while(false) wrapper makes the macro a single statement; GTEST_SKIP returns from the test
// body.
#define REQUIRE_FFMPEG()                                                                                               \
    do {                                                                                                               \
        if (m_ffmpeg.isEmpty())                                                                                        \
            GTEST_SKIP() << "ffmpeg is not installed (Debian package ffmpeg): thumbnails cannot be made";              \
    } while (false)

TEST_F(ThumbnailsTest, MadeOnceThenReusedUntilTheVideoChanges)
{
    REQUIRE_SHELL();
    REQUIRE_FFMPEG();
    const QString video = makeVideo(QStringLiteral("clip.mp4"));
    const QString ffmpeg = countingFfmpeg();

    QString first;
    ASSERT_TRUE(ThumbnailFor(video, first, ffmpeg, kThumbnailTimeoutMs));
    EXPECT_EQ(first, path(QStringLiteral("data/Lumaslab/thumbnails/")) + ThumbnailKey(video) + QStringLiteral(".jpg"));
    EXPECT_TRUE(ReadFile(first).startsWith("\xFF\xD8")) << "a JPEG picture";
    QString again;
    // The second call finds the thumbnail for the same key and does not run ffmpeg again.
    ASSERT_TRUE(ThumbnailFor(video, again, ffmpeg, kThumbnailTimeoutMs));
    EXPECT_EQ(again, first);
    EXPECT_EQ(runs(), 1);

    QFile file(video);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    // Moving the file time 60 s ahead changes the key, so a new thumbnail file is made with a
    // second run.
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    file.close();
    QString changed;
    ASSERT_TRUE(ThumbnailFor(video, changed, ffmpeg, kThumbnailTimeoutMs));
    EXPECT_NE(changed, first);
    EXPECT_EQ(runs(), 2);
    EXPECT_TRUE(QFileInfo::exists(first)) << "old thumbnails are kept";
}

TEST_F(ThumbnailsTest, KeyOfPathAndFileTime)
{
    // No file: the time counts as 0, and letter case does not matter.
    EXPECT_EQ(ThumbnailKey(QStringLiteral("/nonexistent/Video.MP4")), u"1e5a9bf0a4f1b8f0");
    // Both paths differ only in letter case and give the same key.
    EXPECT_EQ(ThumbnailKey(QStringLiteral("/NONEXISTENT/video.mp4")), u"1e5a9bf0a4f1b8f0");

    // With a file: its time as 100-ns units since 1601 is mixed into the path's hash.
    const QString video = put(QStringLiteral("Clip.mp4"), "x");
    QFile file(video);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        file.setFileTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC), QFileDevice::FileModificationTime));
    file.close();
    constexpr quint64 prime = 0x100000001b3ULL;
    constexpr quint64 inversePrime = 0xce965057aff6957bULL;
    constexpr quint64 fileTime = 132223104000000000ULL;
    // Multiplying by inversePrime undoes the final multiply by prime, which recovers the path's
    // hash before the time was mixed in. The next line then redoes the mix with the known file
    // time.
    const quint64 hash = ThumbnailKey(path(QStringLiteral("CLIP.mp4"))).toULongLong(nullptr, 16) * inversePrime;
    EXPECT_EQ(ThumbnailKey(video).toULongLong(nullptr, 16), (hash ^ fileTime) * prime);
}

TEST_F(ThumbnailsTest, NoFfmpegOrNoVideoGivesNoThumbnail)
{
    REQUIRE_SHELL();
    const QString video = put(QStringLiteral("clip.mp4"), "x");
    QString thumbnail;
    // The cases are: no ffmpeg path, an ffmpeg path with no file, and a script that succeeds but
    // is given a video that does not exist.
    EXPECT_FALSE(ThumbnailFor(video, thumbnail, {}, kThumbnailTimeoutMs));
    EXPECT_FALSE(ThumbnailFor(video, thumbnail, path(QStringLiteral("bin/missing-ffmpeg")), kThumbnailTimeoutMs));
    EXPECT_FALSE(ThumbnailFor(path(QStringLiteral("none.mp4")), thumbnail, script(QStringLiteral("bin/ok"), "exit 0\n"),
        kThumbnailTimeoutMs));
    EXPECT_FALSE(ThumbnailFor({}, thumbnail));
    // None of the failed calls filled in the out parameter.
    EXPECT_TRUE(thumbnail.isEmpty());
    // Nothing beside the test program: the one on PATH, when there is one.
    EXPECT_EQ(FfmpegPath(), m_ffmpeg);
}

TEST_F(ThumbnailsTest, FailedSlowOrEmptyRunsLeaveNothingBehind)
{
    REQUIRE_SHELL();
    const QString video = put(QStringLiteral("clip.mp4"), "x");
    const QString out
        = path(QStringLiteral("data/Lumaslab/thumbnails/")) + ThumbnailKey(video) + QStringLiteral(".jpg");
    struct Case {
        const char* name;
        QByteArray body;
    };
    // "$last" is the output file, so these scripts make an empty output, a failed run that did
    // write bytes, and a run that outlasts the 500 ms limit.
    const Case cases[] = {
        {"empty", ": > \"$last\"\nexit 0\n"},
        {"failed", "printf x > \"$last\"\nexit 1\n"},
        {"slow", "printf x > \"$last\"\nexec sleep 30\n"},
    };
    for (const Case& c : cases) {
        QElapsedTimer timer;
        timer.start();
        QString thumbnail;
        EXPECT_FALSE(
            ThumbnailFor(video, thumbnail, script(QStringLiteral("bin/") + QString::fromUtf8(c.name), c.body), 500))
            << c.name;
        // The slow script would sleep 30 s, so finishing within 10 s shows it was killed at the
        // limit.
        EXPECT_LT(timer.elapsed(), 10000) << c.name << ": a run past the limit is killed";
        // Whatever the script wrote is removed in each case.
        EXPECT_FALSE(QFileInfo::exists(out)) << c.name;
    }
    EXPECT_TRUE(logText().contains("ffmpeg took longer than 500 ms and was stopped"));
}

} // namespace
