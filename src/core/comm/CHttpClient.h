#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

// The same boundary for every upload: 26 hyphens and 24 digits.
inline constexpr std::string_view MultipartBoundary = "--------------------------283300815043599001326552";

// Called on the uploading thread as the body goes out: (context, total body bytes, body bytes the display
// has taken so far), and once more with (total, total) when the whole body went and the display answered.
using UploadProgressCallback = void (*)(void* context, std::uint64_t total, std::uint64_t sent);

// Text fields of an upload, sent in ascending byte order of their names.
using UploadFields = std::map<std::string, std::string>;

// How one exchange ended, for callers that must tell a silent display from an empty reply.
enum class HttpOutcome {
    Answered, // a 2xx status; the body may still be empty
    Refused, // any other status: an error, or a redirect, which is never followed
    NoAnswer, // no connection, a time-out, a broken exchange or an unusable URL
};

// What the network error record says after the URL and the library's text; also the advice for users.
inline constexpr char kNetworkAdvice[] = ", please check if your Lumaslab and computer are connected to the same "
                                         "network, and the communication is not blocked by Firewall.";

// The one place that speaks HTTP. Every call opens its own connection, makes exactly one request and
// closes it again: no pool, no cookies, no cache, no retry, no redirects. Network failures never
// reach the caller; they become an Err record and an empty reply. Safe to call from any thread.
class CHttpClient final {
public:
    // What keeps a misbehaving display from hanging or exhausting us. Every exchange has an overall
    // deadline besides the no-progress one, because a display trickling a byte every few seconds never
    // trips the latter. A read ends at its caller's timeout, whatever arrives meanwhile (3 s for display
    // reads). A write or upload gets 10 s to connect, gives up when no byte moved for 30 s, and has
    // 30 s plus one second per 32 KiB of its body in all: a display answers a write within a second,
    // and an upload at the slowest rate a display link sensibly has (256 kbit/s) still ends in time, so
    // a large one takes as long as it needs. A read without a timeout of its own is held to a write's
    // bounds with an empty body.
    struct Limits {
        int writeConnectMs = 10000;
        int writeStallMs = 30000; // give up when no byte moved for this long
        int writeBaseMs = 30000; // the overall deadline of a write with an empty body
        std::uint64_t minBytesPerSecond = 32 * 1024; // each body byte adds to it at this rate
        std::size_t maxReplyBytes = 16 * 1024 * 1024;
        // Probes of addresses that may hold no display (a subnet scan, a display switched off): a read
        // nothing answers is a Debug record instead of an Err, so a scan does not fill the log.
        bool silenceExpected = false;
        // Writes to a URL that may carry a secret in its path or query (a webhook): the log names only its
        // scheme, host and port.
        bool hideUrlPath = false;

        // The overall deadline of a write or upload whose body has this many bytes.
        std::int64_t deadlineMs(std::uint64_t bodyBytes) const;
    };

    CHttpClient() = default;
    explicit CHttpClient(const Limits& limits) : m_limits(limits) { }

    // The reply body; empty when the status is not 2xx or nothing came back in time.
    // Each operation also says how the exchange ended through `outcome` when it is given.
    std::string GetPageDirect(const QString& url, int timeoutMs, HttpOutcome* outcome = nullptr) const;
    // `headers`: complete header lines, each ending in CR LF; may be empty. Empty reply as above.
    std::string SendPostRequest(
        const QString& url, const QString& headers, const std::string& body, HttpOutcome* outcome = nullptr) const;
    std::string SendPutRequest(
        const QString& url, const QString& headers, const std::string& body, HttpOutcome* outcome = nullptr) const;
    // Sends the file as multipart/form-data under `fileFieldName` (part name and file name alike),
    // streamed from disk. 0 once the request was made, whatever came back; -1 when the file cannot be
    // opened (nothing is sent then, and `outcome` is left as it was).
    int UploadFile(const QString& url, const QString& filePath, const std::string& fileFieldName,
        const UploadFields& fields, UploadProgressCallback callback, void* context,
        HttpOutcome* outcome = nullptr) const;

    const Limits& limits() const { return m_limits; }

private:
    std::string sendBody(const char* verb, const QString& url, const QString& headers, const std::string& body,
        HttpOutcome* outcome) const;

    Limits m_limits;
};
