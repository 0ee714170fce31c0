#pragma once

#include "HttpMessage.h"

#include <cstdint>

// What the server makes of a request head before it reads any body.
enum class HeadVerdict {
    Accepted,
    Malformed, // not an HTTP/1.x request line, or a header line without a name (400)
    ChunkedBody, // a Transfer-Encoding: only bodies with a Content-Length are understood (501)
    BadContentLength, // not a plain decimal number that fits in 64 bits (400)
};

// Reads the request line and header lines of `request.head` (up to and including the empty line) into the
// request, and the body length from Content-Length (0 without one). Any text gives a verdict; on anything
// but Accepted the request may be half filled.
HeadVerdict ParseRequestHead(HttpRequest& request, std::uint64_t& contentLength);
