/*
 * Turns a display's JSON replies into program and interface records, and builds the few request
 * bodies that are not templates. Each reader parses the reply and checks its list against a size
 * ceiling before it reports whether the reply was readable. It then walks arrays in order, or
 * objects by their member values. A reply that does not parse, or holds too many entries, yields
 * an empty vector. BuildNetworkConfiguration starts from the display's current configuration,
 * rebuilds only its "types" array and appends the caller's entry last. EncodeProgramFileName and
 * ResetBody build their text by hand, without the JSON writer.
 */
#include "DeviceReplies.h"

#include "shell/JsonMembers.h"
#include "shell/JsonUtil.h"

#include <json/value.h>

namespace {

// A display has a handful of interfaces and some hundred programs; lists far longer are not real.
constexpr std::size_t kMostInterfaces = 64;
constexpr std::size_t kMostPrograms = 5000;
// Used only by BuildNetworkConfiguration; a reply above this many entries makes it return false.
constexpr std::size_t kMostNetworkEntries = 64;

// Only a JSON boolean true counts, so 1, "true" or a missing member all read as false.
bool IsTrue(const Json::Value& entry, const char* key)
{
    const Json::Value& member = JsonMember(entry, key);
    return member.isBool() && member.asBool();
}

// The interfaces of which exactly one is meant to be on.
bool IsSwitchedInterface(const std::string& type)
{
    // Exact, case-sensitive matches, so "LAN" or "wifi " is not a switched interface and
    // BuildNetworkConfiguration passes it through untouched.
    return type == "wifi ap" || type == "wifi" || type == "lan";
}

// Arrays in order; an object by its member values.
bool IsWalkable(const Json::Value& value)
{
    return value.isArray() || value.isObject();
}

// status and channel fall back to the record's own defaults ("Not Connected", 9), and the other
// strings fall back to empty. band is never read, so it always stays "2.4G".
NetworkInterface ReadInterface(const Json::Value& element)
{
    NetworkInterface result;
    result.type = JsonGetString(element, "type", {});
    // enabled is an integer on the wire, and any nonzero value reads as on: 1 or -1 gives true,
    // while 0 or an absent member gives false.
    result.enabled = JsonGetInt(element, "enabled", 0) != 0;
    result.status = JsonGetString(element, "operstate", result.status);
    const Json::Value& ips = JsonMember(element, "ips");
    result.ip = JsonGetString(ips, "ip", {});
    result.mask = JsonGetString(ips, "mask", {});
    result.gateway = JsonGetString(ips, "gateway", {});
    result.broadcast = JsonGetString(ips, "broadcast", {});
    result.mac = JsonGetString(element, "mac", {});
    if (result.type == "wifi ap") {
        // The mode follows the type. An unrecognised type leaves mode at -1 and SSID and password
        // empty.
        result.mode = 0;
        result.SSID = JsonGetString(element, "SSID", {});
        result.password = JsonGetString(element, "pass", {});
        result.channel = JsonGetInt(element, "channel", result.channel);
    } else if (result.type == "wifi") {
        result.mode = 1;
        // A client's SSID is taken from the access point it is currently joined to.
        result.SSID = JsonGetString(element, "currentap", {});
        // The display never tells a joined network's password.
        result.password.assign(1, '*');
    } else if (result.type == "lan") {
        // Static only for the exact text "static"; any other text, or no mode at all, reads as
        // automatic (2).
        result.mode = JsonGetString(element, "mode", {}) == "static" ? 3 : 2;
    }
    return result;
}

} // namespace

// `readable` is set before the walk, so a parsed reply whose "data" is neither an array nor an
// object reports readable yet returns no programs.
std::vector<DeviceProgram> ReadProgramList(std::string_view reply, bool* readable)
{
    std::vector<DeviceProgram> programs;
    Json::Value value;
    const bool parsed = ParseJson(reply, value);
    const Json::Value& data = JsonMember(value, "data");
    // The ceiling is checked before any entry is read, so an oversized list produces nothing
    // rather than its first kMostPrograms entries.
    const bool tooMany = JsonTooManyEntries(data, kMostPrograms, "program list");
    if (readable)
        *readable = parsed && !tooMany;
    if (!parsed || tooMany || !IsWalkable(data))
        return programs;
    for (const Json::Value& entry : data) {
        DeviceProgram program;
        program.name = JsonGetString(entry, "name", {});
        // Nameless entries are skipped, so the result can be shorter than "data": three entries
        // with one unnamed yield two programs.
        if (program.name.empty())
            continue;
        program.storageType = JsonGetString(entry, "storageType", {});
        program.filename = JsonGetString(entry, "filename", {});
        program.size = JsonGetInt(entry, "size", 0);
        program.md5 = JsonGetString(entry, "md5", {});
        program.isPlaying = IsTrue(entry, "isPlaying");
        program.isReserved = IsTrue(entry, "isReserved");
        programs.push_back(std::move(program));
    }
    return programs;
}

