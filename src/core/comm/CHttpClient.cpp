#include "CHttpClient.h"

#include "LogRedaction.h"
#include "shell/Log.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#ifdef __linux__
#include <linux/sockios.h>
#include <sys/ioctl.h>
#endif

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace {

constexpr char kGetAgent[] = "MySessionDirect";
constexpr char kAgent[] = "MySession";
constexpr std::string_view kGetHeaders = "Accept: text/*\r\nUser-Agent: CInternetThread\r\n";
constexpr std::string_view kWriteHeaders = "Accept: */*\r\nUser-Agent: ConfigTool Agent\r\n";
constexpr size_t kGetPieceSize = 1023;
constexpr size_t kFilePieceSize = 32768;
constexpr long kUploadBufferSize = 512 * 1024;

struct CurlCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlUrlCleanup {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlHandle = std::unique_ptr<CURL, CurlCleanup>;
using CurlList = std::unique_ptr<curl_slist, CurlListCleanup>;
using CurlUrl = std::unique_ptr<CURLU, CurlUrlCleanup>;

CurlHandle NewHandle()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    return CurlHandle(curl_easy_init());
}

std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
    return lower;
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Header lines with add-if-new semantics: a header the request already carries is not added again.
// The framing headers belong to the library and count as already there, as does the User-Agent
// that the session's agent name supplies.
class HeaderLines final {
public:
    HeaderLines() : m_present{"host", "user-agent", "content-length", "transfer-encoding", "expect"}
    {
        // The library would make large bodies wait for "100 Continue"; displays expect the body at once.
        append("Expect:");
    }

    void addIfNew(std::string_view lines)
    {
        while (!lines.empty()) {
            const size_t end = lines.find('\n');
            const std::string_view line = Trim(lines.substr(0, end));
            lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 1);
            const size_t colon = line.find(':');
            if (colon == std::string_view::npos || colon == 0)
                continue;
            const std::string_view name = line.substr(0, colon);
            if (name.find_first_of(" \t") != std::string_view::npos)
                continue;
            if (!m_present.insert(LowerAscii(name)).second)
                continue;
            const std::string_view value = Trim(line.substr(colon + 1));
            // The library reads "Name:" as "drop that header"; "Name;" sends it with an empty value.
            const std::string text
                = value.empty() ? std::string(name) + ';' : std::string(name) + ": " + std::string(value);
            append(text.c_str());
        }
    }

    // Removes a header the library would otherwise add on its own, unless one was added above.
    void suppress(const char* name)
    {
        if (m_present.insert(LowerAscii(name)).second)
            append((std::string(name) + ':').c_str());
    }

    curl_slist* list() const { return m_list.get(); }

private:
    void append(const char* text)
    {
        curl_slist* grown = curl_slist_append(m_list.get(), text);
        if (grown) {
            (void)m_list.release();
            m_list.reset(grown);
        }
    }

    std::set<std::string> m_present;
    CurlList m_list;
};

// Splits and checks the caller's URL. Port 443 always means TLS, even when the caller wrote http://,
// so a display's secure service is never spoken to in plain text.
bool EffectiveUrl(const std::string& url, std::string& effective, std::string& error)
{
    CurlUrl handle(curl_url());
    if (!handle) {
        error = "out of memory";
        return false;
    }
    CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0);
    if (code != CURLUE_OK) {
        error = curl_url_strerror(code);
        return false;
    }
    char* scheme = nullptr;
    char* port = nullptr;
    curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0);
    curl_url_get(handle.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT);
    const bool plainHttp = scheme && std::strcmp(scheme, "http") == 0;
    const bool tlsPort = port && std::strcmp(port, "443") == 0;
    curl_free(scheme);
    curl_free(port);
    if (plainHttp && tlsPort)
        curl_url_set(handle.get(), CURLUPART_SCHEME, "https", 0);
    char* full = nullptr;
    code = curl_url_get(handle.get(), CURLUPART_URL, &full, 0);
    if (code != CURLUE_OK) {
        error = curl_url_strerror(code);
        return false;
    }
    effective = full;
    curl_free(full);
    return true;
}

