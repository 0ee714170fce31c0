/*
 * Escapes text byte by byte for use inside a JSON string literal.
 */
#include "JsonEscape.h"

std::string JsonEscape(std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        // Unsigned, so UTF-8 bytes, negative as a signed char, fall to the kept branch instead of
        // passing the test against 0x20.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            escaped += "\\\"";
            break;
        case '\\':
            escaped += "\\\\";
            break;
        case '\b':
            escaped += "\\b";
            break;
        case '\f':
            escaped += "\\f";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        default:
            if (byte < 0x20) {
                escaped += "\\u00";
                escaped += hex[byte >> 4];
                escaped += hex[byte & 0xf];
            } else {
                escaped += c;
            }
        }
    }
    return escaped;
}
