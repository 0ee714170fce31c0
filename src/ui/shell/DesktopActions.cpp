#include "DesktopActions.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

void SystemDesktopActions::openUrl(const QString& url)
{
    QDesktopServices::openUrl(QUrl(url));
}

void SystemDesktopActions::startProgram(const QString& program, const QString& workingFolder)
{
    QProcess::startDetached(program, {}, workingFolder);
}
