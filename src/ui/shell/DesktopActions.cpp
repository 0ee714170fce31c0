/*
 * Hands addresses to the desktop's default handler and starts programs detached, reporting whether
 * each was accepted.
 */
#include "DesktopActions.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

bool SystemDesktopActions::openUrl(const QString& url)
{
    return QDesktopServices::openUrl(QUrl(url));
}

bool SystemDesktopActions::startProgram(const QString& program, const QString& workingFolder)
{
    return QProcess::startDetached(program, {}, workingFolder);
}
