/*
 * A small HTTP/1.1 server for the simulated displays. One acceptor thread polls every listening
 * socket plus an eventfd that wakes it when the listeners change or on stop. Each accepted
 * connection gets a detached thread that runs serveOne repeatedly while keep-alive lasts. It reads
 * the head, takes a Content-Length body (spooling multipart parts, hashing everything and
 * optionally throttling), and calls the handler. The HttpReply it gets back can delay, hold,
 * reset, cut or trickle the answer. stop sets m_stopping, joins the acceptor, shuts down open
 * connections and waits until their threads have removed themselves.
 */
#include "HttpServer.h"

#include "MultipartReceiver.h"
#include "RequestHead.h"

#include <QCryptographicHash>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <strings.h>

namespace {

// A head that grows past this without an empty line is refused with 431.
constexpr size_t kMaxHead = 64 * 1024;
// This is the size of a single read, and the largest piece a throttled body is read in.
constexpr size_t kChunk = 256 * 1024;
// A connection that sends nothing for this long while a head or body is expected is closed.
constexpr int kIdleMs = 30000;
// Waits are cut into slices this long, so m_stopping takes effect within about this time.
constexpr int kSliceMs = 200;

std::string AddressText(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}

// The value is lower-cased and searched for the token anywhere in it, so Keep-Alive and keep-alive
// both match.
bool ContainsToken(const std::string* value, const char* token)
{
    if (!value)
        return false;
    std::string lower = *value;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.find(token) != std::string::npos;
}

// Statuses not listed here get the generic reason phrase Status.
const char* ReasonOf(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 411:
        return "Length Required";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

} // namespace

HttpServer::HttpServer(std::string spoolFolder, Handler handler, BodyRate bodyRate)
    : m_spoolFolder(std::move(spoolFolder)),
      m_handler(std::move(handler)),
      m_bodyRate(std::move(bodyRate)),
      m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

HttpServer::~HttpServer()
{
    stop();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

// The first listener also starts the acceptor thread. Later listeners only set m_listenersChanged
// and wake the thread, so it rebuilds its poll set.
bool HttpServer::listen(const std::string& address, int port, std::string& error)
{
    sockaddr_in bindAddress{};
    bindAddress.sin_family = AF_INET;
    bindAddress.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, address.c_str(), &bindAddress.sin_addr) != 1) {
        error = "not an IPv4 address: " + address;
        return false;
    }
    // Non-blocking, so that the acceptor never waits in accept() for a peer that gave up.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const int on = 1;
    // SO_REUSEADDR lets the port be bound again while earlier connections on it are still in
    // TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&bindAddress), sizeof bindAddress) != 0 || ::listen(fd, 64) != 0) {
        error = "cannot listen on " + address + ":" + std::to_string(port) + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    {
        std::lock_guard lock(m_mutex);
        m_listeners.push_back({address, port, fd});
        m_listenersChanged = true;
        if (!m_acceptor.joinable())
            m_acceptor = std::thread(&HttpServer::acceptLoop, this);
    }
    wakeAcceptor();
    return true;
}

bool HttpServer::isListening(const std::string& address, int port) const
{
    std::lock_guard lock(m_mutex);
    for (const Listener& listener : m_listeners) {
        if (listener.address == address && listener.port == port)
            return true;
    }
    return false;
}

// The order matters. Joining the acceptor first means no new connection is added. Shutting down
// the sockets then makes the connection threads' poll and recv return. The listeners are closed
// only after the acceptor has stopped polling them.
void HttpServer::stop()
{
    m_stopping = true;
    wakeAcceptor();
    if (m_acceptor.joinable())
        m_acceptor.join();
    std::vector<Listener> listeners;
    {
        std::lock_guard lock(m_mutex);
        listeners.swap(m_listeners);
        for (int fd : m_connections)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (const Listener& listener : listeners)
        ::close(listener.fd);
    std::unique_lock lock(m_mutex);
    // Each connection thread erases its fd and notifies m_idle on the way out, so this returns
    // once the last one has finished.
    m_idle.wait(lock, [this] { return m_connections.empty(); });
}

// Adding to the eventfd counter makes it readable, which ends the acceptor's poll.
void HttpServer::wakeAcceptor()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
}

