/*
 * Runs one UDP socket on the discovery port on a background thread. Each received datagram is
 * handed, with its sender and the address it was sent to, to the responder function, and each
 * answer the responder returns goes back to the sender from the address the answer names. start
 * opens and binds the socket, then starts the thread. stop sets the flag, waits until the thread
 * sees it, which takes at most one poll timeout, and only then closes the socket, so the thread
 * never reads a closed descriptor.
 */
#include "DiscoveryResponder.h"

#include "NetAddress.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

DiscoveryResponder::DiscoveryResponder(Responder responder) : m_responder(std::move(responder)) { }

DiscoveryResponder::~DiscoveryResponder()
{
    stop();
}

bool DiscoveryResponder::start(int port, std::string& error)
{
    m_fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    const int on = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(m_fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    // IP_PKTINFO makes recvmsg carry each datagram's destination address, which receiveLoop copies
    // into Datagram.destination.
    setsockopt(m_fd, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    // Bound to every address: a datagram sent to a broadcast address reaches no socket bound to one
    // unicast address.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (::bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = "cannot bind UDP port " + std::to_string(port) + ": " + std::strerror(errno);
        ::close(m_fd);
        m_fd = -1;
        return false;
    }
    m_thread = std::thread(&DiscoveryResponder::receiveLoop, this);
    return true;
}

void DiscoveryResponder::stop()
{
    m_stopping = true;
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

void DiscoveryResponder::receiveLoop()
{
    while (!m_stopping) {
        pollfd entry{m_fd, POLLIN, 0};
        // The 200 ms poll bounds how long stop() waits; a timeout or a poll error just rechecks
        // the flag.
        if (::poll(&entry, 1, 200) <= 0)
            continue;
        // recvmsg cuts a longer datagram down to these 2048 bytes.
        char data[2048];
        char control[256];
        sockaddr_in source{};
        iovec vector{data, sizeof data};
        msghdr message{};
        message.msg_name = &source;
        message.msg_namelen = sizeof source;
        message.msg_iov = &vector;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t length = ::recvmsg(m_fd, &message, 0);
        if (length < 0)
            continue;
        Datagram datagram;
        datagram.payload.assign(data, static_cast<size_t>(length));
        datagram.source = ntohl(source.sin_addr.s_addr);
        datagram.sourcePort = ntohs(source.sin_port);
        // destination stays 0 when no packet-info header arrives with the datagram.
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_level == IPPROTO_IP && header->cmsg_type == IP_PKTINFO) {
                in_pktinfo info{};
                std::memcpy(&info, CMSG_DATA(header), sizeof info);
                datagram.destination = ntohl(info.ipi_addr.s_addr);
            }
        }
        for (const Answer& answer : m_responder(datagram))
            send(answer, datagram);
    }
}

void DiscoveryResponder::send(const Answer& answer, const Datagram& to)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(to.sourcePort);
    target.sin_addr.s_addr = htonl(to.source);
    std::uint32_t from = 0;
    // When ParseIpv4 rejects answer.from, the answer is dropped without a message.
    if (!ParseIpv4(answer.from, from))
        return;
    // The source address of the answer is chosen per datagram, so one socket serves every display.
    char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    iovec vector{const_cast<char*>(answer.payload.data()), answer.payload.size()};
    msghdr message{};
    message.msg_name = &target;
    message.msg_namelen = sizeof target;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    // ipi_spec_dst sets the reply's source address; ipi_ifindex stays 0, so routing picks the
    // interface.
    info.ipi_spec_dst.s_addr = htonl(from);
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
    // A failed send is reported on stderr, and the loop goes on with the next answer.
    if (::sendmsg(m_fd, &message, 0) < 0)
        std::fprintf(stderr, "lumaslab-display-sim: cannot answer discovery from %s: %s\n", answer.from.c_str(),
            std::strerror(errno));
}
