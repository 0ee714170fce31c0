#pragma once

#include "DiscoveryResponder.h"
#include "HttpServer.h"
#include "RequestLog.h"
#include "SimDisplay.h"

#include <json/value.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

// Every simulated display of one run, the HTTP listeners at their addresses and the discovery
// responder they share.
class Fleet final {
public:
    Fleet(std::string storageFolder, int defaultPort, RequestLog& log);
    ~Fleet();
    Fleet(const Fleet&) = delete;
    Fleet& operator=(const Fleet&) = delete;

    // A display from its fleet entry: {"ip": ..., optional "prefix", "port", "faults" and state
    // members}. Starts serving it at once; false with a reason.
    bool addDisplay(const Json::Value& entry, std::string& error);
    bool startDiscovery(int port, std::string& error);
    void stop();

    size_t size() const;
    // Null when no display has that address.
    Json::Value displayJson(const std::string& address) const;
    Json::Value toJson() const;
    bool setFaults(const std::string& address, const Json::Value& faults, std::string& error);
    bool mergeState(const std::string& address, const Json::Value& state, std::string& error);

private:
    HttpReply handle(HttpRequest& request);
    // The display's rateKBps fault in bytes per second, 0 when none.
    std::uint64_t bodyRate(const HttpRequest& request) const;
    std::vector<DiscoveryResponder::Answer> answersFor(const DiscoveryResponder::Datagram& datagram);
    SimDisplay* find(const std::string& address) const;
    // The display at its own address only, not at an answerFrom alias.
    SimDisplay* ownDisplay(const std::string& address) const;
    // Serves the display's pages at its answerFrom address too, so the probes that follow an answer
    // from there reach it.
    bool serveAlias(SimDisplay& display, const std::string& alias, std::string& error);

    std::string m_storage;
    int m_defaultPort;
    RequestLog& m_log;
    mutable std::mutex m_mutex;
    std::map<std::string, std::unique_ptr<SimDisplay>> m_displays;
    std::map<std::string, SimDisplay*> m_aliases;
    HttpServer m_http;
    DiscoveryResponder m_discovery;
};
