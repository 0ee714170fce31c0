#include "DeviceDiscover.h"

#include "DeviceNotice.h"
#include "DisplayAddressBook.h"
#include "LegacyDevices.h"
#include "comm/CHttpClient.h"
#include "comm/DisplayUrl.h"
#include "comm/UdpSocket.h"
#include "shell/JsonUtil.h"
#include "shell/Log.h"
#include "shell/SideBySide.h"
#include "shell/TextUtil.h"

#include <QNetworkInterface>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <exception>

namespace {

constexpr int kMostInterfaces = 32;
constexpr int kReplyBufferSize = 256;
constexpr int kSilentRoundsBeforeCheck = 3;
// Room for a burst of answers from a large network (the system may grant less).
constexpr int kReceiveBufferBytes = 1024 * 1024;
// Answers read off the socket but not handled yet; more than this in one round are dropped.
constexpr std::size_t kMostWaitingAnswers = 8192;
// A legacy sn drops the first six characters of the UDP serial.
constexpr std::size_t kLegacySerialCut = 6;
// Requests to the addresses the user added, this many at once: enough for a handful of remote displays
// within the round, and never a burst at a remote network.
constexpr std::size_t kMostDirectRequests = 4;
// Liveness checks of one round run side by side, this many at most. Each may wait seconds for a display
// that is gone, and nothing is reported while they run: one after the other, a hundred of them would keep
// every display from being reported for minutes, and the main window drops displays it has not heard of
// for a minute and a half.
constexpr std::size_t kMostChecksAtOnce = 32;

constexpr const char* kInfoPath = kDeviceInfoPath;
constexpr const char* kOldInfoPath = kOldDeviceInfoPath;

// Empty for an address that is not a plain one, which is then not asked.
std::string ProbeUrl(const std::string& address, const char* path)
{
    return DisplayUrl(address, path);
}

std::string Fetch(const AddressFetcher& getPage, const std::string& url, int timeoutMs)
{
    if (url.empty())
        return {};
    HttpOutcome outcome = HttpOutcome::NoAnswer;
    return getPage(url, timeoutMs, &outcome);
}

bool ProbeInfoPage(
    const AddressFetcher& getPage, const std::string& address, const char* path, int timeoutMs, DeviceInfo& record)
{
    if (!ParseDeviceInfo(Fetch(getPage, ProbeUrl(address, path), timeoutMs), record))
        return false;
    LogDebug("got device info. ip:", address, ", SN:", record.sn);
    return true;
}

// A display listed by its address, beside another that answers with the same serial number, is reported
// as "SERIAL@ADDRESS"; its pages still name the serial alone.
bool Claims(const DeviceInfo& entry, const std::string& sn, const std::string& ip)
{
    return entry.sn == sn || entry.sn == sn + "@" + ip;
}

std::string ClaimedSerial(const DeviceInfo& entry)
{
    const std::string suffix = "@" + entry.ip;
    return entry.sn.ends_with(suffix) ? entry.sn.substr(0, entry.sn.size() - suffix.size()) : entry.sn;
}

} // namespace

std::string DiscoveryPage(const std::string& url, int timeoutMs, HttpOutcome* outcome)
{
    return CHttpClient().GetPageDirect(ToWide(url), timeoutMs, outcome);
}

int ConnectionTypeForAddress(const std::string& ip)
{
    if (ip == UsbDeviceAddress)
        return ConnectionUsb;
    if (ip == HotspotDeviceAddress)
        return ConnectionHotspot;
    return ConnectionNetwork;
}

bool FetchDeviceInfo(const ProbeFetcher& getPage, const std::string& address, int timeoutMs, DeviceInfo& record)
{
    LogDebug("to get device info. ip:", address);
    const AddressFetcher fetch
        = [&getPage](const std::string& url, int timeout, HttpOutcome*) { return getPage(url, timeout); };
    return ProbeInfoPage(fetch, address, kInfoPath, timeoutMs, record)
        || ProbeInfoPage(fetch, address, kOldInfoPath, timeoutMs, record);
}

std::vector<InterfaceAddress> SystemInterfaceAddresses()
{
    std::vector<InterfaceAddress> result;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& entry : interfaces) {
        if (!(entry.flags() & QNetworkInterface::IsUp))
            continue;
        const QList<QNetworkAddressEntry> addresses = entry.addressEntries();
        for (const QNetworkAddressEntry& address : addresses) {
            if (address.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            if (result.size() == kMostInterfaces)
                return result;
            result.push_back({address.ip().toIPv4Address(), address.netmask().toIPv4Address(),
                (entry.flags() & QNetworkInterface::IsLoopBack) != 0});
        }
    }
    return result;
}

