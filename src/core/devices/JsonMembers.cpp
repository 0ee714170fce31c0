/*
 * Member lookups that hand back a reference to a shared null value, or to an empty array, instead
 * of asserting when a value is missing or of the wrong type.
 */
#include "JsonMembers.h"

#include <string>

const Json::Value& JsonMember(const Json::Value& value, const char* key)
{
    if (!value.isObject())
        return Json::Value::nullSingleton();
    const Json::Value* member = value.find(key, key + std::char_traits<char>::length(key));
    return member ? *member : Json::Value::nullSingleton();
}

const Json::Value& JsonArrayMember(const Json::Value& value, const char* key)
{
    // Static so that the returned reference stays valid after the call.
    static const Json::Value empty(Json::arrayValue);
    const Json::Value& member = JsonMember(value, key);
    return member.isArray() ? member : empty;
}
