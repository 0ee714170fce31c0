#pragma once

#include <json/value.h>

#include <string>
#include <vector>

// How one display misbehaves; switched at run time through the control endpoint. All off by default.
struct DisplayFaults {
    int delayMs = 0; // answer every request this much later
    bool noAnswer = false; // read the request, never answer
    bool reset = false; // read the request, then drop the connection with a reset
    int status = 0; // answer with this status instead (e.g. 404, 500)
    bool malformed = false; // answer 200 with a body that is not JSON (writes still take effect)
    bool legacy = false; // serve neither info page (an older display)
    bool oldInfo = false; // serve only /device_info.html
    bool noPages = false; // answer 404 to every path
    std::string answerFrom; // answer discovery from this address, e.g. 192.168.42.129 or 192.168.43.1
    bool silent = false; // do not answer discovery
    std::string udpAnswer; // answer discovery with exactly these bytes instead
    int floodSerials = 0; // answer each discovery request with this many made-up serials as well, new each time
    bool infoWithoutName = false; // leave the name out of the info pages, as real displays do
    bool hasReply = false; // answer 200 with exactly `reply` (writes still take effect)
    std::string reply;
    int rateKBps = 0; // take request bodies no faster than this many KiB per second; 0 unlimited
    int cutAfter = -1; // send only this many bytes of the reply's body, then close; -1 the whole body
    std::vector<std::string> paths; // the HTTP faults hit only paths beginning with one of these; all when empty
    std::vector<std::string> methods; // ... and only these methods (e.g. "PUT"); all when empty
    int trickleMs = 0; // answer with a body that comes one byte at a time, this long apart, and never ends

    // Every member not given is off; false with a reason for unknown members or wrong types.
    static bool FromJson(const Json::Value& value, DisplayFaults& faults, std::string& error);
    Json::Value toJson() const;
    bool hits(const std::string& method, const std::string& path) const;
};
