#pragma once

#include <QString>

#include <string>
#include <string_view>

// 32 lower-case hexadecimal digits.
std::string Md5OfBuffer(std::string_view bytes);
// Read in 4096-byte blocks; a file that cannot be read gives the digest of no bytes.
std::string Md5OfFile(const QString& path);
