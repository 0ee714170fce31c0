/*
 * jsoncpp lookups that hand back references to shared values instead of asserting on a wrong type,
 * and a size guard that logs.
 */
#include "JsonMembers.h"

#include "shell/Log.h"

#include <string>

const Json::Value& JsonMember(const Json::Value& value, const char* key)
{
    if (!value.isObject())
        return Json::Value::nullSingleton();
    // find neither inserts nor asserts; the end pointer spans the key up to its terminator.
    const Json::Value* member = value.find(key, key + std::char_traits<char>::length(key));
    return member ? *member : Json::Value::nullSingleton();
}

const Json::Value& JsonArrayMember(const Json::Value& value, const char* key)
{
    // Static, so the reference returned stays valid after the call.
    static const Json::Value empty(Json::arrayValue);
    const Json::Value& member = JsonMember(value, key);
    return member.isArray() ? member : empty;
}

bool JsonTooManyEntries(const Json::Value& list, std::size_t most, const char* what)
{
    // Scalars never count as too many, whatever size() reports for them.
    if (!(list.isArray() || list.isObject()) || list.size() <= most)
        return false;
    LogErr(what, ": refused a list of ", static_cast<unsigned long long>(list.size()), " entries, more than ",
        static_cast<unsigned long long>(most));
    return true;
}
