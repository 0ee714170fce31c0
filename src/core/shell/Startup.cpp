/*
 * Sets up logging at start-up: it creates the log folder, rotates an oversized log, points the log
 * at the file, sets the threshold from the command line and writes the first record.
 */
#include "Startup.h"

#include "DataFolders.h"
#include "FileUtil.h"
#include "Log.h"
#include "TextUtil.h"
#include "shell/AppVersion.h"

#include <QFile>

int LogThresholdFromCommandLine(const QString& text)
{
    // "2" maps to 1, which writes Err only, like no argument.
    if (text == u"1")
        return 2;
    if (text == u"2")
        return 1;
    if (text == u"3")
        return 3;
    if (text == u"4")
        return 4;
    return 0;
}

void RotateLogIfLarge(const QString& logPath)
{
    if (FileSize(logPath) <= kLogRotateLimit)
        return;
    const QString older = logPath + QStringLiteral(".1");
    // QFile::rename does not replace an existing file, so the old generation goes first. If the
    // rename fails, the log keeps growing.
    QFile::remove(older);
    QFile::rename(logPath, older);
}

void StartLogging(const QString& commandLineText)
{
    const QString folder = DataFolderPath(DataFolderKind::Logs);
    CreateFolderWithParents(folder);
    const QString logPath = JoinPath(folder, QStringLiteral("Lumaslab.log"));
    // Rotation comes before the path is set, so the first record goes to the fresh file.
    RotateLogIfLarge(logPath);
    SetLogFilePath(ToUtf8(logPath));
    SetLogThreshold(LogThresholdFromCommandLine(commandLineText));
    LogInfo("Software loaded! version ", kVersionText);
}