// Only a 2xx status says the display did what was asked; a redirect points elsewhere and is not followed.
bool Succeeded(long status)
{
    return status >= 200 && status < 300;
}

void SetDeadline(CURL* curl, std::int64_t ms)
{
    const std::int64_t most = std::numeric_limits<long>::max();
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(std::clamp<std::int64_t>(ms, 1, most)));
}

// Everything one exchange gathers on the calling thread.
class Exchange final {
public:
    enum class BodyRule { Whole, GetPieces, Discard };

    Exchange(CURL* curl, BodyRule rule, size_t maxBytes, int stallMs)
        : m_curl(curl),
          m_rule(rule),
          m_maxBytes(maxBytes),
          m_stallMs(stallMs)
    {
        m_error[0] = '\0';
    }

    // Hears how many body bytes the library has handed to the connection, as often as it says.
    void watchUpload(std::function<void(curl_off_t uploaded)> watch) { m_uploadWatch = std::move(watch); }

    // Installs the callbacks; the object must outlive the transfer.
    void attach()
    {
        curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_error);
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &Exchange::onWrite);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, this);
        if (m_stallMs > 0 || m_uploadWatch) {
            curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, &Exchange::onProgress);
            curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
        }
    }

    CURLcode perform()
    {
        m_lastMove = std::chrono::steady_clock::now();
        m_code = curl_easy_perform(m_curl);
        curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &m_status);
        return m_code;
    }

    long status() const { return m_status; }
    bool rejected() const { return m_rejected || (m_code == CURLE_OK && !Succeeded(m_status)); }
    bool tooLarge() const { return m_tooLarge; }
    bool failed() const { return m_code != CURLE_OK && !m_rejected && !m_tooLarge; }
    std::string& body() { return m_body; }

    std::string errorText() const
    {
        if (m_stalled)
            return "no data moved for " + std::to_string(m_stallMs) + " ms";
        if (m_error[0] != '\0')
            return m_error;
        return curl_easy_strerror(m_code);
    }

private:
    static size_t onWrite(char* data, size_t size, size_t count, void* self)
    {
        return static_cast<Exchange*>(self)->write(data, size * count);
    }

    static int onProgress(void* self, curl_off_t downTotal, curl_off_t downNow, curl_off_t upTotal, curl_off_t upNow)
    {
        (void)downTotal;
        (void)upTotal;
        auto* exchange = static_cast<Exchange*>(self);
        if (exchange->m_uploadWatch)
            exchange->m_uploadWatch(upNow);
        return exchange->m_stallMs > 0 ? exchange->progress(downNow + upNow) : 0;
    }

    size_t write(const char* data, size_t length)
    {
        if (m_status == 0)
            curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &m_status);
        // Any other answer's body is of no use: stop reading at once, so an endless one costs nothing.
        if (!Succeeded(m_status)) {
            m_rejected = true;
            return 0;
        }
        size_t take = length;
        if (m_received + take > m_maxBytes) {
            take = m_maxBytes - m_received;
            m_tooLarge = true;
        }
        m_received += take;
        if (m_rule == BodyRule::Whole)
            m_body.append(data, take);
        else if (m_rule == BodyRule::GetPieces)
            appendPieces(data, take);
        return m_tooLarge ? 0 : length;
    }

    // The body as a reader taking pieces of at most 1023 bytes would see it, each piece kept only up
    // to its first NUL byte.
    void appendPieces(const char* data, size_t length)
    {
        while (length > 0) {
            const size_t take = std::min(kGetPieceSize - m_pieceUsed, length);
            if (!m_pieceCut) {
                const void* nul = std::memchr(data, '\0', take);
                m_body.append(data, nul ? static_cast<size_t>(static_cast<const char*>(nul) - data) : take);
                m_pieceCut = nul != nullptr;
            }
            m_pieceUsed += take;
            if (m_pieceUsed == kGetPieceSize) {
                m_pieceUsed = 0;
                m_pieceCut = false;
            }
            data += take;
            length -= take;
        }
    }

    int progress(curl_off_t moved)
    {
        const auto now = std::chrono::steady_clock::now();
        if (moved != m_lastMoved) {
            m_lastMoved = moved;
            m_lastMove = now;
            return 0;
        }
        if (now - m_lastMove < std::chrono::milliseconds(m_stallMs))
            return 0;
        m_stalled = true;
        return 1;
    }

    CURL* m_curl;
    BodyRule m_rule;
    size_t m_maxBytes;
    int m_stallMs;
    char m_error[CURL_ERROR_SIZE];
    CURLcode m_code = CURLE_OK;
    long m_status = 0;
    std::string m_body;
    size_t m_received = 0;
    size_t m_pieceUsed = 0;
    bool m_pieceCut = false;
    bool m_rejected = false;
    bool m_tooLarge = false;
    bool m_stalled = false;
    curl_off_t m_lastMoved = -1;
    std::chrono::steady_clock::time_point m_lastMove;
    std::function<void(curl_off_t)> m_uploadWatch;
};

