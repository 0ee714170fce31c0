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
    }
    return {};
}

} // namespace

QString DataFolderPath(DataFolderKind kind)
{
    const QString base
        = QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return JoinPath(JoinPath(base, QStringLiteral("Lumaslab")), KindFolderName(kind));
}
