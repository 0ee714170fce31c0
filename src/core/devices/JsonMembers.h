#pragma once

#include <json/value.h>

// Read-only member access that never asserts on a value of the wrong type: a missing member, or any
// member of a value that is not an object, is null.
const Json::Value& JsonMember(const Json::Value& value, const char* key);

// The member when it is an array; otherwise an empty array.
const Json::Value& JsonArrayMember(const Json::Value& value, const char* key);