std::string HexAddressText(std::uint32_t address)
{
    const std::uint32_t wireOrder
        = ((address & 0xff) << 24) | ((address & 0xff00) << 8) | ((address >> 8) & 0xff00) | (address >> 24);
    char text[16];
    std::snprintf(text, sizeof text, "%x", wireOrder);
    return text;
}

std::vector<std::uint32_t> CollectBroadcastAddresses(const std::vector<InterfaceAddress>& interfaces)
{
    LogTrace("To get network broadcast addresses");
    LogTrace("Found number of network Interfaces:", static_cast<long long>(interfaces.size()));
    std::vector<std::uint32_t> broadcasts;
    for (const InterfaceAddress& entry : interfaces) {
        if (entry.loopback) {
            LogTrace("ignoring LOOPBACK");
            continue;
        }
        if ((entry.address & 0xffff0000u) == 0xa9fe0000u) {
            LogTrace("ignoring 169.254.*.*");
            continue;
        }
        const std::uint32_t broadcast = entry.address | ~entry.netmask;
        LogTrace("IP: 0x", HexAddressText(entry.address), ", net mask: 0x", HexAddressText(entry.netmask),
            ", broadcast: 0x", HexAddressText(broadcast));
        broadcasts.push_back(broadcast);
    }
    return broadcasts;
}

DeviceDiscover::DeviceDiscover(DiscoveryServices services, DiscoveryTimings timings, std::uint16_t port)
    : m_services(std::move(services)),
      m_timings(timings),
      m_port(port)
{
}

DeviceDiscover::~DeviceDiscover()
{
    requestStop();
    if (m_thread.joinable())
        m_thread.join();
}

void DeviceDiscover::start()
{
    LogInfo("Starting the thread to discover devices");
    m_thread = std::thread([this] { threadLoop(); });
}

void DeviceDiscover::requestStop()
{
    m_stop = true;
}

bool DeviceDiscover::sleepUnlessStopped(int milliseconds)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!m_stop && steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::min<steady_clock::duration>(deadline - steady_clock::now(), 50ms));
    return !m_stop;
}

bool DeviceDiscover::runRound()
{
    LogDebug("Start to find devices");
    try {
        DiscoveryRound();
    } catch (const std::exception& error) {
        // The round is abandoned and nothing is reported for it; the next one starts at once.
        LogDebug("Discovery round abandoned: ", error.what());
        return false;
    }
    return true;
}

void DeviceDiscover::threadLoop()
{
    while (!m_stop) {
        if (runRound())
            sleepUnlessStopped(m_timings.pauseMs);
    }
}

void DeviceDiscover::RunRounds(int count)
{
    for (int round = 0; round < count && !m_stop; ++round) {
        if (runRound() && round + 1 < count)
            sleepUnlessStopped(m_timings.pauseMs);
    }
}

void DeviceDiscover::DiscoveryRound()
{
    ++m_round;
    m_toAsk.clear();
    for (auto& [serial, entry] : m_table) {
        entry.action = ActionUpdate;
        entry.notified = 0;
    }
    const std::vector<std::uint32_t> broadcasts = CollectBroadcastAddresses(m_services.interfaces());

    UdpSocket socket;
    socket.enableBroadcast();
    socket.setReceiveBuffer(kReceiveBufferBytes);
    for (const std::uint32_t broadcast : broadcasts) {
        LogTrace("Sending broadcast message to 0x", HexAddressText(broadcast));
        socket.sendTo(broadcast, m_port, DiscoveryRequest);
    }

    // Answers are taken off the socket as soon as they are there and handled in order of arrival; handling
    // one costs no request (new addresses are asked after listening), so a burst is not lost behind a
    // probe. The round ends after a silence or, whatever keeps arriving, at its deadline.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timings.maxListenMs);
    std::deque<std::pair<std::string, std::uint32_t>> waiting;
    auto takeAnswer = [&](int timeoutMs) {
        char buffer[kReplyBufferSize] = {};
        std::uint32_t sender = 0;
        const int count = socket.receive(buffer, kReplyBufferSize - 1, sender, timeoutMs, &m_stop);
        if (count <= 0)
            return false;
        // The answer is text: it ends at its first NUL, and never past what was received.
        if (waiting.size() < kMostWaitingAnswers)
            waiting.emplace_back(std::string(buffer, std::char_traits<char>::length(buffer)), sender);
        return true;
    };
    for (;;) {
        while (takeAnswer(0)) { }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0 || m_stop) {
            if (!waiting.empty())
                LogDebug("Discovery round ended at its deadline; ", static_cast<unsigned long long>(waiting.size()),
                    " answers left for the next round");
            break;
        }
        if (waiting.empty() && !takeAnswer(static_cast<int>(std::min<long long>(left, m_timings.listenTimeoutMs))))
            break;
        const auto [text, sender] = std::move(waiting.front());
        waiting.pop_front();
        const std::string ip = DottedAddress(sender);
        LogTrace("received response from:", ip, ", response:", text);
        handleAnswer(text, ip);
    }
    probeNewAddresses();
    askAddresses();
    FinishRound();
}

