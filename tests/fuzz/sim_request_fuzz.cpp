// The display simulator's request reading: the head as the server cuts it from the connection, the
// Content-Length rule, and a multipart upload body taken in pieces. The first input byte picks the piece
// size (1 to 256), the rest is what arrived on the connection.
#include "FuzzSupport.h"
#include "MultipartReceiver.h"
#include "RequestHead.h"

#include <QDir>

#include <algorithm>
#include <unistd.h>

namespace {

std::string g_spool;

struct Received {
    bool valid = false;
    std::vector<FormPart> parts;
};

Received Receive(const std::string& boundary, std::string_view body, std::size_t piece)
{
    MultipartReceiver receiver(boundary, g_spool);
    for (std::size_t at = 0; at < body.size(); at += piece)
        receiver.feed(body.data() + at, std::min(piece, body.size() - at));
    Received result;
    result.valid = receiver.finish();
    result.parts = receiver.takeParts();
    for (const FormPart& part : result.parts) {
        if (!part.spoolPath.empty())
            ::unlink(part.spoolPath.c_str());
    }
    return result;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzProcess();
    const QString spool = FuzzRoot() + QStringLiteral("/spool");
    QDir().mkpath(spool);
    g_spool = spool.toStdString();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::size_t piece = std::size_t{data[0]} + 1;
    const std::string_view stream = AsText(data + 1, size - 1);
    const std::size_t headEnd = stream.find("\r\n\r\n");
    if (headEnd == std::string_view::npos)
        return 0; // the server waits for more
    HttpRequest request;
    request.head = std::string(stream.substr(0, headEnd + 4));
    std::uint64_t length = 0;
    if (ParseRequestHead(request, length) != HeadVerdict::Accepted)
        return 0;
    const std::string* contentType = request.header("Content-Type");
    const std::string boundary = MultipartReceiver::BoundaryOf(contentType ? *contentType : std::string());
    if (boundary.empty() || length == 0)
        return 0;
    const std::string_view rest = stream.substr(headEnd + 4);
    const std::string_view body
        = rest.substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(length, rest.size())));

    // The receiver takes pieces of any size: cut differently, the body must read the same.
    const Received whole = Receive(boundary, body, std::max<std::size_t>(body.size(), 1));
    const Received pieces = Receive(boundary, body, piece);
    bool same = whole.valid == pieces.valid && whole.parts.size() == pieces.parts.size();
    for (std::size_t i = 0; same && i < whole.parts.size(); ++i) {
        const FormPart& a = whole.parts[i];
        const FormPart& b = pieces.parts[i];
        same = a.name == b.name && a.fileName == b.fileName && a.isFile == b.isFile && a.value == b.value
            && a.size == b.size && a.md5 == b.md5;
    }
    if (!same)
        __builtin_trap();
    return 0;
}
