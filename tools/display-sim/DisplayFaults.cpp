/*
 * Reads a display's fault settings from a JSON object, writes them back as JSON, and tells whether
 * a request's method and path fall under them. FromJson rejects member names it does not know,
 * reads each known member with a type check (an absent or null member keeps its default), and then
 * checks ranges. It replaces the caller's faults only when every check passes, so a failed update
 * leaves the old faults in place. toJson writes every member, with reply null when none was set.
 */
#include "DisplayFaults.h"

#include <arpa/inet.h>

#include <algorithm>

namespace {

bool ReadBool(const Json::Value& value, const char* key, bool& target, std::string& error)
{
    // An absent or null member leaves target untouched; any other value that is not a bool is an
    // error naming the key.
    const Json::Value& member = value[key];
    if (member.isNull())
        return true;
    if (!member.isBool()) {
        error = std::string("\"") + key + "\" must be true or false";
        return false;
    }
    target = member.asBool();
    return true;
}

bool ReadInt(const Json::Value& value, const char* key, int& target, std::string& error)
{
    const Json::Value& member = value[key];
    if (member.isNull())
        return true;
    // Only values that jsoncpp holds as an int and that are not negative pass: 1.5, -3 and
    // 3000000000 all fail.
    if (!member.isInt() || member.asInt() < 0) {
        error = std::string("\"") + key + "\" must be a number of 0 or more";
        return false;
    }
    target = member.asInt();
    return true;
}

bool ReadString(const Json::Value& value, const char* key, std::string& target, std::string& error)
{
    const Json::Value& member = value[key];
    if (member.isNull())
        return true;
    if (!member.isString()) {
        error = std::string("\"") + key + "\" must be a string";
        return false;
    }
    target = member.asString();
    return true;
}

bool ReadStrings(const Json::Value& value, const char* key, std::vector<std::string>& target, std::string& error)
{
    const Json::Value& member = value[key];
    if (member.isNull())
        return true;
    // The whole array is checked before anything is appended, so a bad element leaves target as it
    // was.
    bool strings = member.isArray();
    for (Json::ArrayIndex i = 0; strings && i < member.size(); ++i)
        strings = member[i].isString();
    if (!strings) {
        error = std::string("\"") + key + "\" must be an array of texts";
        return false;
    }
    for (const Json::Value& text : member)
        target.push_back(text.asString());
    return true;
}

} // namespace

bool DisplayFaults::FromJson(const Json::Value& value, DisplayFaults& faults, std::string& error)
{
    if (!value.isObject()) {
        error = "faults must be a JSON object";
        return false;
    }
    static const char* const known[] = {"delayMs", "noAnswer", "reset", "status", "malformed", "legacy", "oldInfo",
        "noPages", "answerFrom", "silent", "udpAnswer", "reply", "rateKBps", "paths", "floodSerials", "infoWithoutName",
        "methods", "trickleMs", "cutAfter"};
    // A misspelt fault such as "delayms" is an error, not silently ignored.
    for (const std::string& name : value.getMemberNames()) {
        bool found = false;
        for (const char* key : known)
            found = found || name == key;
        if (!found) {
            error = "unknown fault \"" + name + "\"";
            return false;
        }
    }
    DisplayFaults result;
    // The chain stops at the first failing read, so error names the first bad member in this
    // order, and later members are not read.
    if (!ReadInt(value, "delayMs", result.delayMs, error) || !ReadBool(value, "noAnswer", result.noAnswer, error)
        || !ReadBool(value, "reset", result.reset, error) || !ReadInt(value, "status", result.status, error)
        || !ReadBool(value, "malformed", result.malformed, error) || !ReadBool(value, "legacy", result.legacy, error)
        || !ReadBool(value, "oldInfo", result.oldInfo, error) || !ReadBool(value, "noPages", result.noPages, error)
        || !ReadString(value, "answerFrom", result.answerFrom, error)
        || !ReadBool(value, "silent", result.silent, error) || !ReadString(value, "udpAnswer", result.udpAnswer, error)
        || !ReadString(value, "reply", result.reply, error) || !ReadInt(value, "rateKBps", result.rateKBps, error)
        || !ReadInt(value, "floodSerials", result.floodSerials, error)
        || !ReadBool(value, "infoWithoutName", result.infoWithoutName, error)
        || !ReadInt(value, "cutAfter", result.cutAfter, error))
        return false;
    if (!ReadInt(value, "trickleMs", result.trickleMs, error) || !ReadStrings(value, "methods", result.methods, error))
        return false;
    // hasReply tells an empty reply "" apart from no reply at all.
    result.hasReply = !value["reply"].isNull();
    // 0 means no status fault; anything else must lie from 100 to 599, so 700 fails.
    if (result.status != 0 && (result.status < 100 || result.status > 599)) {
        error = "\"status\" must be an HTTP status from 100 to 599";
        return false;
    }
    if (result.rateKBps < 0) {
        error = "\"rateKBps\" must be 0 (no cap) or more";
        return false;
    }
    in_addr ignored{};
    // An empty answerFrom is allowed; any other value must parse as dotted IPv4 in inet_pton.
    if (!result.answerFrom.empty() && inet_pton(AF_INET, result.answerFrom.c_str(), &ignored) != 1) {
        error = "\"answerFrom\" must be an IPv4 address";
        return false;
    }
    if (!ReadStrings(value, "paths", result.paths, error))
        return false;
    faults = std::move(result);
    return true;
}

Json::Value DisplayFaults::toJson() const
{
    Json::Value value(Json::objectValue);
    value["delayMs"] = delayMs;
    value["noAnswer"] = noAnswer;
    value["reset"] = reset;
    value["status"] = status;
    value["malformed"] = malformed;
    value["legacy"] = legacy;
    value["oldInfo"] = oldInfo;
    value["noPages"] = noPages;
    value["answerFrom"] = answerFrom;
    value["silent"] = silent;
    value["udpAnswer"] = udpAnswer;
    // Without hasReply, reply is written as null, the value FromJson reads back as no reply.
    value["reply"] = hasReply ? Json::Value(reply) : Json::Value();
    value["rateKBps"] = rateKBps;
    value["floodSerials"] = floodSerials;
    value["infoWithoutName"] = infoWithoutName;
    const auto list = [](const std::vector<std::string>& texts) {
        Json::Value array(Json::arrayValue);
        for (const std::string& text : texts)
            array.append(text);
        return array;
    };
    value["paths"] = list(paths);
    value["methods"] = list(methods);
    value["trickleMs"] = trickleMs;
    value["cutAfter"] = cutAfter;
    return value;
}

bool DisplayFaults::hits(const std::string& method, const std::string& path) const
{
    // A non-empty methods list must hold the method exactly, case included; an empty list matches
    // every method.
    if (!methods.empty() && std::find(methods.begin(), methods.end(), method) == methods.end())
        return false;
    if (paths.empty())
        return true;
    for (const std::string& prefix : paths) {
        // Each entry is a plain prefix, so "/api" hits "/api/info" and also "/apix".
        if (path.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}
