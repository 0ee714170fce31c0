/*
 * Parses a complete request head. ParseLines() splits the request line into method, target, path,
 * query and version and collects the header lines. ParseRequestHead() then decides from
 * Transfer-Encoding and Content-Length whether any body follows and how long it is.
 */
#include "RequestHead.h"

#include <cerrno>
#include <cstdlib>

namespace {

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Request line and header lines; false when the head is not HTTP/1.x.
bool ParseLines(HttpRequest& request)
{
    const std::string& head = request.head;
    size_t lineEnd = head.find("\r\n");
    // The server hands over heads that end with the empty line; a line left open is no request.
    if (lineEnd == std::string::npos)
        return false;
    const std::string line = head.substr(0, lineEnd);
    // The method ends at the first space and the version starts after the last, so a target with
    // spaces stays whole. For example, "GET /a?b=1 HTTP/1.1" gives path /a and query b=1.
    const size_t firstSpace = line.find(' ');
    const size_t lastSpace = line.rfind(' ');
    if (firstSpace == std::string::npos || firstSpace == lastSpace)
        return false;
    request.method = line.substr(0, firstSpace);
    request.target = line.substr(firstSpace + 1, lastSpace - firstSpace - 1);
    request.version = line.substr(lastSpace + 1);
    if (request.method.empty() || request.target.empty() || request.version.rfind("HTTP/1.", 0) != 0)
        return false;
    const size_t question = request.target.find('?');
    request.path = request.target.substr(0, question);
    request.query = question == std::string::npos ? std::string() : request.target.substr(question + 1);

    size_t at = lineEnd + 2;
    while (at < head.size()) {
        lineEnd = head.find("\r\n", at);
        if (lineEnd == std::string::npos)
            return false;
        if (lineEnd == at)
            break; // the empty line
        const std::string field = head.substr(at, lineEnd - at);
        at = lineEnd + 2;
        const size_t colon = field.find(':');
        if (colon == std::string::npos || colon == 0)
            return false;
        // Names are kept as sent; only values lose their surrounding spaces and tabs.
        request.headers.push_back({field.substr(0, colon), Trimmed(field.substr(colon + 1))});
    }
    return true;
}

} // namespace

HeadVerdict ParseRequestHead(HttpRequest& request, std::uint64_t& contentLength)
{
    contentLength = 0;
    if (!ParseLines(request))
        return HeadVerdict::Malformed;
    // Any Transfer-Encoding, whatever its value, wins over Content-Length and is refused.
    if (request.header("Transfer-Encoding"))
        return HeadVerdict::ChunkedBody;
    if (const std::string* value = request.header("Content-Length")) {
        char* end = nullptr;
        errno = 0;
        const std::uint64_t length = std::strtoull(value->c_str(), &end, 10);
        // strtoull would wrap a leading minus into a huge value and sets ERANGE on overflow. So
        // those cases, trailing text and an empty value are all refused.
        if (value->empty() || *end != '\0' || errno != 0 || value->front() == '-')
            return HeadVerdict::BadContentLength;
        contentLength = length;
    }
    return HeadVerdict::Accepted;
}
