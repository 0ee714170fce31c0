#pragma once

#include <QString>

#include <string_view>

// The decimal number at the start of a text: optional white space and sign, then digits; 0 when there is
// none. Values beyond the 64-bit range are held at its limits rather than wrapping.
qint64 LeadingNumber(std::string_view text);
qint64 LeadingNumber(const QString& text);

// The same, held to the signed 32-bit range.
int LeadingInt(std::string_view text);
int LeadingInt(const QString& text);
