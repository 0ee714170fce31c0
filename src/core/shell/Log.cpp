/*
 * Builds each log line in a LogRecord: a prefix of local time, OS thread id and level label, then
 * the streamed pieces, with the line written whole when the record is destroyed. A process-wide
 * threshold and path decide whether a level is written at all and where the line goes. With an
 * empty path the line goes to stdout; otherwise it is appended to the file, opened for that one
 * line. Because a record checks LogEnabled once, when it is made, a suppressed record builds
 * nothing.
 */
#include "Log.h"

#include <QFile>
#include <QString>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace {

// A level is written when its numeric value is at most this. 0 lets only Err through; 2 adds Info,
// 3 adds Debug. Relaxed ordering suffices because no other data is published with it.
std::atomic<int> g_threshold{0};
// Guards g_path, whose copy in LogFilePath is not atomic.
std::mutex g_pathMutex;
std::string g_path;

const char* LevelLabel(LogLevel level)
{
    switch (level) {
    case LogLevel::Err:
        return "Err";
    case LogLevel::Info:
        return "Info";
    case LogLevel::Debug:
        return "Debug";
    case LogLevel::Trace:
        return "Trace";
    }
    // Reached only for a value outside the enumerators; the label is then empty.
    return "";
}

std::string LocalTimeStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef Q_OS_WIN
    // The re-entrant forms fill a local tm instead of a shared buffer. On failure the stamp is
    // empty and the line starts with " [".
    if (localtime_s(&local, &now) != 0)
        return {};
#else
    if (!localtime_r(&now, &local))
        return {};
#endif
    char text[32];
    // The 19 characters of the stamp fit in 32; strftime's length excludes the terminator.
    const size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text, length);
}

#ifdef Q_OS_WIN
constexpr char kLineEnd[] = "\r\n";
#else
constexpr char kLineEnd[] = "\n";
#endif

void WriteLine(const std::string& line)
{
    // Read for every line, so a path set later applies from the next record on.
    const std::string path = LogFilePath();
    if (path.empty()) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
        return;
    }
    // One unbuffered append of the whole line keeps lines from several threads and processes whole.
    QFile file(QString::fromStdString(path));
    // A file that cannot be opened drops the line; it does not fall back to stdout.
    if (!file.open(QIODevice::Append | QIODevice::Unbuffered))
        return;
    file.write(line.data(), static_cast<qint64>(line.size()));
}

} // namespace

void SetLogFilePath(std::string utf8Path)
{
    std::lock_guard lock(g_pathMutex);
    g_path = std::move(utf8Path);
}

std::string LogFilePath()
{
    std::lock_guard lock(g_pathMutex);
    return g_path;
}

void SetLogThreshold(int threshold)
{
    g_threshold.store(threshold, std::memory_order_relaxed);
}

int LogThreshold()
{
    return g_threshold.load(std::memory_order_relaxed);
}

bool LogEnabled(LogLevel level)
{
    return LogThreshold() >= static_cast<int>(level);
}

std::uint64_t CurrentOsThreadId()
{
#ifdef Q_OS_WIN
    return GetCurrentThreadId();
#else
    // The kernel's numeric id of the thread, not a pthread handle.
    return static_cast<std::uint64_t>(::syscall(SYS_gettid));
#endif
}

// Decided once, so a threshold change while the record is being built neither splits nor
// half-writes it.
LogRecord::LogRecord(LogLevel level) : m_enabled(LogEnabled(level))
{
    if (!m_enabled)
        return;
    m_line.reserve(128);
    m_line += LocalTimeStamp();
    m_line += " [";
    m_line += std::to_string(CurrentOsThreadId());
    m_line += "] <";
    m_line += LevelLabel(level);
    m_line += "> : ";
}

LogRecord::~LogRecord()
{
    if (!m_enabled)
        return;
    // The line end is added only here, so each record ends in exactly one.
    m_line += kLineEnd;
    WriteLine(m_line);
}

LogRecord& LogRecord::operator<<(std::string_view text)
{
    if (m_enabled)
        m_line.append(text);
    return *this;
}

LogRecord& LogRecord::operator<<(long long number)
{
    if (m_enabled)
        m_line += std::to_string(number);
    return *this;
}

LogRecord& LogRecord::operator<<(unsigned long long number)
{
    if (m_enabled)
        m_line += std::to_string(number);
    return *this;
}
