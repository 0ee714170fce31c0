/*
 * Turns a fleet entry into a display's state and back. fillDefaults derives the serial, name and
 * hotspot network from the address wherever nothing was given. merge checks a JSON object into a
 * copy and commits the copy only when every member passed. toJson writes the same member names
 * out, so merge accepts its output again, though it skips the file and maintenance members in it.
 * The helpers below build the factory network document, read the programs array and write one
 * stored file.
 */
#include "DisplayState.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>

namespace {

std::string SerialFor(const std::string& address)
{
    in_addr parsed{};
    inet_pton(AF_INET, address.c_str(), &parsed);
    char text[16];
    std::snprintf(text, sizeof text, "LX10%08X", ntohl(parsed.s_addr));
    return text;
}

// The factory network has a disabled hotspot, a disabled Wi-Fi client with no SSID, and an enabled
// LAN, none of them static. The hotspot SSID ends in the serial's last four characters, so
// LX100A000005 gives a name ending in -0005; a serial of four characters or fewer is used whole.
Json::Value FactoryNetwork(const std::string& sn)
{
    Json::Value types(Json::arrayValue);
    Json::Value hotspot(Json::objectValue);
    hotspot["type"] = "wifi ap";
    hotspot["SSID"] = "Lumaslab-" + sn.substr(sn.size() > 4 ? sn.size() - 4 : 0);
    hotspot["pass"] = "12345678";
    hotspot["channel"] = 6;
    hotspot["enabled"] = 0;
    hotspot["isstatic"] = 0;
    hotspot["ips"] = Json::Value(Json::objectValue);
    types.append(hotspot);
    Json::Value client(Json::objectValue);
    client["type"] = "wifi";
    client["SSID"] = "";
    client["pass"] = "";
    client["channel"] = 0;
    client["enabled"] = 0;
    client["isstatic"] = 0;
    client["ips"] = Json::Value(Json::objectValue);
    types.append(client);
    Json::Value lan(Json::objectValue);
    lan["type"] = "lan";
    lan["enabled"] = 1;
    lan["isstatic"] = 0;
    lan["ips"] = Json::Value(Json::objectValue);
    types.append(lan);
    Json::Value network(Json::objectValue);
    network["types"] = types;
    return network;
}

// Entries are read into a local vector, which is assigned only after every entry has passed, so
// one bad entry leaves programs as it was. Only name is required and it must not be empty. The
// other members default: filename to the name plus .vsn, size to 0, md5 to empty, storageType to
// lan, isReserved to false. Other members of an entry are never read, which lets toJson's
// isPlaying come back without an error.
bool ReadPrograms(const Json::Value& list, std::vector<StoredProgram>& programs, std::string& error)
{
    if (!list.isArray()) {
        error = "\"programs\" must be an array";
        return false;
    }
    std::vector<StoredProgram> result;
    for (const Json::Value& entry : list) {
        if (!entry.isObject() || !entry["name"].isString() || entry["name"].asString().empty()) {
            error = "every program needs a \"name\" string";
            return false;
        }
        StoredProgram program;
        program.name = entry["name"].asString();
        program.filename = entry.get("filename", program.name + ".vsn").asString();
        program.size = entry.get("size", 0).asInt();
        program.md5 = entry.get("md5", "").asString();
        program.storageType = entry.get("storageType", "lan").asString();
        program.isReserved = entry.get("isReserved", false).asBool();
        result.push_back(std::move(program));
    }
    programs = std::move(result);
    return true;
}

// The size is written as a 64-bit unsigned value. path and programName are left out when empty
// instead of being written as empty strings.
Json::Value FileJson(const StoredFile& file)
{
    Json::Value value(Json::objectValue);
    value["size"] = Json::UInt64(file.size);
    value["md5"] = file.md5;
    if (!file.path.empty())
        value["path"] = file.path;
    if (!file.programName.empty())
        value["programName"] = file.programName;
    return value;
}

} // namespace

void DisplayState::fillDefaults(const std::string& address)
{
    if (sn.empty())
        sn = SerialFor(address);
    if (udpSerial.empty())
        udpSerial = sn;
    if (name.empty())
        name = "Lumaslab " + address.substr(address.rfind('.') + 1);
    if (network.isNull())
        network = FactoryNetwork(sn);
}

