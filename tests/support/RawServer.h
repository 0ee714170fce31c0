#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A server on loopback that misbehaves on purpose: each connection gets the request head read and
// then runs a script, which may answer anything, nothing, forever or with a reset.
class RawServer final {
public:
    using Script = std::function<void(RawServer& server, int fd, const std::string& head)>;

    explicit RawServer(Script script, int port = 0, int receiveBuffer = 0);
    ~RawServer();
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    int port() const { return m_port; }
    bool stopping() const { return m_stopping; }
    int connections() const { return m_accepted; }
    std::string firstBytes() const;

    static bool Send(int fd, const std::string& bytes);
    // Waits until the peer closes or the server stops.
    void waitForPeer(int fd) const;

    // A script that answers every request with status 200 and this body.
    static Script Answer(const std::string& body);

private:
    void acceptLoop();
    void serve(int fd);

    Script m_script;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_accepted{0};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::vector<int> m_open;
    std::vector<std::thread> m_connections;
    std::string m_firstBytes;
};
