/*
 * Makes a JPEG still of a video with ffmpeg and caches it in the Thumbnails data folder under a
 * key made from the video's lower-cased path and last write time, so a changed video gets a new
 * key. The short overload finds ffmpeg beside the application or on the search path; the full one
 * checks both files, reuses a cached still that is not empty, else runs ffmpeg under a time-out
 * and removes any output left by a failure.
 */
#include "Thumbnails.h"

#include "shell/DataFolders.h"
#include "shell/FileUtil.h"
#include "shell/Log.h"
#include "shell/TextUtil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <chrono>
#include <filesystem>

namespace {

constexpr quint64 kFnvOffset = 0xcbf29ce484222325ULL;
constexpr quint64 kFnvPrime = 0x100000001b3ULL;
// 100-ns intervals between 1601-01-01 and 1970-01-01: the file time the key has always been made with.
constexpr quint64 kFileTimeOfUnixEpoch = 116444736000000000ULL;

quint64 FileTime(const QString& path)
{
    std::error_code error;
    // When the time cannot be read the result is 0, so the key then rests on the path alone.
    const auto written = std::filesystem::last_write_time(QFileInfo(path).filesystemFilePath(), error);
    if (error)
        return 0;
    // The file clock is turned into system time, counted in 100-ns ticks and shifted by the epoch
    // offset.
    const auto sinceUnix = std::chrono::file_clock::to_sys(written).time_since_epoch();
    const auto ticks = std::chrono::duration_cast<std::chrono::duration<qint64, std::ratio<1, 10000000>>>(sinceUnix);
    return kFileTimeOfUnixEpoch + static_cast<quint64>(ticks.count());
}

QString ExecutableName(const QString& baseName)
{
#ifdef Q_OS_WIN
    return baseName + QStringLiteral(".exe");
#else
    return baseName;
#endif
}

bool IsRunnable(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
}

bool RunFfmpeg(const QString& ffmpeg, const QString& video, const QString& out, int timeoutMs)
{
    QProcess process;
    process.setProgram(ffmpeg);
    // Absolute, so that a name such as "concat:..." is never taken for one of ffmpeg's protocols.
    process.setArguments({QStringLiteral("-y"), QStringLiteral("-nostdin"), QStringLiteral("-hide_banner"),
        QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-i"),
        QDir::toNativeSeparators(QFileInfo(video).absoluteFilePath()), QStringLiteral("-an"), QStringLiteral("-vf"),
        QStringLiteral("thumbnail=100"), QStringLiteral("-frames:v"), QStringLiteral("1"), out});
    // All three streams go to the null device, so ffmpeg never waits for input and its output
    // needs no reading.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted()) {
        LogErr("ThumbnailFor: ffmpeg did not start: ", ToUtf8(ffmpeg));
        return false;
    }
    if (!process.waitForFinished(timeoutMs)) {
        LogErr("ThumbnailFor: ffmpeg took longer than ", timeoutMs, " ms and was stopped: ", ToUtf8(video));
        // The process is killed and waited for before returning, so it is not left running.
        process.kill();
        process.waitForFinished();
        return false;
    }
    // Success needs a normal exit with code 0; the caller still checks that the picture is not
    // empty.
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

QString ThumbnailsFolder()
{
    return DataFolderPath(DataFolderKind::Thumbnails);
}

QString ThumbnailKey(const QString& videoPath)
{
    quint64 hash = kFnvOffset;
    const QString lower = videoPath.toLower();
    // Each UTF-16 unit feeds the hash low byte first, then high byte, each by xor and then
    // multiply.
    for (const QChar c : lower) {
        const char16_t unit = c.unicode();
        for (const quint64 byte : {static_cast<quint64>(unit & 0xff), static_cast<quint64>(unit >> 8)})
            hash = (hash ^ byte) * kFnvPrime;
    }
    // The file time is mixed in last, so rewriting the video gives a different name for its still.
    const quint64 key = (FileTime(videoPath) ^ hash) * kFnvPrime;
    // Always 16 lower-case hex digits, padded with zeros.
    return QStringLiteral("%1").arg(key, 16, 16, QLatin1Char('0'));
}

QString FfmpegPath()
{
    // The application folder needs an application object; without one only the search path is
    // tried.
    if (QCoreApplication::instance()) {
        const QString beside = JoinPath(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()),
            JoinPath(QStringLiteral("ffmpeg"), ExecutableName(QStringLiteral("ffmpeg"))));
        if (IsRunnable(beside))
            return beside;
    }
    // An ffmpeg found nowhere gives an empty path, which ThumbnailFor answers with false.
    return QDir::toNativeSeparators(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")));
}

bool ThumbnailFor(const QString& videoPath, QString& thumbnailPath)
{
    return ThumbnailFor(videoPath, thumbnailPath, FfmpegPath(), kThumbnailTimeoutMs);
}

bool ThumbnailFor(const QString& videoPath, QString& thumbnailPath, const QString& ffmpegPath, int timeoutMs)
{
    if (videoPath.isEmpty() || !QFileInfo(videoPath).isFile())
        return false;
    if (ffmpegPath.isEmpty() || !IsRunnable(ffmpegPath))
        return false;
    const QString folder = ThumbnailsFolder();
    CreateFolderWithParents(folder);
    const QString out = JoinPath(folder, ThumbnailKey(videoPath) + QStringLiteral(".jpg"));
    // A cached still is used without running ffmpeg again.
    if (FileSize(out) > 0) {
        thumbnailPath = out;
        return true;
    }
    const bool ran = RunFfmpeg(ffmpegPath, videoPath, out, timeoutMs);
    if (ran && FileSize(out) > 0) {
        thumbnailPath = out;
        return true;
    }
    // No empty or half-written picture stays in the folder after a failed run.
    QFile::remove(out);
    return false;
}