// Bytes written to the connection that the peer has not acknowledged yet, as far as the system tells.
std::uint64_t UnacknowledgedBytes(curl_socket_t socket)
{
#ifdef __linux__
    int queued = 0;
    if (socket != CURL_SOCKET_BAD && ::ioctl(socket, SIOCOUTQ, &queued) == 0 && queued > 0)
        return static_cast<std::uint64_t>(queued);
#else
    (void)socket;
#endif
    return 0;
}

// The multipart body handed to the library piece by piece: the field parts and the file part head,
// the file in 32,768-byte pieces straight from disk, then the closing line.
class UploadBody final {
public:
    UploadBody(std::string head, QFile& file, qint64 fileSize, UploadProgressCallback callback, void* context)
        : m_head(std::move(head)),
          m_closing("\r\n--" + std::string(MultipartBoundary) + "--\r\n"),
          m_file(file),
          m_fileLeft(static_cast<std::uint64_t>(fileSize)),
          m_total(m_head.size() + static_cast<std::uint64_t>(fileSize) + m_closing.size()),
          m_callback(callback),
          m_context(context),
          m_piece(kFilePieceSize)
    {
    }

    std::uint64_t total() const { return m_total; }
    bool complete() const { return m_closingSent == m_closing.size(); }
    bool readFailed() const { return m_readFailed; }

    void attach(CURL* curl)
    {
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &UploadBody::onRead);
        curl_easy_setopt(curl, CURLOPT_READDATA, this);
        // The library names the connection's socket only once the transfer is over; its progress needs it now.
        curl_easy_setopt(curl, CURLOPT_SOCKOPTFUNCTION, &UploadBody::onSocket);
        curl_easy_setopt(curl, CURLOPT_SOCKOPTDATA, this);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_total));
    }

    void reportDone() const
    {
        if (m_callback)
            m_callback(m_context, m_total, m_total);
    }

    // The progress follows what reached the display, not what the library took into its buffers: the body
    // bytes written to the connection less those still waiting there for the display. Told once per file
    // piece at most, and never as complete: that is only said once the display answered (reportDone).
    void wireProgress(curl_off_t uploaded)
    {
        if (!m_callback || uploaded <= 0 || m_total == 0)
            return;
        const std::uint64_t written = static_cast<std::uint64_t>(uploaded);
        const std::uint64_t waiting = UnacknowledgedBytes(m_socket);
        const std::uint64_t arrived = std::min(written > waiting ? written - waiting : 0, m_total - 1);
        if (arrived / kFilePieceSize <= m_reported / kFilePieceSize)
            return;
        m_reported = arrived;
        m_callback(m_context, m_total, arrived);
    }