bool ReadDiscoveryAnswer(std::string_view text, std::string& serial, std::string& name)
{
    Json::Value answer;
    if (!ParseJson(text, answer))
        return false;
    serial = JsonGetString(answer, "serial", "");
    name = JsonGetString(answer, "terminateName", "");
    return true;
}

void DeviceDiscover::handleAnswer(const std::string& text, const std::string& ip)
{
    std::string serial;
    std::string name;
    if (!ReadDiscoveryAnswer(text, serial, name))
        return;
    LogTrace("Found device sn:", serial, ", ip:", ip);
    if (serial.size() < kLegacySerialCut) {
        LogTrace("Ignoring the answer of ", ip, ": serial \"", serial, "\" is too short");
        return;
    }
    auto found = m_sources.find(ip);
    if (found == m_sources.end()) {
        if (m_sources.size() >= kMostUnconfirmedAddresses + m_table.size())
            return; // room is made when the addresses not heard for a while are forgotten
        found = m_sources.emplace(ip, Source{}).first;
    }
    Source& source = found->second;
    source.heardRound = m_round;
    if (!source.key.empty() && m_table.count(source.key) != 0 && serial == source.serial) {
        heardFrom(source.key, ip, name);
        return;
    }
    // Nothing is taken from the datagram itself: the address is asked what it is, once a round.
    if (source.askRound == m_round)
        return;
    source.askRound = m_round;
    source.askedSerial = serial;
    source.askedName = name;
    if (source.waitingSince == 0)
        source.waitingSince = m_round;
    LogDebug(ip, " answered with serial ", serial, source.key.empty() ? "" : " (not the one confirmed there)",
        ": asking its information page");
    if (ConnectionTypeForAddress(ip) == ConnectionUsb) {
        // A display on the USB cable is listed at once: it is the one the user just plugged in.
        source.waitingSince = 0;
        DeviceInfo record;
        if (IdentifyDisplay(m_services.getPage, ip, m_timings.probeTimeoutMs, record) == ProbeResult::Display)
            confirm(ip, std::move(record), serial, name);
        return;
    }
    m_toAsk.push_back(ip);
}

void DeviceDiscover::probeNewAddresses()
{
    // The longest waiting first, so that addresses left over at a deadline are asked before newer ones.
    std::vector<std::string> addresses = m_toAsk;
    std::stable_sort(addresses.begin(), addresses.end(), [&](const std::string& a, const std::string& b) {
        return m_sources.at(a).waitingSince < m_sources.at(b).waitingSince;
    });
    if (addresses.size() > kMostNewAddressesPerRound)
        addresses.resize(kMostNewAddressesPerRound);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timings.maxProbeMs);
    std::vector<DeviceInfo> records(addresses.size());
    std::vector<char> asked(addresses.size(), 0);
    const std::vector<char> confirmed = RunSideBySide(addresses.size(), kMostProbesAtOnce, [&](std::size_t i) {
        if (m_stop || Clock::now() >= deadline)
            return false;
        asked[i] = 1;
        return IdentifyDisplay(m_services.getPage, addresses[i], m_timings.probeTimeoutMs, records[i])
            == ProbeResult::Display;
    });
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        Source& source = m_sources[addresses[i]];
        if (asked[i])
            source.waitingSince = 0;
        if (confirmed[i])
            confirm(addresses[i], std::move(records[i]), source.askedSerial, source.askedName);
    }
}

std::string DeviceDiscover::nameOf(const std::string& ip, const std::string& answerName, bool direct)
{
    if (!answerName.empty())
        return answerName;
    const AddressFetcher& fetch = direct ? m_services.getAddressPage : m_services.getPage;
    const std::string name = ReadDisplayName(fetch, ip, direct ? m_timings.directTimeoutMs : m_timings.probeTimeoutMs);
    return name.empty() ? "unknown" : name;
}

