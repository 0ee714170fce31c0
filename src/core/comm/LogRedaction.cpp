#include "LogRedaction.h"

namespace {

constexpr std::string_view kPassKey = "\"pass\"";
constexpr std::string_view kMask = "\"***\"";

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

// End (one past) of the value starting at `at`: a string literal with its escapes, or a bare token.
// Objects and arrays are masked whole up to their matching bracket.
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
        return text.size(); // an unterminated string: mask the rest rather than leak it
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

} // namespace

std::string RedactPasswords(std::string_view text)
{
    std::string result;
    size_t copied = 0;
    size_t from = 0;
    for (;;) {
        const size_t key = text.find(kPassKey, from);
        if (key == std::string_view::npos)
            break;
        from = key + kPassKey.size();
        if (key > 0 && text[key - 1] == '\\')
            continue; // an escaped quote inside some other string
        const size_t colon = SkipSpace(text, from);
        if (colon >= text.size() || text[colon] != ':')
            continue; // "pass" as a value, not as a key
        const size_t value = SkipSpace(text, colon + 1);
        const size_t end = ValueEnd(text, value);
        if (end == value)
            continue;
        result.append(text.substr(copied, value - copied));
        result.append(kMask);
        copied = end;
        from = end;
    }
    if (copied == 0)
        return std::string(text);
    result.append(text.substr(copied));
    return result;
}