// One thread for every address: a large fleet would otherwise keep a thousand threads waking up.
void HttpServer::acceptLoop()
{
    // entries[0] is always the eventfd. The listener entries are rebuilt only when the list has
    // changed, so an unchanged fleet is polled without copying.
    std::vector<pollfd> entries;
    while (!m_stopping) {
        {
            std::lock_guard lock(m_mutex);
            if (m_listenersChanged || entries.empty()) {
                entries.assign(1, pollfd{m_wakeFd, POLLIN, 0});
                for (const Listener& listener : m_listeners)
                    entries.push_back({listener.fd, POLLIN, 0});
                m_listenersChanged = false;
            }
        }
        // Because the timeout is infinite, only the eventfd or a pending connection ends the wait;
        // an error or signal just loops back.
        if (::poll(entries.data(), entries.size(), -1) <= 0)
            continue;
        // The read resets the eventfd counter to zero, so the next poll waits again.
        if (entries[0].revents != 0) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t got = ::read(m_wakeFd, &count, sizeof count);
        }
        for (size_t i = 1; i < entries.size() && !m_stopping; ++i) {
            if (entries[i].revents != 0)
                accept(entries[i].fd);
        }
    }
}

// The listening socket is non-blocking, so this loop takes every waiting connection and stops at
// the first failure. The accepted socket is blocking, and the code polls before each recv.
void HttpServer::accept(int listenFd)
{
    for (;;) {
        sockaddr_in peer{};
        socklen_t peerLength = sizeof peer;
        const int fd = ::accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &peerLength, SOCK_CLOEXEC);
        if (fd < 0)
            return; // nothing more waiting (or the peer gave up already)
        sockaddr_in local{};
        socklen_t localLength = sizeof local;
        // The local address the peer connected to is what routes the request to a display; it is
        // kept for each connection.
        getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength);
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                ::close(fd);
                return;
            }
            // The fd is recorded before its thread starts, so stop either shuts it down or finds
            // it refused here.
            m_connections.insert(fd);
        }
        std::thread(&HttpServer::serve, this, fd, AddressText(local),
            AddressText(peer) + ":" + std::to_string(ntohs(peer.sin_port)))
            .detach();
    }
}

void HttpServer::serve(int fd, std::string localAddress, std::string peer)
{
    std::string buffer;
    while (!m_stopping && serveOne(fd, buffer, localAddress, peer)) { }
    ::close(fd);
    std::lock_guard lock(m_mutex);
    m_connections.erase(fd);
    m_idle.notify_all();
}

