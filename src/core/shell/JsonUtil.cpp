/*
 * Parses and writes JSON with jsoncpp, refusing oversized input before the parser sees it.
 * ParseJson checks the byte count, then a lexical pass for depth and values, then parses with
 * jsoncpp's stack limit; ReadJsonFile reads under the same byte bound first. The getters fall back
 * to a default on a wrong type.
 */
#include "JsonUtil.h"

#include "shell/Log.h"
#include "shell/StoreFile.h"

#include <QByteArray>

#include <json/reader.h>
#include <json/writer.h>

#include <exception>
#include <memory>

namespace {

const Json::Value* FindMember(const Json::Value& value, const char* key)
{
    if (!value.isObject())
        return nullptr;
    return value.find(key, key + std::char_traits<char>::length(key));
}

// One pass over the text as the parser will read it (strings, comments), without building anything:
// the deepest nesting and an upper estimate of the values. Stops as soon as a bound is passed.
bool WithinLimits(std::string_view text, const JsonLimits& limits)
{
    int depth = 0;
    // Starts at one; each opening bracket and comma adds one, so [1,2,3] counts 4 and [] counts 2
    // though it holds one value.
    std::size_t values = 1;
    std::size_t at = 0;
    const std::size_t size = text.size();
    while (at < size) {
        const char c = text[at++];
        switch (c) {
        case '"':
            // A backslash skips the next byte, so an escaped quote does not end the string; the
            // increment below steps past the closing quote.
            while (at < size && text[at] != '"')
                at += text[at] == '\\' ? 2 : 1;
            ++at;
            break;
        case '/':
            if (at < size && text[at] == '/') {
                while (at < size && text[at] != '\n')
                    ++at;
            } else if (at < size && text[at] == '*') {
                const std::size_t end = text.find("*/", at + 1);
                at = end == std::string_view::npos ? size : end + 2;
            }
            break;
        case '[':
        case '{':
            if (++depth > limits.maxDepth) {
                LogErr("JSON text refused: nested deeper than ", limits.maxDepth, " levels");
                return false;
            }
            ++values;
            break;
        case ']':
        case '}':
            --depth;
            break;
        case ',':
            ++values;
            break;
        default:
            // Other bytes skip the bound check, since the count changes only in the cases above.
            continue;
        }
        if (values > limits.maxValues) {
            LogErr("JSON text refused: more than ", static_cast<unsigned long long>(limits.maxValues), " values");
            return false;
        }
    }
    return true;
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
    // Empty indentation writes compact output; the added newline ends the file's text.
    builder["indentation"] = "";
    return Json::writeString(builder, value) + '\n';
}

bool ParseJson(std::string_view text, Json::Value& result, const JsonLimits& limits)
{
    if (text.size() > limits.maxBytes) {
        LogErr("JSON text refused: ", static_cast<unsigned long long>(text.size()), " bytes, more than ",
            static_cast<unsigned long long>(limits.maxBytes));
        return false;
    }
    if (!WithinLimits(text, limits))
        return false;
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // The parser's own guard, one above ours: it throws where ours refuses.
    builder["stackLimit"] = limits.maxDepth + 1;
    Json::Value parsed;
    std::string errors;
    try {
        const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
        if (!reader->parse(text.data(), text.data() + text.size(), &parsed, &errors))
            return false;
    } catch (const std::exception& error) {
        LogErr("JSON text refused: ", error.what());
        return false;
    }
    // result changes only on success, so a caller's value survives a failed parse.
    result = std::move(parsed);
    return true;
}

bool ReadJsonFile(const QString& path, Json::Value& result, const JsonLimits& limits)
{
    QByteArray bytes;
    // ReadFileWithin bounds the read by the same maxBytes; parsing runs only after a full read.
    return ReadFileWithin(path, static_cast<qint64>(limits.maxBytes), bytes) == FileRead::Read
        && ParseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), result, limits);
}
