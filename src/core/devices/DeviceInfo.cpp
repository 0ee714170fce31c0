/*
 * Converts a display record to and from its JSON object form and its text form. FromJson reads
 * each member with a fixed default for one that is absent, and ToJson writes the same sixteen keys
 * back. ParseDeviceInfo and DeviceInfoText wrap these two with text parsing and printing.
 */
#include "DeviceInfo.h"

#include "shell/JsonUtil.h"

void DeviceInfo::ToJson(Json::Value& value) const
{
    value["sn"] = sn;
    value["model"] = model;
    value["width"] = width;
    value["height"] = height;
    value["controller"] = controller;
    value["port_count"] = port_count;
    value["max_width"] = max_width;
    value["max_height"] = max_height;
    value["default_canvas_width"] = default_canvas_width;
    value["default_canvas_height"] = default_canvas_height;
    value["ip"] = ip;
    value["connectionType"] = connectionType;
    value["name"] = name;
    value["type"] = type;
    value["missingHeartBeatCount"] = missingHeartBeatCount;
    value["action"] = action;
}

int DeviceInfo::FromJson(const Json::Value& value)
{
    // A null value leaves every member as it was and reports 0, which ParseDeviceInfo treats as a
    // failure.
    if (value.isNull())
        return 0;
    const std::string none;
    sn = JsonGetString(value, "sn", none);
    model = JsonGetString(value, "model", none);
    width = JsonGetInt(value, "width", 0);
    height = JsonGetInt(value, "height", 0);
    controller = JsonGetString(value, "controller", none);
    port_count = JsonGetInt(value, "port_count", 0);
    // An absent maximum size or default canvas size reads as 1920 by 1080.
    max_width = JsonGetInt(value, "max_width", 1920);
    max_height = JsonGetInt(value, "max_height", 1080);
    default_canvas_width = JsonGetInt(value, "default_canvas_width", 1920);
    default_canvas_height = JsonGetInt(value, "default_canvas_height", 1080);
    ip = JsonGetString(value, "ip", none);
    connectionType = JsonGetInt(value, "connectionType", ConnectionUnknown);
    name = JsonGetString(value, "name", none);
    type = JsonGetInt(value, "type", RecordDisplay);
    missingHeartBeatCount = JsonGetInt(value, "missingHeartBeatCount", 10);
    const int readAction = JsonGetInt(value, "action", ActionUpdate);
    // Any other stored action, such as 7, reads as ActionUpdate, so after a read action holds one
    // of the three DeviceAction values.
    action = (readAction == ActionFound || readAction == ActionLost) ? readAction : ActionUpdate;
    return 1;
}

bool ParseDeviceInfo(std::string_view text, DeviceInfo& record)
{
    Json::Value value;
    if (!ParseJson(text, value))
        return false;
    return record.FromJson(value) == 1;
}

std::string DeviceInfoText(const DeviceInfo& record)
{
    // The value starts as an explicit object, so the text is a JSON object even before ToJson adds
    // keys.
    Json::Value value(Json::objectValue);
    record.ToJson(value);
    return JsonToText(value);
}
