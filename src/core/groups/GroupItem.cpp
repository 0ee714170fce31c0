/*
 * Turns a group or cascade record into the store's JSON and back, and makes new records and free
 * serial numbers for them. ToJson writes the inherited fields at the top level, the settings in a
 * "settings" object and each member's name, sn, model and ip in a "devices" array. FromJson reads
 * the same shape back, clamping the input mode and dropping member addresses that are not plain.
 * NewGroupItem fills a fresh record from its kind and creation time, and FreeSerial finds a serial
 * number that the caller's `taken` test does not report as held.
 */
#include "GroupItem.h"

#include "comm/DisplayUrl.h"
#include "shell/JsonMembers.h"
#include "shell/JsonUtil.h"
#include "shell/Log.h"

void GroupItem::ToJson(Json::Value& value) const
{
    value["name"] = name;
    value["sn"] = sn;
    value["model"] = model;
    value["ip"] = ip;
    value["type"] = type;
    value["action"] = action;
    // The reference into the new object lets the settings be filled in place; any "settings"
    // already in `value` are replaced.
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
    // A zero from DeviceInfo stops here and leaves the settings and members as they were.
    if (DeviceInfo::FromJson(value) == 0)
        return 0;
    const Json::Value& settings = JsonMember(value, "settings");
    brightness = JsonGetInt(settings, "brightness", 0);
    colorTemp = JsonGetInt(settings, "colorTemp", 0);
    priotize_hdmi = JsonGetInt(settings, "priotize_hdmi", 0);
    const int readInputMode = JsonGetInt(settings, "inputMode", 0);
    // Any other number becomes 2 (neither): 5 or -1 is read as 2.
    inputMode = (readInputMode == 0 || readInputMode == 1) ? readInputMode : 2;
    program = JsonGetString(settings, "program", std::string());
    members.clear();
    const Json::Value& devices = JsonMember(value, "devices");
    // An object's values are walked as members too; any other kind leaves the group with no
    // members.
    if (devices.isArray() || devices.isObject()) {
        for (const Json::Value& element : devices) {
            // A member that cannot be read is kept with defaults, so positions in a cascade stay.
            DeviceItem member;
            member.FromJson(element);
            // Only a plain address ever goes into a URL; a member stored with anything else is found by its
            // serial number or not at all.
            if (!member.ip.empty() && !IsPlainAddress(member.ip)) {
                LogErr("Group store: the member ", member.sn, " of ", sn, " has no usable address (\"", member.ip,
                    "\"); it is not reached there");
                // Clearing keeps the member's place and serial number, while no request can be
                // addressed to the stored text.
                member.ip.clear();
            }
            members.push_back(std::move(member));
        }
    }
    return 1;
}

GroupItem NewGroupItem(GroupKind kind, const std::string& name, const QDateTime& created)
{
    const bool cascade = kind == RecordCascade;
    GroupItem group;
    const QString stamp = created.toString(QStringLiteral("yyyyMMdd_HH_mm_ss"));
    group.sn = QString((cascade ? QStringLiteral("C") : QStringLiteral("G")) + stamp).toStdString();
    group.name = name;
    group.model = cascade ? "Cascade" : "Group";
    group.type = cascade ? RecordCascade : RecordGroup;
    group.action = ActionUpdate;
    group.brightness = cascade ? 50 : 20;
    group.colorTemp = 6500;
    group.priotize_hdmi = cascade ? 1 : 0;
    group.inputMode = 0;
    return group;
}

std::string FreeSerial(const std::string& sn, const std::function<bool(const std::string&)>& taken)
{
    if (!taken(sn))
        return sn;
    // Unbounded: it counts up until `taken` says no, so G1 with G1 and G1_2 held gives G1_3.
    for (int suffix = 2;; ++suffix) {
        std::string candidate = sn + '_' + std::to_string(suffix);
        if (!taken(candidate))
            return candidate;
    }
}
