#pragma once

#include "HttpMessage.h"

#include <json/value.h>

#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

// Every request the fleet receives, one JSON object per line, the latest kept in memory for the
// control endpoint and appended to a file when one is given. Entries carry a sequence number so that a
// reader can ask for what came after the last one it saw.
class RequestLog final {
public:
    explicit RequestLog(const std::string& filePath);
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    bool ok() const { return m_fileOk; }

    void addHttp(const std::string& display, const HttpRequest& request);
    void addDatagram(const std::string& destination, const std::string& source, const std::string& payload,
        const std::vector<std::string>& answeredBy);

    // JSON lines of the entries whose sequence number is `since` or above.
    std::string linesSince(unsigned long long since) const;
    // Forgets the kept entries (the file keeps everything); numbering goes on.
    void clear();

private:
    void add(Json::Value entry);

    mutable std::mutex m_mutex;
    std::FILE* m_file = nullptr;
    bool m_fileOk = true;
    unsigned long long m_next = 0;
    std::deque<std::pair<unsigned long long, std::string>> m_lines;
};
