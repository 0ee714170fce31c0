#include "StoreFile.h"

#include "Log.h"
#include "TextUtil.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

constexpr qint64 kReadChunkBytes = 64 * 1024;
// Far longer than any store change holds its lock, so that only a lock whose owner has hung for good, on
// a machine whose processes we cannot see, is taken over by age.
constexpr int kStaleLockMs = 60000;

// Opens the file for reading only when it is a regular file, checked on what was opened so that nothing
// swapped in meanwhile is read either.
FileRead OpenRegularFile(const QString& path, QFile& file)
{
    // Before opening: opening a pipe for reading waits until something writes to it.
    const QFileInfo info(path);
    if (!info.exists())
        return FileRead::Unreadable;
    if (!info.isFile())
        return FileRead::NotAFile;
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return FileRead::Unreadable;
    struct stat status { };
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return FileRead::NotAFile;
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return FileRead::Unreadable;
    }
#else
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileRead::Unreadable;
#endif
    return FileRead::Read;
}

} // namespace

bool IsUnsafeFileNameCharacter(QChar c)
{
    return c.category() == QChar::Other_Control || QStringView(u"/\\:*?\"<>|").contains(c);
}

bool IsSafeFileName(const QString& name)
{
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    return std::none_of(name.begin(), name.end(), IsUnsafeFileNameCharacter);
}

FileRead ReadFileWithin(const QString& path, qint64 maxBytes, QByteArray& bytes)
{
    QFile file;
    const FileRead opened = OpenRegularFile(path, file);
    if (opened != FileRead::Read) {
        if (opened == FileRead::NotAFile)
            LogErr("Not read, not a regular file: ", ToUtf8(path));
        return opened;
    }
    QByteArray read;
    read.reserve(static_cast<qsizetype>(std::clamp<qint64>(file.size(), 0, maxBytes)));
    for (;;) {
        // One byte beyond the bound tells a file that is too large from one that fills it exactly.
        const qint64 wanted = std::min(kReadChunkBytes, maxBytes + 1 - read.size());
        const qsizetype before = read.size();
        read.resize(before + static_cast<qsizetype>(wanted));
        const qint64 got = file.read(read.data() + before, wanted);
        if (got < 0)
            return FileRead::Unreadable;
        read.resize(before + static_cast<qsizetype>(got));
        if (read.size() > maxBytes) {
            LogErr("Not read, more than ", static_cast<long long>(maxBytes), " bytes: ", ToUtf8(path));
            return FileRead::TooLarge;
        }
        if (got == 0)
            break;
    }
    bytes = std::move(read);
    return FileRead::Read;
}

QString FileReadProblem(FileRead result, qint64 maxBytes)
{
    switch (result) {
    case FileRead::Read:
        return {};
    case FileRead::Unreadable:
        return QStringLiteral("cannot be read");
    case FileRead::NotAFile:
        return QStringLiteral("is not a regular file (a folder, a device or a pipe); only files are read");
    case FileRead::TooLarge:
        return QStringLiteral("is larger than %1 MiB, more than such a file can hold").arg(maxBytes / (1024 * 1024));
    }
    return {};
}

bool WriteFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

namespace {

// "<path>.corrupt-<yyyyMMdd-HHmmss>", with "-2", "-3", ... when that is taken.
QString AsidePath(const QString& path)
{
    const QString base
        = path + QStringLiteral(".corrupt-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = base;
    for (int attempt = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++attempt)
        target = base + u'-' + QString::number(attempt);
    return target;
}

} // namespace

QString MoveAside(const QString& path)
{
    const QString target = AsidePath(path);
    return QDir().rename(path, target) ? target : QString();
}

QString CopyAside(const QString& path, const QByteArray& bytes)
{
    const QString target = AsidePath(path);
    return WriteFileAtomically(target, bytes) ? target : QString();
}

bool WithStoreLock(const QString& storePath, const std::function<bool()>& change)
{
    // The lock file lives beside the store, so its folder must be there first.
    QDir().mkpath(QFileInfo(storePath).absolutePath());
    QLockFile lock(storePath + QStringLiteral(".lock"));
    lock.setStaleLockTime(kStaleLockMs);
    if (!lock.tryLock(kStoreLockWaitMs)) {
        LogErr(lock.error() == QLockFile::LockFailedError
                ? "Store busy: another process has held its lock for too long, nothing changed: "
                : "Store lock could not be made, nothing changed: ",
            ToUtf8(storePath));
        return false;
    }
    return change();
}