// Every element of "types", whatever its shape, yields one record, so the result's indices match
// those of "types".
std::vector<NetworkInterface> ReadNetworkInterfaces(std::string_view reply, bool* readable)
{
    std::vector<NetworkInterface> interfaces;
    Json::Value value;
    const bool parsed = ParseJson(reply, value);
    const Json::Value& types = JsonMember(value, "types");
    const bool tooMany = JsonTooManyEntries(types, kMostInterfaces, "network status");
    if (readable)
        *readable = parsed && !tooMany;
    if (!parsed || tooMany || !IsWalkable(types))
        return interfaces;
    for (const Json::Value& element : types)
        interfaces.push_back(ReadInterface(element));
    return interfaces;
}

// `document` is assigned only on the success path; when this returns false it is left as the
// caller passed it.
bool BuildNetworkConfiguration(std::string_view currentReply, const Json::Value& entry, Json::Value& document)
{
    Json::Value current;
    // current must be an object so that document["types"] below replaces a member of an object.
    if (!ParseJson(currentReply, current) || !current.isObject())
        return false;
    const Json::Value& entries = JsonMember(current, "types");
    // Carrying over only a part would leave interfaces on that the new entry means to switch off.
    if (!entries.isArray() || JsonTooManyEntries(entries, kMostNetworkEntries, "network configuration"))
        return false;
    // The document goes back whole: members beside "types" are the display's and stay as they are.
    document = current;
    // The array is rebuilt from empty, keeping the reply's order for the carried-over entries,
    // with the new entry always last.
    Json::Value& types = document["types"] = Json::Value(Json::arrayValue);
    const std::string newType = JsonGetString(entry, "type", {});
    for (const Json::Value& old : entries) {
        const std::string type = JsonGetString(old, "type", {});
        // Every old entry of the new entry's type is dropped, duplicates included. For example,
        // old [wifi ap, wifi, lan] with a new wifi entry gives [wifi ap off, lan off, new wifi].
        if (type == newType)
            continue;
        // Only the interfaces one switches between are switched off; an entry we do not know goes back
        // as the display gave it.
        if (!old.isObject() || !IsSwitchedInterface(type)) {
            types.append(old);
            continue;
        }
        Json::Value kept = old;
        // An empty "ips" is added only where the member is absent; an existing one stays as it is.
        if (!kept.isMember("ips"))
            kept["ips"] = Json::Value(Json::objectValue);
        // Written as the integer 0, the form ReadInterface reads enabled in.
        kept["enabled"] = 0;
        types.append(kept);
    }
    types.append(entry);
    return true;
}

std::string EncodeProgramFileName(std::string_view name)
{
    // Characters in `dropped` vanish before encoding, so "a.b" becomes "ab". Bytes of 0x80 and
    // above are not plain, so each byte of a multi-byte UTF-8 character gets its own %XX.
    static constexpr std::string_view dropped = "~#%^&*|\\:;\"<>.?/";
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : name) {
        // Cast to unsigned so that bytes above 0x7F index the hex digits as values from 0 to 255.
        const auto byte = static_cast<unsigned char>(c);
        if (dropped.find(c) != std::string_view::npos)
            continue;
        const bool plain
            = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (plain) {
            encoded += c;
        } else {
            encoded += '%';
            // High nibble first, then low: a space (0x20) gives "%20".
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0xf];
        }
    }
    return encoded;
}

std::string ResetBody(bool keepNetwork, bool useCustomWallpaper)
{
    // The comma goes in only when both members are present, so (false, false) gives "{}".
    std::string body = "{";
    if (keepNetwork)
        body += "\"keep-network-setting\": true";
    if (keepNetwork && useCustomWallpaper)
        body += ",";
    if (useCustomWallpaper)
        body += "\"use-custom-wallpaper\": true";
    body += "}";
    return body;
}
