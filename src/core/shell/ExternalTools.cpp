/*
 * Names the converter executable for the platform and tells a program file from a folder of that
 * name.
 */
#include "ExternalTools.h"

#include "FileUtil.h"

#include <QFileInfo>

QString VideoConverterPath(const QString& applicationFolder)
{
#ifdef Q_OS_WIN
    return JoinPath(applicationFolder, QStringLiteral("VideoConverter.exe"));
#else
    return JoinPath(applicationFolder, QStringLiteral("VideoConverter"));
#endif
}

bool IsProgramFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}
