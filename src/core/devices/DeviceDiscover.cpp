#include "DeviceDiscover.h"

#include "DeviceNotice.h"
#include "DisplayAddressBook.h"
#include "LegacyDevices.h"
#include "comm/CHttpClient.h"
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

std::string ProbeUrl(const std::string& address, const char* path)
{
    return "http://" + address + path;
}

bool ProbeInfoPage(
    const ProbeFetcher& getPage, const std::string& address, const char* path, int timeoutMs, DeviceInfo& record)
{
    if (!ParseDeviceInfo(getPage(ProbeUrl(address, path), timeoutMs), record))
        return false;
    LogDebug("got device info. ip:", address, ", SN:", record.sn);
    return true;
}

} // namespace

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
    return ProbeInfoPage(getPage, address, kInfoPath, timeoutMs, record)
        || ProbeInfoPage(getPage, address, kOldInfoPath, timeoutMs, record);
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
    LogInfo("Starting the thread to deiscover devices");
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
    for (auto& [serial, entry] : m_table) {
        entry.action = ActionUpdate;
        entry.notified = 0;
    }
    const std::vector<std::uint32_t> broadcasts = CollectBroadcastAddresses(m_services.interfaces());

    UdpSocket socket;
    socket.enableBroadcast();
    socket.setReceiveBuffer(kReceiveBufferBytes);
    for (const std::uint32_t broadcast : broadcasts) {
        LogTrace("Sending braodcast message to 0x", HexAddressText(broadcast));
        socket.sendTo(broadcast, m_port, DiscoveryRequest);
    }

    // Answers are taken off the socket as soon as they are there and handled in order of arrival, so a
    // burst from many displays is not lost while a new one is probed. The round ends after a silence or,
    // whatever keeps arriving, at its deadline.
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
    askAddresses();
    FinishRound();
}

bool ReadDiscoveryAnswer(std::string_view text, std::string& serial, std::string& name)
{
    Json::Value answer;
    if (!ParseJson(text, answer))
        return false;
    serial = JsonGetString(answer, "serial", "");
    name = JsonGetString(answer, "terminateName", "unknown");
    return true;
}

void DeviceDiscover::handleAnswer(const std::string& text, const std::string& ip)
{
    std::string serial;
    std::string name;
    if (!ReadDiscoveryAnswer(text, serial, name))
        return;
    LogDebug("Found device sn:", serial, ", ip:", ip);
    if (serial.size() < kLegacySerialCut) {
        LogDebug("Ignoring the answer of ", ip, ": serial \"", serial, "\" is too short");
        return;
    }
    const int connectionType = ConnectionTypeForAddress(ip);

    auto found = m_table.find(serial);
    if (found == m_table.end()) {
        // Filled before it joins the table: a probe that fails part-way leaves no half record behind.
        DeviceInfo record;
        if (!ProbeDeviceInfo(ip, record))
            ProbeLegacyDeviceInfo(ip, serial, record);
        record.ip = ip;
        record.connectionType = connectionType;
        const auto known = findBySn(record.sn);
        if (known == m_table.end()) {
            found = m_table.emplace(serial, std::move(record)).first;
        } else {
            // Asked directly before: the same display, kept (and reported) under its discovery serial now.
            auto node = m_table.extract(known);
            node.key() = serial;
            node.mapped().ip = ip;
            node.mapped().connectionType = connectionType;
            found = m_table.insert(std::move(node)).position;
        }
    } else if (connectionType == ConnectionUsb || found->second.action == ActionUpdate) {
        // The first answer of a round wins, except that the USB address always does.
        found->second.ip = ip;
        found->second.connectionType = connectionType;
    }
    DeviceInfo& entry = found->second;
    entry.name = name;
    entry.missingHeartBeatCount = 0;
    entry.action = ActionFound;
    if (entry.connectionType == ConnectionUsb) {
        LogDebug("USB connected device, nofitying immediately: ", serial, " device SN: ", entry.sn);
        m_services.notify(entry);
        entry.notified = 1;
    }
}

DiscoveryTable::iterator DeviceDiscover::findBySn(const std::string& sn)
{
    if (sn.empty())
        return m_table.end();
    return std::find_if(m_table.begin(), m_table.end(), [&](const auto& item) { return item.second.sn == sn; });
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
        const bool heard = std::any_of(m_table.begin(), m_table.end(),
            [&](const auto& item) { return item.second.action == ActionFound && item.second.ip == address; });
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
        return ProbeAddress(m_services.getAddressPage, addresses[i], m_timings.directTimeoutMs, records[i]);
    });
    if (asked < addresses.size())
        m_directStart = (m_directStart + asked) % remembered.size();
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        if (answered[i])
            handleDirectFind(std::move(records[i]));
    }
}

void DeviceDiscover::handleDirectFind(DeviceInfo record)
{
    LogDebug("Found device directly sn:", record.sn, ", ip:", record.ip);
    auto found = findBySn(record.sn);
    if (found == m_table.end()) {
        if (record.name.empty())
            record.name = "unknown";
        // Kept under its sn until it answers a broadcast, if ever.
        found = m_table.emplace(record.sn, std::move(record)).first;
    } else if (found->second.action == ActionUpdate) {
        found->second.ip = record.ip;
        found->second.connectionType = record.connectionType;
    } else {
        return; // already heard this round
    }
    DeviceInfo& entry = found->second;
    entry.missingHeartBeatCount = 0;
    entry.action = ActionFound;
}

void DeviceDiscover::FinishRound()
{
    for (auto& [serial, entry] : m_table) {
        if (entry.action == ActionFound && entry.notified != 1) {
            LogDebug("Notifing found ", serial, " device SN: ", entry.sn);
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
    const std::vector<char> alive = RunSideBySide(
        due.size(), kMostChecksAtOnce, [&](std::size_t i) { return CheckAlive(due[i]->second.ip, due[i]->second.sn); });
    for (std::size_t i = 0; i < due.size(); ++i) {
        auto& [serial, entry] = *due[i];
        if (alive[i]) {
            entry.action = ActionFound;
            entry.missingHeartBeatCount = 0;
            LogDebug("Checked alive, Notifing found ", serial, " device SN: ", entry.sn);
        } else {
            entry.action = ActionLost;
            LogDebug("Notifing lost ", serial, " device SN: ", entry.sn);
        }
        m_services.notify(entry);
    }
}

bool DeviceDiscover::ProbeDeviceInfo(const std::string& address, DeviceInfo& record)
{
    LogDebug("to get device info. ip:", address);
    return ProbeInfoPage(m_services.getPage, address, kInfoPath, m_timings.probeTimeoutMs, record);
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
    if (!ProbeDeviceInfo(address, probed)) {
        Json::Value info;
        if (!ParseJson(m_services.getPage(ProbeUrl(address, kLegacyInfoPath), m_timings.aliveTimeoutMs), info))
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
    services.getPage
        = [](const std::string& url, int timeoutMs) { return CHttpClient().GetPageDirect(ToWide(url), timeoutMs); };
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