private:
    static size_t onRead(char* buffer, size_t size, size_t count, void* self)
    {
        return static_cast<UploadBody*>(self)->read(buffer, size * count);
    }

    static int onSocket(void* self, curl_socket_t socket, curlsocktype)
    {
        static_cast<UploadBody*>(self)->m_socket = socket;
        return CURL_SOCKOPT_OK;
    }

    size_t read(char* buffer, size_t room)
    {
        size_t filled = copyFrom(m_head, m_headSent, buffer, room);
        if (m_headSent < m_head.size())
            return filled;
        while (filled < room && (m_pieceSent < m_pieceLength || m_fileLeft > 0)) {
            if (m_pieceSent == m_pieceLength && !nextPiece())
                return CURL_READFUNC_ABORT;
            const size_t take = std::min(room - filled, m_pieceLength - m_pieceSent);
            std::memcpy(buffer + filled, m_piece.data() + m_pieceSent, take);
            m_pieceSent += take;
            filled += take;
        }
        if (m_fileLeft == 0 && m_pieceSent == m_pieceLength)
            filled += copyFrom(m_closing, m_closingSent, buffer + filled, room - filled);
        return filled;
    }

    size_t copyFrom(const std::string& source, size_t& sent, char* buffer, size_t room)
    {
        const size_t take = std::min(room, source.size() - sent);
        std::memcpy(buffer, source.data() + sent, take);
        sent += take;
        return take;
    }

    // A file that shrank or cannot be read any more ends the upload: the announced length can no
    // longer be kept.
    bool nextPiece()
    {
        const qint64 want = static_cast<qint64>(std::min<std::uint64_t>(kFilePieceSize, m_fileLeft));
        const qint64 got = m_file.read(m_piece.data(), want);
        if (got != want) {
            m_readFailed = true;
            return false;
        }
        m_pieceLength = static_cast<size_t>(got);
        m_pieceSent = 0;
        m_fileLeft -= static_cast<std::uint64_t>(got);
        return true;
    }

    std::string m_head;
    std::string m_closing;
    QFile& m_file;
    std::uint64_t m_fileLeft;
    std::uint64_t m_total;
    UploadProgressCallback m_callback;
    void* m_context;
    std::vector<char> m_piece;
    size_t m_pieceLength = 0;
    size_t m_pieceSent = 0;
    size_t m_headSent = 0;
    size_t m_closingSent = 0;
    std::uint64_t m_reported = 0;
    curl_socket_t m_socket = CURL_SOCKET_BAD;
    bool m_readFailed = false;
};

std::string MultipartHead(const std::string& fileFieldName, const UploadFields& fields)
{
    const std::string delimiter = "--" + std::string(MultipartBoundary) + "\r\n";
    std::string head;
    for (const auto& [name, value] : fields) {
        head += delimiter;
        head += "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n";
        head += value;
        head += "\r\n";
    }
    head += delimiter;
    head += "Content-Disposition: form-data; name=\"" + fileFieldName + "\"; filename=\"" + fileFieldName + "\"\r\n";
    head += "Content-Type: application/octet-stream\r\n\r\n";
    return head;
}

void SetCommonOptions(CURL* curl, const std::string& url, const char* agent, const HeaderLines& headers)
{
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_1);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
}

// Where a URL's path or query may hold a secret (a webhook's token), only its scheme, host and port.
std::string UrlOrigin(const QString& url)
{
    return QUrl(url)
               .adjusted(QUrl::RemoveUserInfo | QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment)
               .toString()
               .toStdString()
        + "/…";
}

void LogNetworkError(const std::string& url, const std::string& error)
{
    LogErr("Network error:", url, " : ", error, kNetworkAdvice);
}

void LogTooLarge(const std::string& url, size_t maxBytes)
{
    LogErr("Reply from ", url, " cut off after ", static_cast<unsigned long long>(maxBytes), " bytes");
}

