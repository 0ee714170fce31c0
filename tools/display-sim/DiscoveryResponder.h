#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The UDP side of the fleet: one socket on the discovery port for every display. Each datagram is
// handed over with the address it was sent to, so that only the displays of that network answer,
// and each answer leaves from the address its display names.
class DiscoveryResponder final {
public:
    struct Datagram {
        std::string payload;
        std::uint32_t source = 0; // host byte order
        std::uint16_t sourcePort = 0;
        std::uint32_t destination = 0; // the address in the datagram's header, host byte order
    };
    struct Answer {
        std::string from;
        std::string payload;
    };
    using Responder = std::function<std::vector<Answer>(const Datagram&)>;

    explicit DiscoveryResponder(Responder responder);
    ~DiscoveryResponder();
    DiscoveryResponder(const DiscoveryResponder&) = delete;
    DiscoveryResponder& operator=(const DiscoveryResponder&) = delete;

    bool start(int port, std::string& error);
    void stop();

private:
    void receiveLoop();
    void send(const Answer& answer, const Datagram& to);

    Responder m_responder;
    int m_fd = -1;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
};
