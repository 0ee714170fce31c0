#pragma once

#include <string>
#include <string_view>

// Request and reply texts go to the log with the value of every "pass" member replaced by "***", so
// that a network password typed by the user never lands in a file. The rest of the text is kept byte
// for byte; texts that are not JSON pass through unchanged.
std::string RedactPasswords(std::string_view text);
