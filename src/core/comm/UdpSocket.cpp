/*
 * Wraps one POSIX datagram socket that the constructor opens; each call checks isOpen first and
 * gives false, 0 or -1 when it never opened. Addresses and ports are in host order at this
 * interface and are converted with htonl/htons going to the system and ntohl/ntohs coming back.
 * receive polls in slices of at most kStopCheckMs so a stop flag is seen between them, then reads
 * one datagram.
 */
#include "UdpSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

namespace {

// Waiting is cut into slices so that a stop request is seen quickly.
constexpr int kStopCheckMs = 100;

} // namespace

// SOCK_CLOEXEC keeps the descriptor out of programs started by exec; a failed socket leaves m_fd
// at -1.
UdpSocket::UdpSocket() : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)) { }

UdpSocket::~UdpSocket()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool UdpSocket::enableBroadcast()
{
    const int on = 1;
    return isOpen() && ::setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

void UdpSocket::setReceiveBuffer(int bytes)
{
    if (isOpen())
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

bool UdpSocket::bind(std::uint32_t address, std::uint16_t port)
{
    if (!isOpen())
        return false;
    const int on = 1;
    ::setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr.s_addr = htonl(address);
    return ::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0;
}

std::uint16_t UdpSocket::localPort() const
{
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (!isOpen() || ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&local), &length) != 0)
        return 0;
    return ntohs(local.sin_port);
}

bool UdpSocket::sendTo(std::uint32_t address, std::uint16_t port, const std::string& payload)
{
    if (!isOpen())
        return false;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = htonl(address);
    const ssize_t sent
        = ::sendto(m_fd, payload.data(), payload.size(), 0, reinterpret_cast<sockaddr*>(&target), sizeof target);
    // Anything but the whole payload, -1 for an error included, counts as failure.
    return sent == static_cast<ssize_t>(payload.size());
}

int UdpSocket::receive(char* buffer, int maxBytes, std::uint32_t& fromAddress, int timeoutMs,
    const std::atomic<bool>* stop, std::uint16_t* fromPort)
{
    if (!isOpen())
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Looks at least once, so a time-out of 0 takes what is already there.
    for (;;) {
        if (stop && stop->load())
            return -1;
        // The time left, floored at 0: a 250 ms time-out polls about 100, 100 and 50 ms, then a
        // last 0 ms poll sees left == 0 and gives up.
        const long long left = std::max<long long>(0,
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        pollfd entry{m_fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, kStopCheckMs)));
        // A poll error, an interrupted poll included, ends the wait with -1 instead of polling
        // again.
        if (ready < 0)
            return -1;
        if (ready > 0)
            break;
        if (left == 0)
            return -1;
    }
    sockaddr_in sender{};
    socklen_t senderLength = sizeof sender;
    // A longer datagram is cut to maxBytes; the rest of it is discarded by the kernel.
    const ssize_t count = ::recvfrom(
        m_fd, buffer, static_cast<size_t>(maxBytes), 0, reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (count < 0)
        return -1;
    fromAddress = ntohl(sender.sin_addr.s_addr);
    if (fromPort)
        *fromPort = ntohs(sender.sin_port);
    return static_cast<int>(count);
}

std::string DottedAddress(std::uint32_t address)
{
    // Highest byte first: 0x0a000001 gives 10.0.0.1.
    return std::to_string((address >> 24) & 0xff) + '.' + std::to_string((address >> 16) & 0xff) + '.'
        + std::to_string((address >> 8) & 0xff) + '.' + std::to_string(address & 0xff);
}

bool ParseDottedAddress(const std::string& text, std::uint32_t& address)
{
    in_addr parsed{};
    // inet_pton for AF_INET takes only four dotted decimal parts, so shortened forms such as
    // "10.1" are refused.
    if (::inet_pton(AF_INET, text.c_str(), &parsed) != 1) {
        address = 0;
        return false;
    }
    address = ntohl(parsed.s_addr);
    return true;
}
