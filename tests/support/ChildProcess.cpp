/*
 * Starts a program with posix_spawn, with stdin on /dev/null and stdout, plus stderr unless set
 * apart, sent into a pipe. The read ends go to a gatherer thread that appends into m_output or
 * m_errorOutput under m_mutex and signals m_changed; waitForOutput and waitForFinished sleep on
 * that condition variable. reap collects the exit status with waitpid and sets m_reaped, which
 * stop checks so that a reaped child is not signalled again. The destructor stops the program
 * first, then sets m_quit and joins the gatherer.
 */
#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawnp so the child inherits this process's environment.
extern char** environ;

ChildProcess::~ChildProcess()
{
    // Stopping first lets the program close its side of the pipes. m_quit then makes the gatherer
    // leave within one 100 ms poll even if a pipe stays open. The joinable check covers a child
    // that was never started.
    stop();
    m_quit = true;
    if (m_gatherer.joinable())
        m_gatherer.join();
}

namespace {

// The reading and the child's end of a channel for standard error; -1 for both when mixed.
bool OpenErrorChannel(ChildProcess::ErrorChannel channel, int& reading, int& child)
{
    // Mixed leaves both at -1, and start then duplicates the output pipe onto standard error.
    reading = child = -1;
    if (channel == ChildProcess::ErrorChannel::Separate) {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            return false;
        reading = ends[0];
        child = ends[1];
    } else if (channel == ChildProcess::ErrorChannel::Terminal) {
        // A pseudo-terminal master; O_NOCTTY keeps it from becoming this process's controlling
        // terminal. The child gets the slave side, opened by its name.
        reading = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // On failure, any descriptor already opened stays in reading or child, and the caller
        // closes it.
        if (reading < 0 || ::grantpt(reading) != 0 || ::unlockpt(reading) != 0)
            return false;
        const char* name = ::ptsname(reading);
        child = name ? ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
        if (child < 0)
            return false;
    }
    return true;
}

} // namespace

bool ChildProcess::start(const QString& program, const QStringList& arguments)
{
    // Both ends are close-on-exec, so they do not leak into this or later children. The child
    // still gets its own copy through the dup2 file actions.
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("no pipe: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    int errorReading = -1;
    int errorChild = -1;
    if (!OpenErrorChannel(m_errorChannel, errorReading, errorChild)) {
        m_error = QStringLiteral("no channel for standard error: ") + QString::fromLocal8Bit(std::strerror(errno));
        for (const int fd : {pipe[0], pipe[1], errorReading, errorChild}) {
            if (fd >= 0)
                ::close(fd);
        }
        return false;
    }
    // texts owns the bytes that argv points into, so it must outlive the spawn call. argv ends
    // with the null pointer execve expects.
    std::vector<QByteArray> texts{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        texts.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errorChild >= 0 ? errorChild : pipe[1], STDERR_FILENO);
    // posix_spawnp returns its error number instead of setting errno, hence strerror(failed)
    // below.
    const int failed = ::posix_spawnp(&m_pid, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    if (errorChild >= 0)
        ::close(errorChild);
    if (failed != 0) {
        ::close(pipe[0]);
        if (errorReading >= 0)
            ::close(errorReading);
        m_pid = -1;
        m_error = QStringLiteral("cannot start ") + program + QStringLiteral(": ")
            + QString::fromLocal8Bit(std::strerror(failed));
        return false;
    }
    // m_reaped starts true, so stop and the destructor do nothing for a child that was never
    // started. Clearing it marks a live child.
    m_reaped = false;
    m_gatherer = std::thread([this, outputFd = pipe[0], errorFd = errorReading] { gather(outputFd, errorFd); });
    return true;
}

// Reads both channels until each has ended (a terminal reports its end as an error once the program's
// side is closed).
void ChildProcess::gather(int outputFd, int errorFd)
{
    char buffer[4096];
    // In Mixed mode errorFd is -1, and poll ignores negative descriptors, so that slot is never
    // reported.
    pollfd watched[2] = {{outputFd, POLLIN, 0}, {errorFd, POLLIN, 0}};
    int open = errorFd >= 0 ? 2 : 1;
    while (!m_quit && open > 0) {
        // The 100 ms timeout lets the loop re-check m_quit even when no output comes.
        if (::poll(watched, 2, 100) <= 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            if (watched[i].fd < 0 || watched[i].revents == 0)
                continue;
            const ssize_t count = ::read(watched[i].fd, buffer, sizeof buffer);
            if (count < 0 && errno == EINTR)
                continue;
            // End of file, and errors other than EINTR, close the channel. An example is EIO on a
            // terminal whose program side has closed.
            if (count <= 0) {
                ::close(watched[i].fd);
                watched[i].fd = -1;
                --open;
                continue;
            }
            std::lock_guard lock(m_mutex);
            (i == 0 ? m_output : m_errorOutput).append(buffer, count);
            m_changed.notify_all();
        }
    }
    // Closes channels still open when the loop ended because of m_quit.
    for (const pollfd& entry : watched) {
        if (entry.fd >= 0)
            ::close(entry.fd);
    }
    std::lock_guard lock(m_mutex);
    // Set however the loop ended, so waiters blocked on the output wake up.
    m_outputEnded = true;
    m_changed.notify_all();
}

bool ChildProcess::waitForOutput(const std::function<bool(const QByteArray&)>& done, int timeoutMs)
{
    std::unique_lock lock(m_mutex);
    // Also wakes when the output has ended, so a waiter does not sleep the full timeout. The
    // return re-checks done, giving false when the output ended without matching.
    m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return done(m_output) || m_outputEnded; });
    return done(m_output);
}

QByteArray ChildProcess::output() const
{
    std::lock_guard lock(m_mutex);
    return m_output;
}

QByteArray ChildProcess::errorOutput() const
{
    std::lock_guard lock(m_mutex);
    return m_errorOutput;
}

// With wait false it polls with WNOHANG, and a result of 0 means the child still runs. Any other
// result, including a waitpid error, marks the child reaped; an error gives exit code -1.
bool ChildProcess::reap(bool wait)
{
    if (m_reaped)
        return true;
    int status = 0;
    pid_t result = 0;
    do {
        result = ::waitpid(m_pid, &status, wait ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0)
        return false;
    m_reaped = true;
    // A signal death or a waitpid error gives -1, matching the header's contract for exitCode().
    m_exitCode = result == m_pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return true;
}

bool ChildProcess::waitForFinished(int timeoutMs)
{
    // One deadline covers both the exit and the end of output. For example, with 5000 ms and a
    // child exiting after 1200 ms, the gatherer gets about 3800 ms more.
    const QDeadlineTimer deadline(timeoutMs);
    while (!reap(false)) {
        if (deadline.hasExpired())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::unique_lock lock(m_mutex);
    // Remaining time is clamped at 0 so an expired deadline makes a single check of m_outputEnded.
    return m_changed.wait_for(lock, std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0)),
        [this] { return m_outputEnded; });
}

void ChildProcess::stop(int graceMs)
{
    if (m_reaped)
        return;
    ::kill(m_pid, SIGTERM);
    // This can fail because the child still runs, or because it exited but its output has not
    // ended. Hence m_reaped is re-checked before SIGKILL.
    if (waitForFinished(graceMs))
        return;
    if (!m_reaped)
        ::kill(m_pid, SIGKILL);
    // Blocks until the child is collected; this does nothing if it has already been reaped.
    reap(true);
}
