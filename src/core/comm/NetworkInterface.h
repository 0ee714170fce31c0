#pragma once

#include <string>

// One network interface of a display, as its status document reports it.
struct NetworkInterface {
    int mode = -1; // 0 hotspot, 1 Wi-Fi client, 2 LAN automatic, 3 LAN static; -1 unknown type
    bool enabled = false;
    std::string type; // "wifi ap", "wifi" or "lan"
    std::string status = "Not Connected";
    std::string ip;
    std::string mask;
    std::string gateway;
    std::string broadcast;
    std::string mac;
    std::string SSID;
    std::string password;
    std::string band = "2.4G";
    int channel = 9;
};
