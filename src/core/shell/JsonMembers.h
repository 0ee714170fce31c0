#pragma once

#include <json/value.h>

#include <cstddef>

// Read-only member access that never asserts on a value of the wrong type: a missing member, or any
// member of a value that is not an object, is null.
const Json::Value& JsonMember(const Json::Value& value, const char* key);

// The member when it is an array; otherwise an empty array.
const Json::Value& JsonArrayMember(const Json::Value& value, const char* key);

// Whether an array or object has more than `most` entries; an Err record names the list when it has.
// Readers refuse such a list whole rather than act on a part of it.
bool JsonTooManyEntries(const Json::Value& list, std::size_t most, const char* what);
