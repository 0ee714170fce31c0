#pragma once

#include <json/value.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One program stored on a display.
struct StoredProgram {
    std::string name;
    std::string filename;
    int size = 0;
    std::string md5;
    std::string storageType = "lan";
    bool isReserved = false;
};

// A file a display keeps: an asset under its digest name, a program file, the wallpaper.
struct StoredFile {
    std::string path; // on disk, or empty for a program file kept in memory
    std::uint64_t size = 0;
    std::string md5;
    std::string programName; // assets: the program the upload named
    std::string text; // program files: the definition itself
};

// What a display knows about itself and what can be changed on it. The fleet file gives the factory
// state; writes change it; a factory reset returns to it.
struct DisplayState {
    // Identity, as the info pages report it.
    std::string sn;
    std::string udpSerial; // the serial in discovery answers; the sn unless given
    std::string model = "LX-A1";
    int width = 348;
    int height = 1044;
    std::string controller = "c7v2";
    int portCount = 6;
    int maxWidth = 1920;
    int maxHeight = 1080;
    int canvasWidth = 1920;
    int canvasHeight = 1080;

    // Settings.
    std::string name;
    int brightness = 80;
    int colorTemperature = 6500;
    int savedColorTemperature = 6500;
    std::string inputMode = "dvi";
    int offsetX = 0;
    int offsetY = 0;
    std::int64_t clockOffsetSeconds = 0; // the display's clock minus ours
    int isAutoTime = 0;
    int isAutoTimezone = 0;
    std::string timezone = "0";

    // Content.
    std::vector<StoredProgram> programs;
    std::string playing;
    std::string showing; // "program", "test-color:<colour>", "test-rotate" or "usb"
    Json::Value network; // {"types": [...]} as the configuration document holds it
    Json::Value commandSchedule{Json::arrayValue};
    Json::Value contentsSchedule{Json::arrayValue};
    std::map<std::string, StoredFile> assets;
    std::map<std::string, StoredFile> programFiles;
    StoredFile wallpaper;
    bool wallpaperInUse = false;

    // Maintenance seen so far.
    int resets = 0;
    std::string lastResetBody;
    int reboots = 0;

    // Fills what `address` makes unique (serial, name, hotspot name) where the fleet gave nothing.
    void fillDefaults(const std::string& address);
    // Takes the members present in `value`; the rest stays. False with a reason for unknown members
    // or wrong types (nothing is changed then).
    bool merge(const Json::Value& value, std::string& error);
    Json::Value toJson() const;
    Json::Value programJson(const StoredProgram& program) const;
};
