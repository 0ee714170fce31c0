#pragma once

#include <QByteArray>
#include <QString>

// A name that may become one file or folder name inside a store folder: not empty, not "." or "..", and
// none of / \ : * ? " < > | or control characters. Anything else could reach outside its folder.
bool IsSafeFileName(const QString& name);
// One of the characters such a name must not hold.
bool IsUnsafeFileNameCharacter(QChar c);

// The whole file; false when it cannot be opened or read.
bool ReadWholeFile(const QString& path, QByteArray& bytes);

// Written to a temporary file beside the target and renamed over it, so a crash or a full disk never
// leaves half a store behind.
bool WriteFileAtomically(const QString& path, const QByteArray& bytes);

// Renames a damaged store (file or folder) to "<path>.corrupt-<yyyyMMdd-HHmmss>" (with "-2", "-3", ...
// when that is taken) so that nothing the user made is lost. The new path, or empty when the rename failed.
QString MoveAside(const QString& path);
