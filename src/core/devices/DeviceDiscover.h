#pragma once

#include "DeviceInfo.h"
#include "DeviceTables.h"
#include "DisplayProbe.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

inline constexpr std::uint16_t DiscoveryPort = 9041;
inline constexpr char DiscoveryRequest[] = R"({"mType":71,"netType":1})";
inline constexpr char UsbDeviceAddress[] = "192.168.42.129";
inline constexpr char HotspotDeviceAddress[] = "192.168.43.1";

// One IPv4 address of a local interface, host byte order.
struct InterfaceAddress {
    std::uint32_t address = 0;
    std::uint32_t netmask = 0;
    bool loopback = false;
};

// The round timings. Tests shorten them; the defaults are the product's.
struct DiscoveryTimings {
    int pauseMs = 3000; // between rounds
    int listenTimeoutMs = 2000; // silence that ends the listening phase
    int probeTimeoutMs = 3000; // each info probe
    int aliveTimeoutMs = 500; // the "/api/info.json" liveness probe
    int maxListenMs = 10000; // the listening phase ends this long after the broadcast at the latest
    int directTimeoutMs = 1500; // each request to an address the user added
    int maxDirectMs = 5000; // no address the user added is asked later than this after the listening phase
};

// Fetches a text with a time-out; empty when nothing usable came back.
using ProbeFetcher = std::function<std::string(const std::string& url, int timeoutMs)>;

// What discovery needs from outside, replaceable in tests.
struct DiscoveryServices {
    ProbeFetcher getPage;
    std::function<void(const DeviceInfo& record)> notify;
    std::function<std::vector<InterfaceAddress>()> interfaces;
    // The addresses the user added, asked directly each round (none when not set), and how.
    std::function<std::vector<std::string>()> addresses;
    AddressFetcher getAddressPage;
};

// The system's IPv4 interface addresses (at most 32).
std::vector<InterfaceAddress> SystemInterfaceAddresses();

// Directed broadcast addresses of the usable interfaces: loopback and 169.254.0.0/16 are skipped.
std::vector<std::uint32_t> CollectBroadcastAddresses(const std::vector<InterfaceAddress>& interfaces);

// A host-order address written as the 32-bit value whose lowest byte is the first dotted byte
// (192.168.1.255 → "ff01a8c0").
std::string HexAddressText(std::uint32_t address);

// A display's UDP answer: its "serial" (empty when absent) and "terminateName" ("unknown" when absent).
// False when the text is not JSON.
bool ReadDiscoveryAnswer(std::string_view text, std::string& serial, std::string& name);

// How a display that answered from this address is reached: USB, hotspot or the shared network.
int ConnectionTypeForAddress(const std::string& ip);

// The record a display at the address serves: "/lumaslab_api/api/get-device-info", else the older
// "/device_info.html" (discovery's two info probes, without its legacy fallback). False when neither
// gives one; the record is left as it was then.
bool FetchDeviceInfo(const ProbeFetcher& getPage, const std::string& address, int timeoutMs, DeviceInfo& record);

// Finds displays by UDP broadcast, probes new ones over HTTP and reports found and lost displays. The
// addresses the user added are asked directly after the listening phase; a display found that way is kept
// and reported exactly like one that answered the broadcast.
class DeviceDiscover final {
public:
    explicit DeviceDiscover(
        DiscoveryServices services, DiscoveryTimings timings = {}, std::uint16_t port = DiscoveryPort);
    // Stops the thread and waits for it (at most one probe's time-out).
    ~DeviceDiscover();
    DeviceDiscover(const DeviceDiscover&) = delete;
    DeviceDiscover& operator=(const DeviceDiscover&) = delete;

    void start();
    // Asks the thread to end after its current step; does not wait.
    void requestStop();

    // One broadcast, listening phase and end-of-round bookkeeping; run by the thread, public for tests.
    void DiscoveryRound();
    // Runs rounds on the calling thread instead of the thread, with the pause between them (not after the
    // last). A round abandoned part-way counts as run, as the thread would start over at once.
    void RunRounds(int count);
    const DiscoveryTable& table() const { return m_table; }

private:
    void threadLoop();
    bool runRound(); // false when the round was abandoned
    void handleAnswer(const std::string& text, const std::string& ip);
    void askAddresses();
    void handleDirectFind(DeviceInfo record);
    DiscoveryTable::iterator findBySn(const std::string& sn);
    void FinishRound();
    bool ProbeDeviceInfo(const std::string& address, DeviceInfo& record);
    bool ProbeLegacyDeviceInfo(const std::string& address, const std::string& serial, DeviceInfo& record);
    bool CheckAlive(const std::string& address, const std::string& expectedSn);
    bool sleepUnlessStopped(int milliseconds);

    DiscoveryServices m_services;
    DiscoveryTimings m_timings;
    std::uint16_t m_port;
    DiscoveryTable m_table;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::size_t m_directStart = 0;
};

// Starts the application's discovery thread, reporting to the main window. It lives until the process
// ends; StopDiscovery only asks it to end and never waits.
void StartDiscovery();
void StopDiscovery();
