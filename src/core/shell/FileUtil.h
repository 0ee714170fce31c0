#pragma once

#include <QString>
#include <QStringList>

// Path and file helpers on wide paths. Pieces are joined with the native separator.
QString JoinPath(const QString& first, const QString& second);
bool PathExists(const QString& path);
bool IsFolder(const QString& path);
qint64 FileSize(const QString& path); // 0 when missing
bool CreateFolderWithParents(const QString& path);
bool DeletePath(const QString& path); // a file, or a whole folder tree depth first
QStringList ListFiles(const QString& folder, const QString& pattern); // file names, not folders, sorted
bool CopyFileOver(const QString& source, const QString& target); // nothing to do when the texts are equal
QString ParentPart(const QString& path); // text before the last separator
QString FileNamePart(const QString& path); // text after the last separator
// Whether the path, with every symbolic link on the way resolved, names something inside the folder (itself
// resolved). False when either is not there.
bool StaysInsideFolder(const QString& path, const QString& folder);
