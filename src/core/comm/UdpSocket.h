#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// A blocking IPv4 UDP socket for discovery, closed when the object goes.
// Addresses are in host byte order (192.168.1.255 is 0xc0a801ff).
class UdpSocket final {
public:
    UdpSocket();
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    bool isOpen() const { return m_fd >= 0; }
    bool enableBroadcast();
    // Asks for room for this many bytes of queued datagrams; the system may give less.
    void setReceiveBuffer(int bytes);
    // Port 0 picks a free one.
    bool bind(std::uint32_t address, std::uint16_t port);
    std::uint16_t localPort() const;
    bool sendTo(std::uint32_t address, std::uint16_t port, const std::string& payload);

    // Waits up to timeoutMs (0: only what is there) for one datagram and copies at most maxBytes of it.
    // Returns the number of bytes copied, or -1 on time-out, error or when stop becomes true while waiting.
    int receive(char* buffer, int maxBytes, std::uint32_t& fromAddress, int timeoutMs,
        const std::atomic<bool>* stop = nullptr, std::uint16_t* fromPort = nullptr);

private:
    int m_fd = -1;
};

// Dotted text of a host-order address, and back (0 and false for text that is not a dotted address).
std::string DottedAddress(std::uint32_t address);
bool ParseDottedAddress(const std::string& text, std::uint32_t& address);
