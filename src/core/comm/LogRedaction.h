#pragma once

#include <string>
#include <string_view>

// Request and reply texts go to the log with the value of every member whose key reads "pass" replaced
// by "***", at any depth, so that a network password typed by the user never lands in a file. Keys count
// as the display reads them, escapes decoded: "p\u0061ss" is "pass" too.
//
// A text is first searched by its look, erring towards hiding: wherever a quoted text that decodes to
// "pass" is followed by a colon, the string, bracketed value or bare token after the colon is masked,
// even inside other texts. A text where that finds nothing is logged byte for byte. Otherwise it is
// parsed (within the bounds of a display reply), and when its parsed members hold the passwords it is
// logged written out again on one line with them masked. Anything else (cut off, too large, not JSON,
// with comments or text after it) is logged as masked by its look.
std::string RedactPasswords(std::string_view text);
