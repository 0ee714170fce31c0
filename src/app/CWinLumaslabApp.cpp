#include "CWinLumaslabApp.h"

#include "comm/CHttpClient.h"
#include "comm/RefreshDevice.h"
#include "devices/DeviceDiscover.h"
#include "devices/VirtualDevice.h"
#include "groups/GroupStore.h"
#include "shell/AppVersion.h"
#include "shell/CWinLumaslabDlg.h"
#include "shell/Clock.h"
#include "shell/DesktopActions.h"
#include "shell/Startup.h"
#include "shell/TaskPool.h"
#include "shell/UiResources.h"
#include "shell/UserPrompts.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QStringList>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signalPipe[2] = {-1, -1};

void OnQuitSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &byte, 1);
}

// SIGTERM and SIGINT close the main window like the user would, so the exit stays clean.
void QuitOnSignals(QApplication& app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QApplication::closeAllWindows(); });
    struct sigaction action { };
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The text that follows the program name on the command line.
QString CommandLineText(int argc, char** argv)
{
    QStringList pieces;
    for (int i = 1; i < argc; ++i)
        pieces << QString::fromLocal8Bit(argv[i]);
    return pieces.join(u' ');
}

} // namespace

int CWinLumaslabApp::run(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumaslab"));
    QApplication::setApplicationVersion(QString::fromLatin1(kVersionNumber));
    // Ties the windows to the installed menu entry and its icon (Wayland, task bars).
    QGuiApplication::setDesktopFileName(QStringLiteral("io.lumaslab.Manager"));
    QuitOnSignals(app);
    LoadUiResources();

    ProcessTaskPool();
    // QApplication has taken its own options out of argv by now.
    StartLogging(CommandLineText(argc, argv));

    SystemPrompts prompts;
    SystemDesktopActions desktop;
    VirtualDeviceCounter virtualDevices;
    MainWindowServices services(prompts, desktop, virtualDevices, SystemClock());
    services.fetchPage = [](const QString& url, int timeoutMs) { return CHttpClient().GetPageDirect(url, timeoutMs); };
    services.startDiscovery = StartDiscovery;
    services.queueFirstRefresh = [](DeviceItem& record, const WindowHandle& window, std::function<void()> finished) {
        QueueRefreshDevice(&record, RefreshEverything, window, 200, std::move(finished));
    };
    services.loadGroups = LoadGroups;
    services.applicationFolder = QCoreApplication::applicationDirPath();

    CWinLumaslabDlg window(services);
    window.show();
    window.start();
    QApplication::exec();
    // Worker threads may be about to send to the window: make those sends return at once first.
    window.stopMessages();
    StopDiscovery();
    return 0;
}
