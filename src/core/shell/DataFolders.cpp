/*
 * Builds the per-user data paths: the root is Qt's generic writable data location with a Lumaslab
 * folder joined on, and each kind adds one fixed subfolder name.
 */
#include "DataFolders.h"

#include "FileUtil.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString KindFolderName(DataFolderKind kind)
{
    switch (kind) {
    case DataFolderKind::Logs:
        return QStringLiteral("Logs");
    case DataFolderKind::Programs:
        return QStringLiteral("Programs");
    case DataFolderKind::Devices:
        return QStringLiteral("Devices");
    case DataFolderKind::Thumbnails:
        return QStringLiteral("thumbnails");
    case DataFolderKind::Watch:
        return QStringLiteral("Watch");
    }
    // Reached only for a value outside the enumerators; the empty name leaves the root with a
    // separator after it.
    return {};
}

} // namespace

QString DataRootPath()
{
    // Native separators, so that JoinPath, which adds QDir::separator(), yields one kind
    // throughout.
    const QString base
        = QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return JoinPath(base, QStringLiteral("Lumaslab"));
}

QString DataFolderPath(DataFolderKind kind)
{
    return JoinPath(DataRootPath(), KindFolderName(kind));
}
