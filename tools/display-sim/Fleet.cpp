/*
 * Holds the run's simulated displays, keyed by their own address, plus aliases that let a display
 * also answer at its answerFrom address. HTTP requests are routed by the local address they
 * arrived at. Discovery datagrams go to each display whose network the destination address belongs
 * to. One HttpServer listens at every own and alias address, and one DiscoveryResponder serves all
 * displays. Both call handle, bodyRate and answersFor from their own threads, so m_mutex guards
 * the two maps. stop, which the destructor also runs, ends discovery before HTTP.
 */
#include "Fleet.h"

#include "NetAddress.h"
#include "shell/JsonUtil.h"

#include <sys/stat.h>

namespace {

// The request every discovery round broadcasts; anything else gets no answer.
bool IsDiscoveryRequest(const std::string& payload)
{
    // A payload that is not JSON, or that has no mType equal to 71, gets no answer.
    Json::Value request;
    return ParseJson(payload, request) && JsonGetInt(request, "mType", 0) == 71;
}

} // namespace

// m_storage is declared before m_http, so it is already set when the spool path is built here. The
// return value of mkdir is not checked, so a folder that already exists is used as it is.
Fleet::Fleet(std::string storageFolder, int defaultPort, RequestLog& log)
    : m_storage(std::move(storageFolder)),
      m_defaultPort(defaultPort),
      m_log(log),
      m_http(
          m_storage + "/spool", [this](HttpRequest& request) { return handle(request); },
          [this](const HttpRequest& request) { return bodyRate(request); }),
      m_discovery([this](const DiscoveryResponder::Datagram& datagram) { return answersFor(datagram); })
{
    ::mkdir(m_storage.c_str(), 0755);
    ::mkdir((m_storage + "/spool").c_str(), 0755);
}

std::uint64_t Fleet::bodyRate(const HttpRequest& request) const
{
    // The lookup goes through find, so a request at an alias is throttled by the faults of the
    // display that alias belongs to. For example, rateKBps 64 becomes 65536 bytes per second. The
    // result is 0, meaning no limit, when the faults do not hit this method and path.
    const SimDisplay* display = find(request.localAddress);
    if (!display)
        return 0;
    const DisplayFaults faults = display->faults();
    return faults.hits(request.method, request.path) ? static_cast<std::uint64_t>(faults.rateKBps) * 1024 : 0;
}

Fleet::~Fleet()
{
    stop();
}

// Nothing listens until the address, prefix, port, faults and state have all passed, so a bad
// entry leaves no listener behind. The prefix defaults to the one of the local interface that
// holds the address. The whole entry goes to merge, which skips ip, prefix, port and faults.
bool Fleet::addDisplay(const Json::Value& entry, std::string& error)
{
    if (!entry.isObject() || !entry["ip"].isString()) {
        error = "every display needs an \"ip\" text";
        return false;
    }
    const std::string address = entry["ip"].asString();
    std::uint32_t parsed = 0;
    if (!ParseIpv4(address, parsed)) {
        error = "not an IPv4 address: " + address;
        return false;
    }
    int prefix = 0;
    if (!LocalPrefixOf(address, prefix)) {
        error = address + " is not an address of this host; add it to an interface first (ip addr add " + address
            + "/24 dev ...)";
        return false;
    }
    if (entry.isMember("prefix")) {
        if (!entry["prefix"].isInt() || entry["prefix"].asInt() < 1 || entry["prefix"].asInt() > 32) {
            error = "\"prefix\" must be 1..32";
            return false;
        }
        prefix = entry["prefix"].asInt();
    }
    int port = m_defaultPort;
    if (entry.isMember("port")) {
        if (!entry["port"].isInt() || entry["port"].asInt() < 1 || entry["port"].asInt() > 65535) {
            error = "\"port\" must be 1..65535";
            return false;
        }
        port = entry["port"].asInt();
    }
    DisplayFaults faults;
    if (!DisplayFaults::FromJson(entry.get("faults", Json::Value(Json::objectValue)), faults, error))
        return false;
    DisplayState state;
    if (!state.merge(entry, error))
        return false;
    {
        std::lock_guard lock(m_mutex);
        // The duplicate check covers aliases too, so no display can be added where another one
        // already answers as its answerFrom.
        if (m_displays.count(address) || m_aliases.count(address)) {
            error = "two displays at " + address;
            return false;
        }
    }
    auto display = std::make_unique<SimDisplay>(address, prefix, port, state, faults, m_storage + "/" + address);
    // Listening starts before the display is in m_displays, so a request in that gap finds no
    // display and gets handle's 404. If listen fails, the unique_ptr destroys the display on
    // return.
    if (!m_http.listen(address, port, error))
        return false;
    // The reference stays valid after the move into the map, because the map now owns the same
    // object.
    SimDisplay& added = *display;
    {
        std::lock_guard lock(m_mutex);
        m_displays.emplace(address, std::move(display));
    }
    return faults.answerFrom.empty() || serveAlias(added, faults.answerFrom, error);
}

bool Fleet::startDiscovery(int port, std::string& error)
{
    return m_discovery.start(port, error);
}

void Fleet::stop()
{
    m_discovery.stop();
    m_http.stop();
}

