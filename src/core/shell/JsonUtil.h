#pragma once

#include <QString>

#include <json/value.h>

#include <cstddef>
#include <string>
#include <string_view>

// A member that is a signed 32-bit integer, an unsigned one up to 2147483647 or a number with no
// fraction in that range; otherwise (also for a null or non-object value, or a missing key) the default.
int JsonGetInt(const Json::Value& value, const char* key, int defaultValue);

// A member that is a string; otherwise the default. Numbers are not converted.
std::string JsonGetString(const Json::Value& value, const char* key, const std::string& defaultValue);

// One line, object members in ascending byte order of their keys, one line feed at the end.
std::string JsonToText(const Json::Value& value);

// What a reader of outside JSON accepts. A text beyond any bound is refused before it is parsed, so a
// hostile text costs no more than one pass over its bytes.
struct JsonLimits {
    std::size_t maxBytes;
    int maxDepth; // nested arrays and objects
    std::size_t maxValues; // arrays, objects, members and elements together
};

// Display replies and discovery answers. The largest real replies (a program list of some hundred
// programs, a full week schedule) are tens of KiB and a few thousand values; the nesting is below 6.
inline constexpr JsonLimits kReplyJsonLimits{1024 * 1024, 32, 100000};
// Store files and imported program files: far beyond any real store, still bounded in memory (about
// 100 MB while parsing at worst).
inline constexpr JsonLimits kFileJsonLimits{32 * 1024 * 1024, 32, 1000000};

// False on a syntax error or a text beyond the limits (Err record); the result is then left unchanged.
// Never throws.
bool ParseJson(std::string_view text, Json::Value& result, const JsonLimits& limits = kReplyJsonLimits);

// A store or imported file parsed within the limits, read as ReadFileWithin reads: only a regular file, and
// no more than the limits allow. False when it cannot be read or parsed; the result is then left unchanged.
bool ReadJsonFile(const QString& path, Json::Value& result, const JsonLimits& limits = kFileJsonLimits);
