/*
 * Thin wrappers over QDir, QFile and QFileInfo that mostly treat an empty path as absent, and that
 * split or join paths on the native separator only.
 */
#include "FileUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString JoinPath(const QString& first, const QString& second)
{
    const QChar separator = QDir::separator();
    // Only one side is checked, so a piece ending in a separator joined to one starting with a
    // separator keeps both.
    if (first.endsWith(separator) || second.startsWith(separator))
        return first + second;
    return first + separator + second;
}

bool PathExists(const QString& path)
{
    return !path.isEmpty() && QFileInfo::exists(path);
}

bool IsFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

qint64 FileSize(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

bool CreateFolderWithParents(const QString& path)
{
    return !path.isEmpty() && QDir().mkpath(path);
}

bool DeletePath(const QString& path)
{
    const QFileInfo info(path);
    // A link to a folder is removed as a link and never followed into its target.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

QStringList ListFiles(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

bool CopyFileOver(const QString& source, const QString& target)
{
    // Equal texts name one file, which the removal below would otherwise destroy before copying.
    if (source == target)
        return true;
    if (!QFileInfo(source).isFile())
        return false;
    // The target is removed first because QFile::copy does not overwrite an existing file.
    if (QFileInfo::exists(target) && !QFile::remove(target))
        return false;
    return QFile::copy(source, target);
}

QString ParentPart(const QString& path)
{
    // Only the native separator counts, so a forward-slash path on Windows has no parent part
    // here.
    const qsizetype at = path.lastIndexOf(QDir::separator());
    return at < 0 ? QString() : path.left(at);
}

QString FileNamePart(const QString& path)
{
    const qsizetype at = path.lastIndexOf(QDir::separator());
    return at < 0 ? path : path.mid(at + 1);
}

bool StaysInsideFolder(const QString& path, const QString& folder)
{
    const QString resolvedFolder = QFileInfo(folder).canonicalFilePath();
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolvedFolder.isEmpty() || resolved.isEmpty())
        return false;
    // canonicalFilePath uses '/', and the added slash keeps a sibling such as Programs2 from
    // matching Programs; the folder itself is not inside itself.
    return resolved.startsWith(resolvedFolder + u'/');
}
