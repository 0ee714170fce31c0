#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

// How a display is reached, from the address it answered discovery from.
enum ConnectionType : int {
    ConnectionUnknown = 0,
    ConnectionUsb = 1, // answered from 192.168.42.129
    ConnectionHotspot = 2, // answered from 192.168.43.1
    ConnectionNetwork = 3,
};

// What the main window does with a record it is sent.
enum DeviceAction : int {
    ActionUpdate = 0,
    ActionFound = 1,
    ActionLost = 2,
};

// Record kinds.
enum DeviceRecordType : int { RecordDisplay = 0, RecordGroup = 1, RecordCascade = 2 };

// What a display says about itself plus discovery bookkeeping. Texts are UTF-8.
class DeviceInfo {
public:
    DeviceInfo() = default;
    DeviceInfo(const DeviceInfo&) = default;
    DeviceInfo& operator=(const DeviceInfo&) = default;
    virtual ~DeviceInfo() = default;

    // Fills the sixteen members of the JSON form into the given value.
    virtual void ToJson(Json::Value& value) const;
    // 0 for a null value (record unchanged), else 1; absent members take their JSON defaults.
    virtual int FromJson(const Json::Value& value);

    std::string sn;
    std::string model;
    int width = 0;
    int height = 0;
    std::string controller;
    int port_count = 0;
    int max_width = 0;
    int max_height = 0;
    int default_canvas_width = 1920;
    int default_canvas_height = 1080;
    std::string ip;
    int connectionType = ConnectionUnknown;
    std::string name;
    int type = RecordDisplay;
    int missingHeartBeatCount = 10;
    int action = ActionUpdate;
    int notified = 0; // never in JSON
};

// Parses the text and reads it into the record; false on a syntax error or a null value.
bool ParseDeviceInfo(std::string_view text, DeviceInfo& record);

// The record's JSON form as one compact line.
std::string DeviceInfoText(const DeviceInfo& record);