void Report(HttpOutcome* outcome, HttpOutcome value)
{
    if (outcome)
        *outcome = value;
}

// Too large a reply still is an answer: the caller gets its start.
HttpOutcome OutcomeOf(const Exchange& exchange)
{
    if (exchange.tooLarge())
        return HttpOutcome::Answered;
    if (exchange.failed())
        return HttpOutcome::NoAnswer;
    return exchange.rejected() ? HttpOutcome::Refused : HttpOutcome::Answered;
}

void TraceText(const char* label, const std::string& text)
{
    if (LogEnabled(LogLevel::Trace))
        LogTrace(label, RedactPasswords(text));
}

enum class OnFailure { DropBody, KeepBody };

// What the caller gets of a finished exchange, with its Err and Trace records.
std::string TakeReply(
    Exchange& exchange, const std::string& url, size_t maxBytes, OnFailure onFailure, bool silenceExpected = false)
{
    std::string result;
    if (exchange.tooLarge()) {
        LogTooLarge(url, maxBytes);
        result = std::move(exchange.body());
    } else if (exchange.failed()) {
        if (silenceExpected)
            LogDebug("No answer from ", url, " : ", exchange.errorText());
        else
            LogNetworkError(url, exchange.errorText());
        if (onFailure == OnFailure::KeepBody)
            result = std::move(exchange.body());
    } else if (!exchange.rejected()) {
        result = std::move(exchange.body());
    }
    TraceText("response: ", result);
    return result;
}

} // namespace

std::int64_t CHttpClient::Limits::deadlineMs(std::uint64_t bodyBytes) const
{
    const std::uint64_t rate = std::max<std::uint64_t>(minBytesPerSecond, 1);
    const std::uint64_t bodyMs = bodyBytes / rate * 1000 + bodyBytes % rate * 1000 / rate;
    return writeBaseMs + static_cast<std::int64_t>(std::min<std::uint64_t>(bodyMs, std::uint64_t{1} << 50));
}

std::string CHttpClient::GetPageDirect(const QString& url, int timeoutMs, HttpOutcome* outcome) const
{
    Report(outcome, HttpOutcome::NoAnswer);
    const std::string urlText = url.toStdString();
    LogTrace("GetPageDirect ", urlText);
    std::string effective;
    std::string error;
    const CurlHandle curl = NewHandle();
    if (!curl || !EffectiveUrl(urlText, effective, error)) {
        LogNetworkError(urlText, curl ? error : "cannot start a session");
        TraceText("response: ", {});
        return {};
    }
    HeaderLines headers;
    headers.addIfNew(kGetHeaders);
    SetCommonOptions(curl.get(), effective, kGetAgent, headers);
    curl_easy_setopt(curl.get(), CURLOPT_HTTPGET, 1L);
    // A read without a limit of its own would let a silent display hold the caller forever.
    const bool callerLimit = timeoutMs > 0;
    Exchange exchange(
        curl.get(), Exchange::BodyRule::GetPieces, m_limits.maxReplyBytes, callerLimit ? 0 : m_limits.writeStallMs);
    exchange.attach();
    curl_easy_setopt(
        curl.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(callerLimit ? timeoutMs : m_limits.writeConnectMs));
    SetDeadline(curl.get(), callerLimit ? timeoutMs : m_limits.deadlineMs(0));
    exchange.perform();
    Report(outcome, OutcomeOf(exchange));
    // What arrived before a failure is what the display managed to say.
    return TakeReply(exchange, urlText, m_limits.maxReplyBytes, OnFailure::KeepBody, m_limits.silenceExpected);
}

std::string CHttpClient::SendPostRequest(
    const QString& url, const QString& headers, const std::string& body, HttpOutcome* outcome) const
{
    return sendBody("POST", url, headers, body, outcome);
}

std::string CHttpClient::SendPutRequest(
    const QString& url, const QString& headers, const std::string& body, HttpOutcome* outcome) const
{
    return sendBody("PUT", url, headers, body, outcome);
}

