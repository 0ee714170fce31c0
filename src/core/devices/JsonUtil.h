#pragma once

#include <json/value.h>

#include <string>
#include <string_view>

// A member that is a signed 32-bit integer, an unsigned one up to 2147483647 or a number with no
// fraction in that range; otherwise (also for a null or non-object value, or a missing key) the default.
int JsonGetInt(const Json::Value& value, const char* key, int defaultValue);

// A member that is a string; otherwise the default. Numbers are not converted.
std::string JsonGetString(const Json::Value& value, const char* key, const std::string& defaultValue);

// One line, object members in ascending byte order of their keys, one line feed at the end.
std::string JsonToText(const Json::Value& value);

// False on a syntax error; the result is then left unchanged.
bool ParseJson(std::string_view text, Json::Value& result);
