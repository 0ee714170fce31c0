#pragma once

#include "DeviceInfo.h"
#include "DeviceTables.h"
#include "DisplayProbe.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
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
    int maxProbeMs = 5000; // no new address that answered is asked later than this after the listening phase
    int forgetAfterRounds = 60; // a display reported lost that stays silent this many more rounds is forgotten
};

// Bounds that keep a host answering with made-up serials (or from made-up addresses) from crowding out
// the real displays.
// New addresses asked per round, and at once; the rest are asked first in the next round.
inline constexpr std::size_t kMostNewAddressesPerRound = 1024;
inline constexpr std::size_t kMostProbesAtOnce = 32;
// Addresses heard but not (yet) confirmed as displays that are kept; answers from further ones wait.
inline constexpr std::size_t kMostUnconfirmedAddresses = 4096;

// Fetches a text with a time-out; empty when nothing usable came back.
using ProbeFetcher = std::function<std::string(const std::string& url, int timeoutMs)>;

// What discovery needs from outside, replaceable in tests.
struct DiscoveryServices {
    AddressFetcher getPage; // the probes of the addresses that answered
    std::function<void(const DeviceInfo& record)> notify;
    std::function<std::vector<InterfaceAddress>()> interfaces;
    // The addresses the user added, asked directly each round (none when not set), and how.
    std::function<std::vector<std::string>()> addresses;
    AddressFetcher getAddressPage;
};

// The application's fetcher for discovery's probes: one GET through CHttpClient.
std::string DiscoveryPage(const std::string& url, int timeoutMs, HttpOutcome* outcome);

// The system's IPv4 interface addresses (at most 32).
std::vector<InterfaceAddress> SystemInterfaceAddresses();

// Directed broadcast addresses of the usable interfaces: loopback and 169.254.0.0/16 are skipped.
std::vector<std::uint32_t> CollectBroadcastAddresses(const std::vector<InterfaceAddress>& interfaces);

// A host-order address written as the 32-bit value whose lowest byte is the first dotted byte
// (192.168.1.255 → "ff01a8c0").
std::string HexAddressText(std::uint32_t address);

// A display's UDP answer: its "serial" and "terminateName", each empty when absent. False when the text is
// not JSON.
bool ReadDiscoveryAnswer(std::string_view text, std::string& serial, std::string& name);

// How a display that answered from this address is reached: USB, hotspot or the shared network.
int ConnectionTypeForAddress(const std::string& ip);

// The record a display at the address serves: "/lumaslab_api/api/get-device-info", else the older
// "/device_info.html" (discovery's two info probes, without its legacy fallback). False when neither
// gives one; the record is left as it was then.
bool FetchDeviceInfo(const ProbeFetcher& getPage, const std::string& address, int timeoutMs, DeviceInfo& record);

// Finds displays by UDP broadcast, confirms each address that answers over HTTP and reports found and lost
// displays. The addresses the user added are asked directly after the listening phase; a display found that
// way is kept and reported exactly like one that answered the broadcast.
//
// One source address is one display, and its information page (or legacy page) says which: a datagram
// proves nothing by itself. An address is listed only once a page confirmed it; a datagram naming another
// serial than the one confirmed at its address changes nothing until the page is asked again; an address
// that gives no answer is asked again next round, never taken for a legacy display. When a second address
// confirms a serial already listed from another address that answered in the same round, it is listed
// under "SERIAL@ADDRESS" with its own information. The USB and hotspot addresses are the same display
// reached another way, and the record then follows the USB address as before.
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

    // One broadcast, listening phase, probes and end-of-round bookkeeping; run by the thread, public for tests.
    void DiscoveryRound();
    // Runs rounds on the calling thread instead of the thread, with the pause between them (not after the
    // last). A round abandoned part-way counts as run, as the thread would start over at once.
    void RunRounds(int count);
    // The displays, by the serial number they are reported under.
    const DiscoveryTable& table() const { return m_table; }
    // Every address kept, confirmed or not.
    std::size_t addressCount() const { return m_sources.size(); }

private:
    // What discovery knows of one source address.
    struct Source {
        std::string key; // the table entry it was confirmed as; empty until a page confirmed it
        std::string serial; // the UDP serial it was confirmed with; empty when only asked directly
        std::string askedSerial; // the serial and name of the answer that has it asked this round
        std::string askedName;
        std::uint64_t heardRound = 0; // the last round it answered in
        std::uint64_t askRound = 0; // the round it is to be asked in (or was)
        std::uint64_t waitingSince = 0; // the round it first waited to be asked; 0 when not waiting
    };

    void threadLoop();
    bool runRound(); // false when the round was abandoned
    void handleAnswer(const std::string& text, const std::string& ip);
    void probeNewAddresses();
    void askAddresses();
    // The page at `ip` named `record`; `serial` is the UDP serial that made us ask (empty for a direct ask),
    // `answerName` the name its answer gave.
    void confirm(const std::string& ip, DeviceInfo record, const std::string& serial, const std::string& answerName);
    void heardFrom(const std::string& key, const std::string& ip, const std::string& answerName);
    std::string nameOf(const std::string& ip, const std::string& answerName, bool direct);
    void FinishRound();
    void forgetStale();
    bool CheckAlive(const std::string& address, const std::string& expectedSn);
    bool ProbeLegacyDeviceInfo(const std::string& address, const std::string& serial, DeviceInfo& record);
    bool sleepUnlessStopped(int milliseconds);

    DiscoveryServices m_services;
    DiscoveryTimings m_timings;
    std::uint16_t m_port;
    DiscoveryTable m_table;
    std::map<std::string, Source> m_sources; // by address
    std::vector<std::string> m_toAsk; // addresses to ask this round, in the order they answered
    std::uint64_t m_round = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::size_t m_directStart = 0;
};

// Starts the application's discovery thread, reporting to the main window. It lives until the process
// ends; StopDiscovery only asks it to end and never waits.
void StartDiscovery();
void StopDiscovery();