// Returns true only when the connection may carry another request. Bytes after the head stay in
// buffer, where they serve as the start of the body or as the next pipelined request.
bool HttpServer::serveOne(int fd, std::string& buffer, const std::string& localAddress, const std::string& peer)
{
    size_t headEnd;
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (buffer.size() > kMaxHead) {
            sendResponse(fd, {431, "text/plain", "request head too large\n"}, false);
            return false;
        }
        if (!receiveMore(fd, buffer, kIdleMs))
            return false;
    }
    HttpRequest request;
    request.head = buffer.substr(0, headEnd + 4);
    buffer.erase(0, headEnd + 4);
    request.localAddress = localAddress;
    request.peer = peer;
    std::uint64_t length = 0;
    switch (ParseRequestHead(request, length)) {
    case HeadVerdict::Malformed:
        sendResponse(fd, {400, "text/plain", "malformed request\n"}, false);
        return false;
    case HeadVerdict::ChunkedBody:
        sendResponse(fd, {501, "text/plain", "only bodies with a Content-Length are understood\n"}, false);
        return false;
    case HeadVerdict::BadContentLength:
        sendResponse(fd, {400, "text/plain", "bad Content-Length\n"}, false);
        return false;
    case HeadVerdict::Accepted:
        break;
    }
    // HTTP/1.1 keeps the connection unless Connection mentions close; other versions keep it only
    // when it mentions keep-alive.
    const bool keepAlive = request.version == "HTTP/1.1" ? !ContainsToken(request.header("Connection"), "close")
                                                         : ContainsToken(request.header("Connection"), "keep-alive");
    const std::string boundary = MultipartReceiver::BoundaryOf(
        request.header("Content-Type") ? *request.header("Content-Type") : std::string());
    // Multipart bodies are spooled to disk and so are not bound by kMaxBody; every other body is
    // held in memory and is.
    request.multipart = !boundary.empty() && length > 0;
    if (!request.multipart && length > kMaxBody) {
        sendResponse(fd, {413, "text/plain", "body too large\n"}, false);
        return false;
    }
    if (length > 0 && ContainsToken(request.header("Expect"), "100-continue")) {
        if (!sendAll(fd, "HTTP/1.1 100 Continue\r\n\r\n"))
            return false;
    }

    QCryptographicHash md5(QCryptographicHash::Md5);
    std::unique_ptr<MultipartReceiver> receiver;
    if (request.multipart)
        receiver = std::make_unique<MultipartReceiver>(boundary, m_spoolFolder);
    // Every byte goes into the MD5. For multipart, only the first kKeptBody bytes are kept in
    // request.body, and the rest goes to the receiver.
    auto take = [&](const char* data, size_t count) {
        md5.addData(QByteArrayView(data, static_cast<qsizetype>(count)));
        if (receiver) {
            if (request.body.size() < kKeptBody)
                request.body.append(data, std::min(count, kKeptBody - request.body.size()));
            receiver->feed(data, count);
        } else {
            request.body.append(data, count);
        }
    };
    // A throttled body is read in small pieces, each once the rate allows it; this connection's thread
    // sleeps meanwhile, so the other displays are served as usual.
    const std::uint64_t rate = length > 0 && m_bodyRate ? m_bodyRate(request) : 0;
    // A piece is a twentieth of a second's worth, clamped to 4096..kChunk. For example, 65536 B/s
    // gives 3276, raised to 4096; 10 MiB/s gives 524288, lowered to 262144.
    const std::uint64_t piece = rate > 0 ? std::clamp<std::uint64_t>(rate / 20, 4096, kChunk) : kChunk;
    const auto bodyStarted = std::chrono::steady_clock::now();
    std::uint64_t left = length;
    // Bytes already buffered with the head count toward the body and are paced like the rest.
    const size_t buffered = static_cast<size_t>(std::min<std::uint64_t>(left, buffer.size()));
    if (rate > 0 && !keepToRate(bodyStarted, buffered, rate))
        return false;
    take(buffer.data(), buffered);
    buffer.erase(0, buffered);
    left -= buffered;
    // The receive buffer is kChunk bytes, and piece never exceeds kChunk, so recv below cannot
    // overrun it.
    std::vector<char> chunk(left > 0 ? kChunk : 0);
    bool complete = true;
    while (left > 0) {
        const std::uint64_t wanted = std::min<std::uint64_t>(left, piece);
        // keepToRate waits until taken/rate seconds after the start. For example, 131072 bytes at
        // 65536 B/s are due 2 s in.
        if (rate > 0 && !keepToRate(bodyStarted, length - left + wanted, rate)) {
            complete = false;
            break;
        }
        pollfd entry{fd, POLLIN, 0};
        const auto started = std::chrono::steady_clock::now();
        int ready = 0;
        while (!m_stopping && (ready = ::poll(&entry, 1, kSliceMs)) == 0) {
            if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(kIdleMs))
                break;
        }
        // Reading at most wanted bytes keeps recv from taking any bytes of a following request. A
        // timed-out or stopped poll counts as a failed read.
        const ssize_t got = ready > 0 ? ::recv(fd, chunk.data(), wanted, 0) : -1;
        if (got <= 0) {
            complete = false;
            break;
        }
        take(chunk.data(), static_cast<size_t>(got));
        left -= static_cast<std::uint64_t>(got);
    }
    request.bodySize = length - left;
    request.bodyMd5 = md5.result().toHex().toStdString();
    // This is false when only the first bytes of a multipart body were kept.
    request.bodyComplete = request.body.size() == request.bodySize;
    if (receiver) {
        request.multipartValid = receiver->finish() && complete;
        request.parts = receiver->takeParts();
    }
    // When the body is incomplete, the spooled parts are removed and the connection closes without
    // an answer.
    if (!complete) {
        for (const FormPart& part : request.parts) {
            if (!part.spoolPath.empty())
                ::unlink(part.spoolPath.c_str());
        }
        return false; // the peer went away part-way: nobody to answer
    }

    HttpReply reply = m_handler(request);
    // A handler keeps a part by moving its spoolPath away, so whatever file is left at this point
    // is removed.
    for (const FormPart& part : request.parts) {
        if (!part.spoolPath.empty())
            ::unlink(part.spoolPath.c_str());
    }
    if (reply.delayMs > 0 && !sleepUnlessStopping(reply.delayMs))
        return false;
    switch (reply.action) {
    case HttpReply::Action::Hold:
        hold(fd);
        return false;
    case HttpReply::Action::Reset: {
        // A zero linger timeout makes the close in serve send a reset instead of a normal close.
        const linger abortive{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        return false;
    }
    case HttpReply::Action::Answer:
        break;
    }
    // The head still announces the full Content-Length. For example, a 100-byte body with cutAfter
    // 10 sends Content-Length: 100 and 10 body bytes, then closes. A cutAfter at or past the
    // body's size sends it whole.
    if (reply.cutAfter >= 0 && static_cast<std::uint64_t>(reply.cutAfter) < reply.response.body.size()) {
        sendResponse(fd, reply.response, false, 0, static_cast<std::size_t>(reply.cutAfter));
        return false;
    }
    // The loop in serve goes on only when the answer was sent and the connection is kept alive.
    return sendResponse(fd, reply.response, keepAlive, reply.trickleMs) && keepAlive;
}

