/*
 * Runs the application in this process, offscreen, and hands its main window to a watcher.
 * RunWatchedApplication stores the watcher and starts the application. The start-up hook then
 * queues WatchApplication onto the event loop, and WatchApplication finds the window among the
 * top-level widgets. The process ends through _Exit with the code the watcher has set by then.
 */
#include "WatchedApp.h"

#include "CWinLumaslabApp.h"
#include "shell/CWinLumaslabDlg.h"

#include <QApplication>
#include <QFile>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

std::function<void(CWinLumaslabDlg&)>& Watch()
{
    static std::function<void(CWinLumaslabDlg&)> watch;
    return watch;
}

void WatchApplication()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<CWinLumaslabDlg*>(widget)) {
            Watch()(*window);
            return;
        }
    }
    std::printf("the main window did not come up\n");
    QApplication::exit(1);
}

void ScheduleWatcher()
{
    // With no watcher stored, as in a plain start of the application, nothing is queued.
    if (Watch())
        QMetaObject::invokeMethod(QCoreApplication::instance(), &WatchApplication, Qt::QueuedConnection);
}

} // namespace

// Runs while the application object is being made, inside the application's own start-up.
Q_COREAPP_STARTUP_FUNCTION(ScheduleWatcher)

void RunWatchedApplication(int argc, char** argv, std::function<void(CWinLumaslabDlg&)> watch, const int& exitCode)
{
    Watch() = std::move(watch);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    CWinLumaslabApp().run(argc, argv);
    std::fflush(nullptr);
    std::_Exit(exitCode);
}

long ProcessStatusValue(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        // Takes the first word after the colon: a line "VmRSS:   51234 kB" gives 51234.
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}
