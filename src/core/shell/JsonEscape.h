#pragma once

#include <string>
#include <string_view>

// The text as it may stand between the quotes of a JSON string: quote, backslash and control characters
// escaped, every other byte (UTF-8 included) kept.
std::string JsonEscape(std::string_view text);
