#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct HttpHeader {
    std::string name;
    std::string value;
};

// One part of a multipart/form-data body. File parts are spooled to disk as they arrive; a handler
// that keeps one moves `spoolPath` away, whatever is left there is removed after the reply.
struct FormPart {
    std::string name;
    std::string fileName;
    bool isFile = false;
    std::string value; // text parts only
    std::string spoolPath; // file parts only
    std::uint64_t size = 0;
    std::string md5;
};

// A request as it came off the wire: the head byte for byte, the headers in their order and case.
struct HttpRequest {
    std::string method;
    std::string target; // path and query as sent
    std::string path; // without the query
    std::string query;
    std::string version;
    std::vector<HttpHeader> headers;
    std::string head; // request line and header lines up to and including the empty line
    std::string body; // the whole body, or only its first bytes when it was streamed (see bodyComplete)
    bool bodyComplete = true;
    std::uint64_t bodySize = 0;
    std::string bodyMd5;
    bool multipart = false;
    bool multipartValid = false;
    std::vector<FormPart> parts;
    std::string localAddress; // the address the request arrived at
    std::string peer; // address:port of the sender

    // First header of that name (case-insensitive), or null.
    const std::string* header(std::string_view name) const;
    const FormPart* part(std::string_view name) const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
};

// What the connection does with a request once it has been read.
struct HttpReply {
    enum class Action {
        Answer, // send `response`
        Hold, // never answer; keep the connection until the peer gives up
        Reset, // drop the connection with a reset
    };
    Action action = Action::Answer;
    int delayMs = 0;
    int trickleMs = 0; // when answering, the body one byte at a time this long apart, never ending
    HttpResponse response;
    // Only this many bytes of the body go out, under a head that promises all of it; then the connection
    // closes. Negative: the whole body.
    long long cutAfter = -1;
};