std::string CHttpClient::sendBody(
    const char* verb, const QString& url, const QString& headers, const std::string& body, HttpOutcome* outcome) const
{
    Report(outcome, HttpOutcome::NoAnswer);
    const std::string urlText = url.toStdString();
    const std::string logged = m_limits.hideUrlPath ? UrlOrigin(url) : urlText;
    LogTrace(std::strcmp(verb, "POST") == 0 ? "SendPostRequest " : "SendPutRequest ", logged);
    TraceText("request: ", body);
    std::string effective;
    std::string error;
    const CurlHandle curl = NewHandle();
    if (!curl || !EffectiveUrl(urlText, effective, error)) {
        LogNetworkError(logged, curl ? error : "cannot start a session");
        return {};
    }
    HeaderLines headerLines;
    headerLines.addIfNew(std::string(kWriteHeaders) + headers.toStdString());
    // The library would label every body as a form; the displays get exactly what the caller names.
    headerLines.suppress("Content-Type");
    SetCommonOptions(curl.get(), effective, kAgent, headerLines);
    curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    if (std::strcmp(verb, "POST") != 0)
        curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, verb);
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_limits.writeConnectMs));
    SetDeadline(curl.get(), m_limits.deadlineMs(body.size()));
    Exchange exchange(curl.get(), Exchange::BodyRule::Whole, m_limits.maxReplyBytes, m_limits.writeStallMs);
    exchange.attach();
    exchange.perform();
    Report(outcome, OutcomeOf(exchange));
    return TakeReply(exchange, logged, m_limits.maxReplyBytes, OnFailure::DropBody);
}

int CHttpClient::UploadFile(const QString& url, const QString& filePath, const std::string& fileFieldName,
    const UploadFields& fields, UploadProgressCallback callback, void* context, HttpOutcome* outcome) const
{
    LogTrace("UploadFile: ", filePath.toStdString());
    QFile file(filePath);
    if (QFileInfo(filePath).isDir() || !file.open(QIODevice::ReadOnly))
        return -1;
    Report(outcome, HttpOutcome::NoAnswer);
    const std::string urlText = url.toStdString();
    std::string effective;
    std::string error;
    const CurlHandle curl = NewHandle();
    if (!curl || !EffectiveUrl(urlText, effective, error)) {
        LogNetworkError(urlText, curl ? error : "cannot start a session");
        return 0;
    }
    HeaderLines headers;
    headers.addIfNew("Content-Type: multipart/form-data; boundary=" + std::string(MultipartBoundary) + "\r\n");
    headers.suppress("Accept");
    SetCommonOptions(curl.get(), effective, kAgent, headers);
    curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD_BUFFERSIZE, kUploadBufferSize);
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_limits.writeConnectMs));
    UploadBody upload(MultipartHead(fileFieldName, fields), file, file.size(), callback, context);
    upload.attach(curl.get());
    SetDeadline(curl.get(), m_limits.deadlineMs(upload.total()));
    Exchange exchange(curl.get(), Exchange::BodyRule::Discard, m_limits.maxReplyBytes, m_limits.writeStallMs);
    exchange.watchUpload([&upload](curl_off_t uploaded) { upload.wireProgress(uploaded); });
    exchange.attach();
    exchange.perform();
    // A file that could not be read to its end leaves the display without the whole asset.
    Report(outcome, upload.readFailed() ? HttpOutcome::NoAnswer : OutcomeOf(exchange));

    if (upload.readFailed())
        LogErr("UploadFile: reading ", filePath.toStdString(), " failed part-way; the upload was cut short");
    else if (exchange.tooLarge())
        LogTooLarge(urlText, m_limits.maxReplyBytes);
    else if (exchange.failed())
        LogNetworkError(urlText, exchange.errorText());
    if (upload.complete())
        upload.reportDone();
    LogTrace("UploadFile status: ", exchange.status());
    return 0;
}
