#include "GroupItem.h"

#include "devices/JsonUtil.h"

namespace {

const Json::Value& Member(const Json::Value& value, const char* key)
{
    if (!value.isObject())
        return Json::Value::nullSingleton();
    const Json::Value* member = value.find(key, key + std::char_traits<char>::length(key));
    return member ? *member : Json::Value::nullSingleton();
}

} // namespace

void GroupItem::ToJson(Json::Value& value) const
{
    value["name"] = name;
    value["sn"] = sn;
    value["model"] = model;
    value["ip"] = ip;
    value["type"] = type;
    value["action"] = action;
    Json::Value& settings = value["settings"] = Json::Value(Json::objectValue);
    settings["brightness"] = brightness;
    settings["colorTemp"] = colorTemp;
    settings["inputMode"] = inputMode;
    settings["priotize_hdmi"] = priotize_hdmi;
    settings["program"] = program;
    Json::Value& devices = value["devices"] = Json::Value(Json::arrayValue);
    for (const DeviceItem& member : members) {
        Json::Value object(Json::objectValue);
        object["name"] = member.name;
        object["sn"] = member.sn;
        object["model"] = member.model;
        object["ip"] = member.ip;
        devices.append(std::move(object));
    }
}

int GroupItem::FromJson(const Json::Value& value)
{
    if (DeviceInfo::FromJson(value) == 0)
        return 0;
    const Json::Value& settings = Member(value, "settings");
    brightness = JsonGetInt(settings, "brightness", 0);
    colorTemp = JsonGetInt(settings, "colorTemp", 0);
    priotize_hdmi = JsonGetInt(settings, "priotize_hdmi", 0);
    const int readInputMode = JsonGetInt(settings, "inputMode", 0);
    inputMode = (readInputMode == 0 || readInputMode == 1) ? readInputMode : 2;
    program = JsonGetString(settings, "program", std::string());
    members.clear();
    const Json::Value& devices = Member(value, "devices");
    if (devices.isArray() || devices.isObject()) {
        for (const Json::Value& element : devices) {
            // A member that cannot be read is kept with defaults, so positions in a cascade stay.
            DeviceItem member;
            member.FromJson(element);
            members.push_back(std::move(member));
        }
    }
    return 1;
}