// Every change goes into the copy next, and *this is replaced only after the loop, so any error
// returns with nothing changed. Members listed in ignored are accepted and skipped, which lets
// addDisplay hand over a whole fleet entry and lets toJson's output come back in. programs,
// network and the schedules replace the held value as a whole; they are not merged item by item.
bool DisplayState::merge(const Json::Value& value, std::string& error)
{
    if (!value.isObject()) {
        error = "a display's state must be a JSON object";
        return false;
    }
    DisplayState next = *this;
    // These maps point into next, not into *this, so they are built again on each call for that
    // call's copy.
    const std::map<std::string, std::string*> texts = {{"sn", &next.sn}, {"udpSerial", &next.udpSerial},
        {"model", &next.model}, {"controller", &next.controller}, {"name", &next.name}, {"inputMode", &next.inputMode},
        {"timezone", &next.timezone}, {"playing", &next.playing}, {"showing", &next.showing}};
    // Some JSON names differ from the field names, such as port_count, default_canvas_width and
    // isautotime. toJson writes these same JSON names, so the two stay in step.
    const std::map<std::string, int*> numbers = {{"width", &next.width}, {"height", &next.height},
        {"port_count", &next.portCount}, {"max_width", &next.maxWidth}, {"max_height", &next.maxHeight},
        {"default_canvas_width", &next.canvasWidth}, {"default_canvas_height", &next.canvasHeight},
        {"brightness", &next.brightness}, {"colorTemperature", &next.colorTemperature},
        {"savedColorTemperature", &next.savedColorTemperature}, {"offsetX", &next.offsetX}, {"offsetY", &next.offsetY},
        {"isautotime", &next.isAutoTime}, {"isautotimezone", &next.isAutoTimezone}};
    // Members that belong to the fleet file or the control output but are not state.
    static const char* const ignored[] = {"ip", "prefix", "port", "faults", "assets", "programFiles", "wallpaper",
        "resets", "lastResetBody", "reboots", "wallpaperInUse"};
    for (const std::string& key : value.getMemberNames()) {
        const Json::Value& member = value[key];
        if (auto text = texts.find(key); text != texts.end()) {
            if (!member.isString()) {
                error = "\"" + key + "\" must be a string";
                return false;
            }
            *text->second = member.asString();
        } else if (auto number = numbers.find(key); number != numbers.end()) {
            // A fractional number or one outside int's range fails here instead of being
            // truncated.
            if (!member.isInt()) {
                error = "\"" + key + "\" must be an integer";
                return false;
            }
            *number->second = member.asInt();
        } else if (key == "clockOffsetSeconds") {
            // This member is read as 64-bit, so a clock offset in seconds beyond int's range is
            // still accepted.
            if (!member.isInt64()) {
                error = "\"clockOffsetSeconds\" must be an integer";
                return false;
            }
            next.clockOffsetSeconds = member.asInt64();
        } else if (key == "programs") {
            if (!ReadPrograms(member, next.programs, error))
                return false;
        } else if (key == "network") {
            if (!member.isObject() || !member["types"].isArray()) {
                error = "\"network\" must be an object with a \"types\" array";
                return false;
            }
            next.network = member;
        } else if (key == "schedule") {
            // A missing contentsSchedule becomes an empty array, and commandSchedule is read with
            // the same empty-array default.
            if (!member.isObject() || !member.get("contentsSchedule", Json::arrayValue).isArray()) {
                error = "\"schedule\" must be an object with a \"contentsSchedule\" array";
                return false;
            }
            next.contentsSchedule = member.get("contentsSchedule", Json::arrayValue);
            next.commandSchedule = member.get("commandSchedule", Json::arrayValue);
        } else if (std::find(std::begin(ignored), std::end(ignored), key) == std::end(ignored)) {
            error = "unknown member \"" + key + "\"";
            return false;
        }
    }
    *this = std::move(next);
    return true;
}

Json::Value DisplayState::programJson(const StoredProgram& program) const
{
    Json::Value value(Json::objectValue);
    value["name"] = program.name;
    value["filename"] = program.filename;
    value["size"] = program.size;
    value["md5"] = program.md5;
    value["storageType"] = program.storageType;
    // isPlaying is derived and not stored: it is true for each program whose name equals playing.
    value["isPlaying"] = program.name == playing;
    value["isReserved"] = program.isReserved;
    return value;
}

Json::Value DisplayState::toJson() const
{
    Json::Value value(Json::objectValue);
    value["sn"] = sn;
    value["udpSerial"] = udpSerial;
    value["model"] = model;
    value["width"] = width;
    value["height"] = height;
    value["controller"] = controller;
    value["port_count"] = portCount;
    value["max_width"] = maxWidth;
    value["max_height"] = maxHeight;
    value["default_canvas_width"] = canvasWidth;
    value["default_canvas_height"] = canvasHeight;
    value["name"] = name;
    value["brightness"] = brightness;
    value["colorTemperature"] = colorTemperature;
    value["savedColorTemperature"] = savedColorTemperature;
    value["inputMode"] = inputMode;
    value["offsetX"] = offsetX;
    value["offsetY"] = offsetY;
    value["clockOffsetSeconds"] = Json::Int64(clockOffsetSeconds);
    value["isautotime"] = isAutoTime;
    value["isautotimezone"] = isAutoTimezone;
    value["timezone"] = timezone;
    Json::Value list(Json::arrayValue);
    for (const StoredProgram& program : programs)
        list.append(programJson(program));
    value["programs"] = list;
    value["playing"] = playing;
    value["showing"] = showing;
    value["network"] = network;
    Json::Value schedule(Json::objectValue);
    schedule["commandSchedule"] = commandSchedule;
    schedule["contentsSchedule"] = contentsSchedule;
    value["schedule"] = schedule;
    Json::Value assetList(Json::objectValue);
    for (const auto& [fileName, file] : assets)
        assetList[fileName] = FileJson(file);
    value["assets"] = assetList;
    Json::Value files(Json::objectValue);
    // Program files carry their definition text next to FileJson's size, md5 and optional members.
    for (const auto& [programName, file] : programFiles) {
        Json::Value entry = FileJson(file);
        entry["text"] = file.text;
        files[programName] = entry;
    }
    value["programFiles"] = files;
    // An empty md5 is read as meaning there is no wallpaper, and it is written as null.
    value["wallpaper"] = wallpaper.md5.empty() ? Json::Value() : FileJson(wallpaper);
    value["wallpaperInUse"] = wallpaperInUse;
    value["resets"] = resets;
    value["lastResetBody"] = lastResetBody;
    value["reboots"] = reboots;
    return value;
}
