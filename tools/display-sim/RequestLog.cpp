/*
 * Records HTTP requests and UDP datagrams as JSON lines. addHttp() and addDatagram() build an
 * entry, and add() stamps it with a UTC time and a sequence number. add() then appends it to the
 * optional file and keeps the most recent lines in memory for linesSince(). The mutex covers the
 * sequence counter, the in-memory lines and the file writes, so entries from concurrent
 * connections never interleave.
 */
#include "RequestLog.h"

#include "shell/JsonUtil.h"

#include <QByteArray>
#include <QDateTime>

namespace {

constexpr size_t kKeptLines = 20000;

std::string Base64(const std::string& bytes)
{
    // Heads and bodies may hold any bytes, so they go into JSON as Base64.
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())).toBase64().toStdString();
}

} // namespace

RequestLog::RequestLog(const std::string& filePath)
{
    if (filePath.empty())
        return;
    m_file = std::fopen(filePath.c_str(), "a");
    m_fileOk = m_file != nullptr;
}

RequestLog::~RequestLog()
{
    if (m_file)
        std::fclose(m_file);
}

void RequestLog::addHttp(const std::string& display, const HttpRequest& request)
{
    Json::Value entry(Json::objectValue);
    entry["display"] = display;
    entry["peer"] = request.peer;
    entry["method"] = request.method;
    // The full target, query included, is logged as the path.
    entry["path"] = request.target;
    entry["version"] = request.version;
    Json::Value headers(Json::arrayValue);
    for (const HttpHeader& header : request.headers) {
        Json::Value pair(Json::arrayValue);
        pair.append(header.name);
        pair.append(header.value);
        headers.append(pair);
    }
    entry["headers"] = headers;
    entry["head"] = Base64(request.head);
    entry["body"] = Base64(request.body);
    entry["bodySize"] = Json::UInt64(request.bodySize);
    entry["bodyMd5"] = request.bodyMd5;
    entry["bodyComplete"] = request.bodyComplete;
    add(std::move(entry));
}

void RequestLog::addDatagram(const std::string& destination, const std::string& source, const std::string& payload,
    const std::vector<std::string>& answeredBy)
{
    Json::Value entry(Json::objectValue);
    entry["display"] = "";
    entry["peer"] = source;
    entry["method"] = "UDP";
    entry["path"] = destination;
    entry["body"] = Base64(payload);
    entry["bodySize"] = Json::UInt64(payload.size());
    Json::Value answered(Json::arrayValue);
    for (const std::string& address : answeredBy)
        answered.append(address);
    entry["answeredBy"] = answered;
    add(std::move(entry));
}

std::string RequestLog::linesSince(unsigned long long since) const
{
    std::lock_guard lock(m_mutex);
    std::string text;
    for (const auto& [sequence, line] : m_lines) {
        // Lines older than the kept window are gone, so a since below the oldest kept sequence
        // returns only what remains.
        if (sequence >= since)
            text += line;
    }
    return text;
}

void RequestLog::clear()
{
    std::lock_guard lock(m_mutex);
    // m_next is left alone, so sequence numbers keep rising after a clear.
    m_lines.clear();
}

void RequestLog::add(Json::Value entry)
{
    // The time is taken before the lock, so under concurrent adds a later sequence number can
    // carry a slightly earlier time.
    entry["time"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
    std::lock_guard lock(m_mutex);
    entry["seq"] = Json::UInt64(m_next);
    std::string line = JsonToText(entry);
    if (m_file) {
        std::fwrite(line.data(), 1, line.size(), m_file);
        std::fflush(m_file);
    }
    m_lines.emplace_back(m_next++, std::move(line));
    // A long demonstration must not grow without end; the file keeps everything.
    if (m_lines.size() > kKeptLines)
        m_lines.pop_front();
}
