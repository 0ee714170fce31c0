#pragma once

#include <cstdint>
#include <string>
#include <string_view>

enum class LogLevel { Err = 0, Info = 2, Debug = 3, Trace = 4 };

// Process-wide log settings, set once during start-up. While the path is empty, records go to stdout.
void SetLogFilePath(std::string utf8Path);
std::string LogFilePath();
void SetLogThreshold(int threshold);
int LogThreshold();

// Callers test this before building a record, so a suppressed level costs nothing.
bool LogEnabled(LogLevel level);

// One log line: the prefix is taken when the record starts, the line is written whole when it ends,
// with the file opened and closed for that one line (other programs may move or delete the log).
class LogRecord final {
public:
    explicit LogRecord(LogLevel level);
    ~LogRecord();
    LogRecord(const LogRecord&) = delete;
    LogRecord& operator=(const LogRecord&) = delete;

    LogRecord& operator<<(std::string_view text);
    LogRecord& operator<<(const char* text) { return *this << std::string_view(text ? text : ""); }
    LogRecord& operator<<(const std::string& text) { return *this << std::string_view(text); }
    LogRecord& operator<<(long long number);
    LogRecord& operator<<(unsigned long long number);
    LogRecord& operator<<(int number) { return *this << static_cast<long long>(number); }
    LogRecord& operator<<(long number) { return *this << static_cast<long long>(number); }
    LogRecord& operator<<(unsigned number) { return *this << static_cast<unsigned long long>(number); }
    LogRecord& operator<<(unsigned long number) { return *this << static_cast<unsigned long long>(number); }

private:
    bool m_enabled;
    std::string m_line;
};

// The numeric id of the calling OS thread, as written between the square brackets.
std::uint64_t CurrentOsThreadId();

template <typename... Pieces> void WriteLog(LogLevel level, const Pieces&... pieces)
{
    if (!LogEnabled(level))
        return;
    LogRecord record(level);
    (record << ... << pieces);
}

template <typename... Pieces> void LogErr(const Pieces&... pieces)
{
    WriteLog(LogLevel::Err, pieces...);
}
template <typename... Pieces> void LogInfo(const Pieces&... pieces)
{
    WriteLog(LogLevel::Info, pieces...);
}
template <typename... Pieces> void LogDebug(const Pieces&... pieces)
{
    WriteLog(LogLevel::Debug, pieces...);
}
template <typename... Pieces> void LogTrace(const Pieces&... pieces)
{
    WriteLog(LogLevel::Trace, pieces...);
}
