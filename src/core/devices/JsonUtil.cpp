/*
 * Typed member reads with defaults, single-line serialisation and parsing, built on the jsoncpp
 * builders. Both reads share one lookup that treats a non-object as having no members.
 */
#include "JsonUtil.h"

#include <json/reader.h>
#include <json/writer.h>

#include <memory>

namespace {

const Json::Value* FindMember(const Json::Value& value, const char* key)
{
    if (!value.isObject())
        return nullptr;
    // find takes a begin and an end pointer, so the key's length is measured here; it gives
    // nullptr for a missing key.
    return value.find(key, key + std::char_traits<char>::length(key));
}

} // namespace

int JsonGetInt(const Json::Value& value, const char* key, int defaultValue)
{
    const Json::Value* member = FindMember(value, key);
    // isInt() is exactly the rule: in-range signed, unsigned up to INT_MAX, or integral real in range.
    return member && member->isInt() ? member->asInt() : defaultValue;
}

std::string JsonGetString(const Json::Value& value, const char* key, const std::string& defaultValue)
{
    const Json::Value* member = FindMember(value, key);
    return member && member->isString() ? member->asString() : defaultValue;
}

std::string JsonToText(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    // With empty indentation the writer emits everything on one line; the closing line feed is
    // added after it.
    builder["indentation"] = "";
    return Json::writeString(builder, value) + '\n';
}

bool ParseJson(std::string_view text, Json::Value& result)
{
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    // Parsing into a local value leaves result untouched when parse fails.
    Json::Value parsed;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors))
        return false;
    result = std::move(parsed);
    return true;
}