void DeviceDiscover::confirm(
    const std::string& ip, DeviceInfo record, const std::string& serial, const std::string& answerName)
{
    Source& source = m_sources[ip];
    const auto current = source.key.empty() ? m_table.end() : m_table.find(source.key);
    if (current != m_table.end() && Claims(current->second, record.sn, ip)) {
        // The display confirmed here before. An answer that named another serial says nothing about it, not
        // even its name; but a display asked only directly so far has no serial to compare with yet.
        const bool ownSerial = source.serial.empty() || source.serial == serial;
        if (source.serial.empty())
            source.serial = serial;
        heardFrom(source.key, ip, ownSerial ? answerName : std::string());
        return;
    }
    std::string key = record.sn;
    const auto claimed = m_table.find(key);
    if (claimed != m_table.end() && claimed->second.ip != ip) {
        const bool sameDisplay = ConnectionTypeForAddress(ip) != ConnectionNetwork
            || ConnectionTypeForAddress(claimed->second.ip) != ConnectionNetwork;
        if (!sameDisplay && claimed->second.action == ActionFound) {
            // Two displays answer with one serial number: neither is taken for the other.
            key = record.sn + "@" + ip;
            LogInfo(ip, " says it is ", record.sn, ", which answers at ", claimed->second.ip,
                " too; it is listed by its address as ", key);
        } else if (!sameDisplay) {
            LogDebug(record.sn, " moved from ", claimed->second.ip, " to ", ip);
            const auto old = m_sources.find(claimed->second.ip);
            if (old != m_sources.end() && old->second.key == key)
                m_sources.erase(old);
        }
    }
    if (!source.key.empty())
        LogDebug(ip, " now belongs to ", key, ", no longer to ", source.key);
    source.key = key;
    source.serial = serial;
    if (m_table.count(key) == 0) {
        record.sn = key;
        record.name = nameOf(ip, answerName, serial.empty());
        record.ip = ip;
        record.connectionType = ConnectionTypeForAddress(ip);
        record.action = ActionUpdate;
        record.notified = 0;
        m_table.emplace(key, std::move(record));
    }
    heardFrom(key, ip, answerName);
}

void DeviceDiscover::heardFrom(const std::string& key, const std::string& ip, const std::string& answerName)
{
    DeviceInfo& entry = m_table.at(key);
    const int connectionType = ConnectionTypeForAddress(ip);
    // The first answer of a round wins, except that the USB address always does.
    if (connectionType == ConnectionUsb || entry.action != ActionFound) {
        entry.ip = ip;
        entry.connectionType = connectionType;
    }
    if (!answerName.empty())
        entry.name = answerName;
    entry.missingHeartBeatCount = 0;
    entry.action = ActionFound;
    if (connectionType == ConnectionUsb) {
        LogDebug("USB connected device, notifying immediately: ", key, " device SN: ", entry.sn);
        m_services.notify(entry);
        entry.notified = 1;
    }
}

void DeviceDiscover::askAddresses()
{
    if (!m_services.addresses || !m_services.getAddressPage)
        return;
    const std::vector<std::string> remembered = m_services.addresses();
    std::vector<std::string> addresses;
    for (std::size_t i = 0; i < remembered.size(); ++i) {
        // Taken in turn from a point that moves on each round, so that when the phase ends at its deadline
        // the next round starts with the addresses not asked.
        const std::string& address = remembered[(m_directStart + i) % remembered.size()];
        // A display that answered the broadcast from there has said all a probe would.
        const auto source = m_sources.find(address);
        const bool heard = source != m_sources.end() && source->second.heardRound == m_round
            && !source->second.key.empty() && m_table.count(source->second.key) != 0
            && m_table.at(source->second.key).action == ActionFound;
        if (!heard)
            addresses.push_back(address);
    }
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_timings.maxDirectMs);
    std::atomic<std::size_t> asked{0};
    std::vector<DeviceInfo> records(addresses.size());
    const std::vector<char> answered = RunSideBySide(addresses.size(), kMostDirectRequests, [&](std::size_t i) {
        if (m_stop || Clock::now() >= deadline)
            return false;
        ++asked;
        LogDebug("asking the address directly: ", addresses[i]);
        return IdentifyDisplay(m_services.getAddressPage, addresses[i], m_timings.directTimeoutMs, records[i])
            == ProbeResult::Display;
    });
    if (asked < addresses.size())
        m_directStart = (m_directStart + asked) % remembered.size();
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        if (!answered[i])
            continue;
        LogDebug("Found device directly sn:", records[i].sn, ", ip:", addresses[i]);
        confirm(addresses[i], std::move(records[i]), {}, {});
    }
}

