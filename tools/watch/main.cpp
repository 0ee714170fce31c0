// lumaslab-watch: watches the displays for as long as it runs, one per user.

#include "WatchService.h"

#include "shell/AppVersion.h"
#include "shell/DataFolders.h"
#include "shell/Log.h"
#include "watch/WatchConfig.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Printed for --help and after every usage error.
constexpr char kUsage[] = "Usage: lumaslab-watch [--foreground] [--config FILE] [--log-level N]\n"
                          "       lumaslab-watch --help | --version\n"
                          "\n"
                          "Watches the displays this user's Lumaslab Manager knows (found by discovery, remembered\n"
                          "addresses, members of stored groups) for as long as it runs: writes when each is found,\n"
                          "lost and back into the history, sends alerts as watch.json says (desktop notifications,\n"
                          "a webhook) and serves metrics when asked to. One runs per user.\n"
                          "\n"
                          "  --foreground    stay in the foreground (as a service manager runs it); otherwise it\n"
                          "                  goes to the background once it is watching\n"
                          "  --config FILE   read the settings from FILE instead of the data folder's watch.json\n"
                          "  --log-level N   0 errors only, 2 information (the default), 3 debug, 4 trace;\n"
                          "                  records go to standard output\n"
                          "\n"
                          "SIGTERM or SIGINT ends it within a second; SIGHUP, or a change of the settings file,\n"
                          "reads the settings again (faulty settings are logged and the previous ones kept).\n"
                          "Exit codes: 0 ended as asked; 1 another watcher runs, or it could not start; 2 usage.\n";

// Both ends of a socket pair: OnSignal writes to [1], and the event loop reads [0]. They are -1
// until socketpair succeeds.
int g_signals[2] = {-1, -1};

void OnSignal(int number)
{
    // Only one write is made in the handler; the signal number travels as a single byte, and a
    // failed write is ignored.
    const char byte = static_cast<char>(number);
    [[maybe_unused]] const ssize_t written = ::write(g_signals[1], &byte, 1);
}

int Usage(const char* problem)
{
    std::fprintf(stderr, "lumaslab-watch: %s\n\n%s", problem, kUsage);
    // Exit code 2 for every usage error.
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    bool foreground = false;
    int logLevel = 2;
    QString configPath;
    // An option that takes a value but comes last fails the i + 1 < argc test and is reported as
    // an unknown argument; for example, a trailing --config.
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--help" || argument == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argument == "--version") {
            std::printf("lumaslab-watch %s\n", kVersionText);
            return 0;
        }
        if (argument == "--foreground") {
            foreground = true;
        } else if (argument == "--config" && i + 1 < argc) {
            configPath = QString::fromLocal8Bit(argv[++i]);
        } else if (argument == "--log-level" && i + 1 < argc) {
            const std::string level = argv[++i];
            // Exactly one digit from 0 to 4; "10" or "-1" is refused.
            if (level.size() != 1 || level[0] < '0' || level[0] > '4')
                return Usage("--log-level takes a number from 0 to 4");
            logLevel = level[0] - '0';
        } else {
            return Usage(("unknown argument: " + argument).c_str());
        }
    }
    SetLogThreshold(logLevel);

    // The background process is the one that holds the lock, so it forks before taking it; the parent waits
    // to hear whether the watcher started.
    int started[2] = {-1, -1};
    if (!foreground) {
        // The pipe is made before the fork so that both processes share it.
        if (::pipe(started) != 0) {
            std::perror("lumaslab-watch");
            return 1;
        }
        const pid_t child = ::fork();
        if (child < 0) {
            std::perror("lumaslab-watch");
            return 1;
        }
        // The parent closes its write end, so read returns end of file if the child ends without
        // reporting. The byte it reads becomes the parent's exit code: 0 started, 1 could not
        // start, 2 bad settings file.
        if (child > 0) {
            ::close(started[1]);
            char result = 1;
            const bool heard = ::read(started[0], &result, 1) == 1;
            if (heard && result == 0)
                std::printf("lumaslab-watch watches in the background (process %d).\n", static_cast<int>(child));
            // Hearing nothing counts as a failure to start.
            return heard ? result : 1;
        }
        ::close(started[0]);
        ::setsid();
    }
    // Reports once: the end is closed and marked -1, so later calls and every call in the
    // foreground do nothing.
    const auto report = [&](char result) {
        if (started[1] >= 0) {
            [[maybe_unused]] const ssize_t written = ::write(started[1], &result, 1);
            ::close(started[1]);
            started[1] = -1;
        }
    };

    QCoreApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("lumaslab-watch"));
    app.setApplicationVersion(QString::fromLatin1(kVersionNumber));
    if (!foreground) {
        // Away from the terminal, the records go to a file of their own.
        const QString logs = DataFolderPath(DataFolderKind::Logs);
        QDir().mkpath(logs);
        SetLogFilePath(QDir(logs).filePath(QStringLiteral("lumaslab-watch.log")).toStdString());
    }
    if (configPath.isEmpty()) {
        configPath = WatchConfigPath();
    } else if (!QFileInfo(configPath).isFile()) {
        std::fprintf(stderr, "lumaslab-watch: %s is not a file that can be read.\n", qPrintable(configPath));
        // The background parent exits with the same 2 as the foreground path.
        report(2);
        return 2;
    }

    const QString folder = DataFolderPath(DataFolderKind::Watch);
    QDir().mkpath(folder);
    QLockFile lock(QDir(folder).filePath(QStringLiteral("lumaslab-watch.lock")));
    // Zero means no waiting. LockFailedError means another process holds the lock; any other error
    // means the lock file could not be written.
    if (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError) {
            std::fprintf(stderr, "lumaslab-watch: cannot write its lock file in %s.\n", qPrintable(folder));
            report(1);
            return 1;
        }
        qint64 pid = 0;
        QString host;
        QString application;
        lock.getLockInfo(&pid, &host, &application);
        std::fprintf(stderr, "lumaslab-watch runs already for this user (process %lld); one is enough.\n",
            static_cast<long long>(pid));
        report(1);
        return 1;
    }

    // The pair exists before the handlers are installed below, so OnSignal never writes to -1.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signals) != 0) {
        std::perror("lumaslab-watch");
        report(1);
        return 1;
    }
    QSocketNotifier signalNotifier(g_signals[0], QSocketNotifier::Read);
    WatchService service(configPath);
    // Runs on the main thread in the event loop, where reload and stop can be called, instead of
    // inside the signal handler.
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [&] {
        char number = 0;
        if (::read(g_signals[0], &number, 1) != 1)
            return;
        if (number == SIGHUP) {
            LogInfo("SIGHUP: reading the settings again");
            service.reload();
            return;
        }
        LogInfo("Ending on signal ", static_cast<int>(number));
        service.stop();
        // Unlocked by hand because _exit runs no destructors.
        lock.unlock();
        std::fflush(stdout);
        // The discovery thread may be inside a probe: nothing waits for it.
        ::_exit(0);
    });
    struct sigaction action { };
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by these signals carry on.
    action.sa_flags = SA_RESTART;
    for (const int number : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(number, &action, nullptr);

    if (!service.start()) {
        report(1);
        return 1;
    }
    report(0);
    if (!foreground) {
        // What the start had to say went to the terminal; from here on nothing holds it.
        const int nothing = ::open("/dev/null", O_RDWR);
        for (const int fd : {0, 1, 2})
            ::dup2(nothing, fd);
        if (nothing > 2)
            ::close(nothing);
    }
    // Ending on a signal goes through _exit in the handler above, so that path never returns here.
    return app.exec();
}
