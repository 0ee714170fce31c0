#pragma once

#include "HttpMessage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// A small HTTP/1.1 server on plain sockets: one thread accepts on every listening address, one thread
// serves each connection. Written for a stand-in display rather than taken from a library because it
// must keep the request head byte for byte, answer late, never or with a reset on demand, and stream
// uploads of any size to disk.
class HttpServer final {
public:
    using Handler = std::function<HttpReply(HttpRequest&)>;
    // How fast a request's body may be read, in bytes per second (0: as fast as it comes); asked once the
    // head is in, before the body is read.
    using BodyRate = std::function<std::uint64_t(const HttpRequest&)>;

    // Upload parts are spooled into `spoolFolder`.
    HttpServer(std::string spoolFolder, Handler handler, BodyRate bodyRate = {});
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Starts accepting at address:port; false with a reason when it cannot bind.
    bool listen(const std::string& address, int port, std::string& error);
    bool isListening(const std::string& address, int port) const;
    void stop();

    // Bodies other than multipart uploads are kept whole in memory up to this size.
    static constexpr size_t kMaxBody = 64 * 1024 * 1024;
    // Of a streamed upload, this much of the body is kept for the request log.
    static constexpr size_t kKeptBody = 1024 * 1024;

private:
    struct Listener {
        std::string address;
        int port = 0;
        int fd = -1;
    };

    void acceptLoop();
    void accept(int listenFd);
    void wakeAcceptor();
    void serve(int fd, std::string localAddress, std::string peer);
    bool serveOne(int fd, std::string& buffer, const std::string& localAddress, const std::string& peer);
    // Reads more bytes into the buffer; false when the peer closed, the socket failed or we stop.
    bool receiveMore(int fd, std::string& buffer, int idleMs);
    bool sendAll(int fd, const std::string& bytes);
    void hold(int fd);
    bool sleepUnlessStopping(int ms);
    // Sleeps until `taken` bytes read since `started` keep within `rate`; false when we stop.
    bool keepToRate(std::chrono::steady_clock::time_point started, std::uint64_t taken, std::uint64_t rate);
    // False when the reply could not be sent whole (the peer went away, or we stop). With `trickleMs`, the
    // head goes at once and the body never ends (see trickle()). `bodyBytes` less than the body's size sends
    // only its start (the head still gives the whole length).
    bool sendResponse(int fd, const HttpResponse& response, bool keepAlive, int trickleMs = 0,
                      std::size_t bodyBytes = SIZE_MAX);
    // Sends the body one byte every `intervalMs`, then a space as often, until the peer goes away or we
    // stop; false then.
    bool trickle(int fd, const std::string& body, int intervalMs);

    std::string m_spoolFolder;
    Handler m_handler;
    BodyRate m_bodyRate;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    std::vector<Listener> m_listeners;
    bool m_listenersChanged = false;
    // Written to when the listeners change or we stop, so the acceptor never polls on a timer.
    int m_wakeFd = -1;
    std::thread m_acceptor;
    std::set<int> m_connections;
};
