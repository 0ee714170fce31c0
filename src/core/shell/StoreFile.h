#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// A name that may become one file or folder name inside a store folder: not empty, not "." or "..", and
// none of / \ : * ? " < > | or control characters. Anything else could reach outside its folder.
bool IsSafeFileName(const QString& name);
// One of the characters such a name must not hold.
bool IsUnsafeFileNameCharacter(QChar c);

// How reading a file ended.
enum class FileRead {
    Read,
    Unreadable, // not there, or it could not be opened or read
    NotAFile, // a folder, a device, a pipe or a socket: refused before anything is read from it
    TooLarge, // more bytes than the reader takes
};

// Every read of a file that comes from outside this program's control (a store, a file the user names, an
// imported program) goes through here. Only a regular file is opened, so a device never streams without end
// and a pipe never blocks; the bound holds for the bytes actually read, whatever size the file claims or
// grows to meanwhile. `bytes` is set only on success.
FileRead ReadFileWithin(const QString& path, qint64 maxBytes, QByteArray& bytes);

// Why a read did not succeed, as the end of a sentence that starts with the file's name: "cannot be read",
// "is not a regular file ...", "is larger than ...". Empty for FileRead::Read.
QString FileReadProblem(FileRead result, qint64 maxBytes);

// Written to a temporary file beside the target and renamed over it, so a crash or a full disk never
// leaves half a store behind.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes);

// Renames a damaged store (file or folder) to "<path>.corrupt-<yyyyMMdd-HHmmss>" (with "-2", "-3", ...
// when that is taken) so that nothing the user made is lost. The new path, or empty when the rename failed.
QString MoveAside(const QString& path);
// The same name for a copy of bytes the store held, where the store itself stays (one damaged record in a
// file whose others are kept). The copy's path, or empty when it could not be written.
QString CopyAside(const QString& path, const QByteArray& bytes);

// The window, the command line and the watch service change the same stores. Each change of a store (a
// file, or a folder moved aside as a whole) reads, changes and writes it while holding the store's lock
// file "<path>.lock" beside it, so that no process writes over what another has just written.
//
// Runs `change` holding that lock and gives its result. A lock left behind by a process that has ended is
// taken over. False, with an Err record and without running `change`, when another process keeps the lock
// longer than kStoreLockWaitMs (none holds a store for more than a moment).
bool WithStoreLock(const QString& storePath, const std::function<bool()>& change);

inline constexpr int kStoreLockWaitMs = 10000;
