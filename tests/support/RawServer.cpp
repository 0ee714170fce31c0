/*
 * Serves loopback TCP with one acceptor thread and one thread per accepted connection. Each
 * connection thread reads up to the blank line that ends the head and runs the script with that
 * text. It then closes the socket. m_open, m_connections and m_firstBytes are shared under
 * m_mutex. Every loop polls in 50 ms slices so that m_stopping, set by the destructor, ends it.
 */
#include "RawServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

RawServer::RawServer(Script script, int port, int receiveBuffer)
    : m_script(std::move(script))
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    // SO_REUSEADDR lets a test bind a fixed port again right after an earlier server used it.
    setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (receiveBuffer > 0)
        setsockopt(m_listen, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    // m_port stays 0 when bind, listen or getsockname fails. With port 0 the system picks a free
    // port and getsockname reads it back.
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && ::listen(m_listen, 8) == 0
        && getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

RawServer::~RawServer()
{
    m_stopping = true;
    // The acceptor is joined before the lock is taken, so m_connections can no longer grow while
    // it is walked and joined.
    m_acceptor.join();
    {
        std::lock_guard lock(m_mutex);
        // Shutting down every accepted socket wakes a script blocked in recv or send, so its
        // thread can end and be joined below.
        for (int fd : m_open)
            ::shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& connection : m_connections)
        connection.join();
    ::close(m_listen);
}

std::string RawServer::firstBytes() const
{
    std::lock_guard lock(m_mutex);
    return m_firstBytes;
}

bool RawServer::Send(int fd, const std::string& bytes)
{
    // Returns true only when the whole buffer went out in one call. MSG_NOSIGNAL turns a closed
    // peer into an error return instead of SIGPIPE.
    return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
}

void RawServer::waitForPeer(int fd) const
{
    while (!m_stopping) {
        pollfd entry{fd, POLLIN, 0};
        // Received data is thrown away. recv returning 0 (peer closed) or an error ends the wait.
        if (::poll(&entry, 1, 50) > 0) {
            char sink[4096];
            if (::recv(fd, sink, sizeof sink, 0) <= 0)
                return;
        }
    }
}

RawServer::Script RawServer::Answer(const std::string& body)
{
    return [body](RawServer&, int fd, const std::string&) {
        Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n"
                + body);
    };
}

void RawServer::acceptLoop()
{
    while (!m_stopping) {
        pollfd entry{m_listen, POLLIN, 0};
        if (::poll(&entry, 1, 50) <= 0)
            continue;
        const int fd = ::accept(m_listen, nullptr, nullptr);
        if (fd < 0)
            continue;
        ++m_accepted;
        // The lock is held while the fd and thread are added, so the destructor never sees a
        // thread without its socket.
        std::lock_guard lock(m_mutex);
        m_open.push_back(fd);
        m_connections.emplace_back([this, fd] { serve(fd); });
    }
}

void RawServer::serve(int fd)
{
    std::string received;
    char buffer[4096];
    // The head handed to the script can also hold body bytes that arrived in the same recv as the
    // blank line.
    while (received.find("\r\n\r\n") == std::string::npos && !m_stopping) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 50) <= 0)
            continue;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        received.append(buffer, static_cast<size_t>(got));
        std::lock_guard lock(m_mutex);
        // Stores the data received so far by whichever connection got bytes first, as of its first
        // recv. Later connections never replace it.
        if (m_firstBytes.empty())
            m_firstBytes = received;
    }
    // The script is skipped once the server is stopping. The socket is closed either way.
    if (!m_stopping)
        m_script(*this, fd, received);
    ::close(fd);
}
