#pragma once

#include <string>

// One program stored on a display, as its program list reports it.
struct DeviceProgram {
    std::string storageType; // "lan", "usb" or "usb-synced"
    std::string name;
    std::string filename;
    int size = 0;
    std::string md5;
    bool isPlaying = false;
    bool isReserved = false; // the display's own; panels hide these
};