void DeviceDiscover::FinishRound()
{
    for (auto& [serial, entry] : m_table) {
        if (entry.action == ActionFound && entry.notified != 1) {
            LogDebug("Notifying found ", serial, " device SN: ", entry.sn);
            m_services.notify(entry);
        }
    }
    std::vector<DiscoveryTable::value_type*> due;
    for (auto& item : m_table) {
        auto& [serial, entry] = item;
        if (entry.action != ActionUpdate)
            continue;
        if (++entry.missingHeartBeatCount != kSilentRoundsBeforeCheck)
            continue;
        LogDebug(serial, " has no heartbeat for 3 cycles, to check if it's still alive");
        due.push_back(&item);
    }
    // The count is past 3 now and is never checked again: a check that fails in any way means lost.
    const std::vector<char> alive = RunSideBySide(due.size(), kMostChecksAtOnce,
        [&](std::size_t i) { return CheckAlive(due[i]->second.ip, ClaimedSerial(due[i]->second)); });
    for (std::size_t i = 0; i < due.size(); ++i) {
        auto& [serial, entry] = *due[i];
        if (alive[i]) {
            entry.action = ActionFound;
            entry.missingHeartBeatCount = 0;
            LogDebug("Checked alive, Notifying found ", serial, " device SN: ", entry.sn);
        } else {
            entry.action = ActionLost;
            LogDebug("Notifying lost ", serial, " device SN: ", entry.sn);
        }
        m_services.notify(entry);
    }
    forgetStale();
}

void DeviceDiscover::forgetStale()
{
    for (auto entry = m_table.begin(); entry != m_table.end();) {
        if (entry->second.missingHeartBeatCount > kSilentRoundsBeforeCheck + m_timings.forgetAfterRounds) {
            LogDebug("Forgetting ", entry->first, ", silent since it was reported lost");
            entry = m_table.erase(entry);
        } else {
            ++entry;
        }
    }
    // An address not confirmed holds nothing worth keeping once it is silent; a confirmed one goes with
    // its display.
    for (auto source = m_sources.begin(); source != m_sources.end();) {
        const bool confirmed = !source->second.key.empty() && m_table.count(source->second.key) != 0;
        const bool silent = source->second.heardRound + kSilentRoundsBeforeCheck < m_round;
        if (confirmed || (!silent && source->second.key.empty()))
            ++source;
        else
            source = m_sources.erase(source);
    }
}

bool DeviceDiscover::ProbeLegacyDeviceInfo(const std::string& address, const std::string& serial, DeviceInfo& record)
{
    LogDebug("to get device info. ip:", address);
    if (ProbeInfoPage(m_services.getPage, address, kOldInfoPath, m_timings.probeTimeoutMs, record))
        return true;
    return LegacyDeviceRecord(serial, record);
}

bool DeviceDiscover::CheckAlive(const std::string& address, const std::string& expectedSn)
{
    LogDebug("checking alive for IP: ", address, ", sn: ", expectedSn);
    DeviceInfo probed;
    if (!ProbeInfoPage(m_services.getPage, address, kInfoPath, m_timings.probeTimeoutMs, probed)) {
        Json::Value info;
        if (!ParseJson(Fetch(m_services.getPage, ProbeUrl(address, kLegacyInfoPath), m_timings.aliveTimeoutMs), info))
            return false;
        const std::string serial = JsonGetString(info.isObject() ? info["info"] : Json::Value(), "serialno", "");
        if (!ProbeLegacyDeviceInfo(address, serial, probed))
            return false;
    }
    LogDebug("checking alive returned: IP: ", address, ", sn: ", probed.sn);
    if (probed.sn == expectedSn)
        return true;
    LogDebug("IP: ", address, " changed to another device, sn: ", probed.sn);
    return false;
}

namespace {

DeviceDiscover* g_discovery = nullptr;

} // namespace

void StartDiscovery()
{
    if (g_discovery)
        return;
    DiscoveryServices services;
    services.getPage = DiscoveryPage;
    services.notify = [](const DeviceInfo& record) { NotifyMainWindow(record); };
    services.interfaces = SystemInterfaceAddresses;
    services.addresses = LoadDisplayAddresses;
    services.getAddressPage = FetchAddressPage;
    // Never destroyed: the thread may be inside a probe when the process ends.
    g_discovery = new DeviceDiscover(std::move(services));
    g_discovery->start();
}

void StopDiscovery()
{
    if (g_discovery)
        g_discovery->requestStop();
}