size_t Fleet::size() const
{
    std::lock_guard lock(m_mutex);
    return m_displays.size();
}

// A display's own address is looked up before the aliases.
SimDisplay* Fleet::find(const std::string& address) const
{
    std::lock_guard lock(m_mutex);
    if (const auto own = m_displays.find(address); own != m_displays.end())
        return own->second.get();
    if (const auto alias = m_aliases.find(address); alias != m_aliases.end())
        return alias->second;
    return nullptr;
}

SimDisplay* Fleet::ownDisplay(const std::string& address) const
{
    std::lock_guard lock(m_mutex);
    const auto own = m_displays.find(address);
    return own == m_displays.end() ? nullptr : own->second.get();
}

Json::Value Fleet::displayJson(const std::string& address) const
{
    std::lock_guard lock(m_mutex);
    const auto own = m_displays.find(address);
    return own == m_displays.end() ? Json::Value() : own->second->toJson();
}

Json::Value Fleet::toJson() const
{
    std::lock_guard lock(m_mutex);
    Json::Value list(Json::arrayValue);
    for (const auto& [address, display] : m_displays)
        list.append(display->toJson());
    return list;
}

// Faults are parsed and the alias is set up before anything is applied, so a bad document or an
// alias address that is not local leaves the old faults in place.
bool Fleet::setFaults(const std::string& address, const Json::Value& value, std::string& error)
{
    SimDisplay* display = ownDisplay(address);
    if (!display) {
        error = "no display at " + address;
        return false;
    }
    DisplayFaults faults;
    if (!DisplayFaults::FromJson(value, faults, error))
        return false;
    if (!faults.answerFrom.empty() && !serveAlias(*display, faults.answerFrom, error))
        return false;
    display->setFaults(faults);
    return true;
}

bool Fleet::mergeState(const std::string& address, const Json::Value& state, std::string& error)
{
    SimDisplay* display = ownDisplay(address);
    if (!display) {
        error = "no display at " + address;
        return false;
    }
    return display->mergeState(state, error);
}

// A display holds at most one alias: entries already pointing at it are removed before the new one
// is added. The entry is added under the lock before any listener exists, and it is erased again
// if the address turns out not to belong to this host. When alias:port already has a listener, the
// map entry alone sends those requests to this display.
bool Fleet::serveAlias(SimDisplay& display, const std::string& alias, std::string& error)
{
    {
        std::lock_guard lock(m_mutex);
        if (alias == display.address())
            return true;
        if (m_displays.count(alias))
            return true; // a display of its own lives there and answers its probes
        for (auto entry = m_aliases.begin(); entry != m_aliases.end();) {
            entry = entry->second == &display ? m_aliases.erase(entry) : std::next(entry);
        }
        m_aliases[alias] = &display;
    }
    if (m_http.isListening(alias, display.port()))
        return true;
    int prefix = 0;
    if (!LocalPrefixOf(alias, prefix)) {
        error = alias + " is not an address of this host; add it to an interface first";
        std::lock_guard lock(m_mutex);
        m_aliases.erase(alias);
        return false;
    }
    return m_http.listen(alias, display.port(), error);
}

HttpReply Fleet::handle(HttpRequest& request)
{
    SimDisplay* display = find(request.localAddress);
    // A request that came in at an alias is logged under the display's own address; an address
    // with no display is logged as it is.
    m_log.addHttp(display ? display->address() : request.localAddress, request);
    if (!display) {
        HttpReply reply;
        reply.response = {404, "application/json", "{\"error\":\"no display at this address\"}\n"};
        return reply;
    }
    return display->handle(request);
}

std::vector<DiscoveryResponder::Answer> Fleet::answersFor(const DiscoveryResponder::Datagram& datagram)
{
    std::vector<DiscoveryResponder::Answer> answers;
    std::vector<std::string> answeredBy;
    if (IsDiscoveryRequest(datagram.payload)) {
        std::lock_guard lock(m_mutex);
        for (const auto& [address, display] : m_displays) {
            std::uint32_t own = 0;
            ParseIpv4(address, own);
            // Both ends of a test network live in one namespace, where a broadcast comes in through
            // the sender's own interface; so the network is told by the address the datagram went
            // to: the network's broadcast address, the display's own, or for the all-ones broadcast
            // the sender's network.
            const std::uint32_t broadcast = own | ~PrefixMask(display->prefix());
            const bool onNetwork = datagram.destination == own || datagram.destination == broadcast
                || (datagram.destination == 0xffffffffu && InNetwork(datagram.source, own, display->prefix()));
            if (!onNetwork)
                continue;
            std::string from;
            // The display fills in from, which can be an address other than its own. A display
            // that returns no payloads is left out of answeredBy.
            std::vector<std::string> payloads = display->discoveryAnswers(from);
            if (!payloads.empty())
                answeredBy.push_back(address);
            for (std::string& payload : payloads)
                answers.push_back({from, std::move(payload)});
        }
    }
    // Every datagram is logged, including those that are not discovery requests and those that no
    // display answered.
    m_log.addDatagram(Ipv4Text(datagram.destination),
        Ipv4Text(datagram.source) + ":" + std::to_string(datagram.sourcePort), datagram.payload, answeredBy);
    return answers;
}