// Returns after the first recv that gets data. It returns false on a peer close, a read error,
// stop, or idleMs without any data.
bool HttpServer::receiveMore(int fd, std::string& buffer, int idleMs)
{
    const auto started = std::chrono::steady_clock::now();
    while (!m_stopping) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, kSliceMs);
        if (ready < 0)
            return false;
        if (ready == 0) {
            if (std::chrono::steady_clock::now() - started > std::chrono::milliseconds(idleMs))
                return false;
            continue;
        }
        char data[16384];
        const ssize_t got = ::recv(fd, data, sizeof data, 0);
        if (got <= 0)
            return false;
        buffer.append(data, static_cast<size_t>(got));
        return true;
    }
    return false;
}

bool HttpServer::sendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (count <= 0)
            return false;
        sent += static_cast<size_t>(count);
    }
    return true;
}

// The 24-hour idle limit keeps a held connection open for as long as the peer sends nothing. The
// buffer is cleared each round so it does not grow.
void HttpServer::hold(int fd)
{
    // Swallow whatever else comes until the peer gives up or we stop.
    std::string ignored;
    while (receiveMore(fd, ignored, 24 * 3600 * 1000))
        ignored.clear();
}

// Sleeping in slices of kSliceMs lets stop end a delay early; the result is false in that case.
bool HttpServer::sleepUnlessStopping(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!m_stopping) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return true;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(kSliceMs)));
    }
    return false;
}

// The wait is rounded up to whole milliseconds, so the body is never taken ahead of the rate.
bool HttpServer::keepToRate(std::chrono::steady_clock::time_point started, std::uint64_t taken, std::uint64_t rate)
{
    const auto due = started
        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(static_cast<double>(taken) / static_cast<double>(rate)));
    const auto wait = due - std::chrono::steady_clock::now();
    if (wait <= std::chrono::steady_clock::duration::zero())
        return !m_stopping;
    return sleepUnlessStopping(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
}

bool HttpServer::sendResponse(int fd, const HttpResponse& response, bool keepAlive, int trickleMs,
                              std::size_t bodyBytes)
{
    std::string bytes = "HTTP/1.1 " + std::to_string(response.status) + " " + ReasonOf(response.status) + "\r\n";
    if (!response.contentType.empty())
        bytes += "Content-Type: " + response.contentType + "\r\n";
    // A trickled answer has no Content-Length and closes the connection, so the peer can only find
    // its end at the close.
    if (trickleMs > 0)
        return sendAll(fd, bytes + "Connection: close\r\n\r\n") && trickle(fd, response.body, trickleMs);
    bytes += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    bytes += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    // append copies at most bodyBytes, so a count past the end sends the whole body.
    bytes.append(response.body, 0, bodyBytes);
    return sendAll(fd, bytes);
}

// The loop ends only when stop is called or a send fails. It then returns false, so the connection
// closes.
bool HttpServer::trickle(int fd, const std::string& body, int intervalMs)
{
    // The body, then spaces, which a JSON reader would take as the body going on: the peer sees bytes
    // arrive now and then, but never the end of the reply.
    for (size_t sent = 0;; ++sent) {
        if (!sleepUnlessStopping(intervalMs) || !sendAll(fd, sent < body.size() ? body.substr(sent, 1) : " "))
            return false;
    }
}
