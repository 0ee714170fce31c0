#include "LogRedaction.h"

#include "shell/JsonUtil.h"

#include <json/value.h>
#include <json/writer.h>

#include <charconv>

namespace {

constexpr std::string_view kPassKey = "pass";
constexpr std::string_view kMask = "\"***\"";
constexpr size_t kNone = std::string_view::npos;

bool IsJsonSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

size_t SkipSpace(std::string_view text, size_t at)
{
    while (at < text.size() && IsJsonSpace(text[at]))
        ++at;
    return at;
}

// One character of a string literal at `at`, escapes decoded; advances `at`. False for a broken escape
// or a character outside ASCII, which cannot be part of "pass" anyway.
bool NextCharacter(std::string_view text, size_t& at, char& c)
{
    c = text[at];
    if (c != '\\') {
        ++at;
        return true;
    }
    if (at + 1 >= text.size())
        return false;
    const char escape = text[at + 1];
    if (escape != 'u') {
        static constexpr std::string_view kFrom = "\"\\/bfnrt";
        static constexpr std::string_view kTo = "\"\\/\b\f\n\r\t";
        const size_t index = kFrom.find(escape);
        if (index == kNone)
            return false;
        c = kTo[index];
        at += 2;
        return true;
    }
    if (at + 6 > text.size())
        return false;
    unsigned code = 0;
    const char* const digits = text.data() + at + 2;
    const auto [end, error] = std::from_chars(digits, digits + 4, code, 16);
    if (error != std::errc() || end != digits + 4 || code > 0x7f)
        return false;
    c = static_cast<char>(code);
    at += 6;
    return true;
}

// The end (one past the closing quote) of the string literal opening at `at` when it decodes to "pass";
// kNone otherwise. Reads no further than that takes, so trying every quote of a text stays linear.
size_t PassKeyEnd(std::string_view text, size_t at)
{
    size_t matched = 0;
    ++at;
    while (at < text.size()) {
        if (text[at] == '"')
            return matched == kPassKey.size() ? at + 1 : kNone;
        char c = 0;
        if (matched == kPassKey.size() || !NextCharacter(text, at, c) || c != kPassKey[matched])
            return kNone;
        ++matched;
    }
    return kNone;
}

// End (one past) of the value starting at `at`: a string literal with its escapes, or a bare token.
// Objects and arrays are masked whole up to their matching bracket; whatever is left open, to the end.
size_t ValueEnd(std::string_view text, size_t at)
{
    if (at >= text.size())
        return at;
    const char first = text[at];
    if (first == '"') {
        for (size_t i = at + 1; i < text.size(); ++i) {
            if (text[i] == '\\')
                ++i;
            else if (text[i] == '"')
                return i + 1;
        }
        return text.size();
    }
    if (first == '{' || first == '[') {
        int depth = 0;
        bool inString = false;
        for (size_t i = at; i < text.size(); ++i) {
            const char c = text[i];
            if (inString) {
                if (c == '\\')
                    ++i;
                else if (c == '"')
                    inString = false;
            } else if (c == '"') {
                inString = true;
            } else if (c == '{' || c == '[') {
                ++depth;
            } else if ((c == '}' || c == ']') && --depth == 0) {
                return i + 1;
            }
        }
        return text.size();
    }
    size_t end = at;
    while (end < text.size() && text[end] != ',' && text[end] != '}' && text[end] != ']' && !IsJsonSpace(text[end]))
        ++end;
    return end;
}

// Masks by the look of the text. Every quote is tried as the start of a key, not only those a reader
// in step with the strings would see, so a stray quote cannot hide a password. False when none was found.
bool MaskByLook(std::string_view text, std::string& result)
{
    result.clear();
    size_t copied = 0;
    for (size_t at = text.find('"'); at != kNone; at = text.find('"', at)) {
        const size_t keyEnd = PassKeyEnd(text, at);
        ++at;
        if (keyEnd == kNone)
            continue;
        const size_t colon = SkipSpace(text, keyEnd);
        if (colon >= text.size() || text[colon] != ':')
            continue;
        const size_t value = SkipSpace(text, colon + 1);
        const size_t end = ValueEnd(text, value);
        if (end == value)
            continue;
        result.append(text.substr(copied, value - copied));
        result.append(kMask);
        copied = at = end;
    }
    if (copied == 0)
        return false;
    result.append(text.substr(copied));
    return true;
}

// True when a member was masked.
bool MaskMembers(Json::Value& value)
{
    bool masked = false;
    if (value.isObject()) {
        for (const std::string& key : value.getMemberNames()) {
            Json::Value& member = value[key];
            if (key == kPassKey) {
                member = "***";
                masked = true;
            } else {
                masked = MaskMembers(member) || masked;
            }
        }
    } else if (value.isArray()) {
        for (Json::Value& element : value)
            masked = MaskMembers(element) || masked;
    }
    return masked;
}

} // namespace

std::string RedactPasswords(std::string_view text)
{
    std::string byLook;
    if (!MaskByLook(text, byLook))
        return std::string(text);
    Json::Value parsed;
    if (text.size() > kReplyJsonLimits.maxBytes || !ParseJson(text, parsed) || !MaskMembers(parsed))
        return byLook;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    writer["emitUTF8"] = true; // names and texts stay readable
    std::string result = Json::writeString(writer, parsed);
    if (text.back() == '\n')
        result += '\n';
    return result;
}
