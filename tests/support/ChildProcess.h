#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sys/types.h>
#include <thread>

// A program the tests start, with its standard output and error gathered together by a thread of ours.
// Started with posix_spawn rather than QProcess: QProcess starts children through a vfork-style clone
// whose child runs ThreadSanitizer's fork handling on our own memory, after which the sanitizer takes
// the test process itself for a forked child and misses its locking.
class ChildProcess final {
public:
    ChildProcess() = default;
    // Stops the program if it still runs.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Where the program's standard error goes: mixed into the output (the default), gathered apart
    // (errorOutput()), or to a terminal of its own whose screen output is gathered apart. Set before start.
    enum class ErrorChannel { Mixed, Separate, Terminal };
    void setErrorChannel(ErrorChannel channel) { m_errorChannel = channel; }

    // The program is looked up on PATH unless it holds a slash; it inherits our environment.
    bool start(const QString& program, const QStringList& arguments);
    QString error() const { return m_error; }

    // Waits until the output so far satisfies `done`; false when the output ended or the time ran out first.
    bool waitForOutput(const std::function<bool(const QByteArray&)>& done, int timeoutMs);
    QByteArray output() const;
    QByteArray errorOutput() const;

    // Waits until the program has ended and all its output is in; false on time-out.
    bool waitForFinished(int timeoutMs);
    // The exit code; -1 while it runs or when a signal ended it.
    int exitCode() const { return m_exitCode; }

    // SIGTERM, and SIGKILL when it has not ended within the grace time. Only our own child, by its pid.
    void stop(int graceMs = 10000);

private:
    void gather(int outputFd, int errorFd);
    bool reap(bool wait);

    pid_t m_pid = -1;
    bool m_reaped = true;
    int m_exitCode = -1;
    QString m_error;
    std::thread m_gatherer;
    std::atomic<bool> m_quit{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    QByteArray m_output;
    QByteArray m_errorOutput;
    bool m_outputEnded = false;
    ErrorChannel m_errorChannel = ErrorChannel::Mixed;
};
