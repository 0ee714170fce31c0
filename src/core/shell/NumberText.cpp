/*
 * Reads the decimal number at the start of a text, saturating at the 64-bit limits instead of
 * overflowing. The int forms clamp that result to the 32-bit range.
 */
#include "NumberText.h"

#include <limits>

namespace {

bool IsBlank(char c)
{
    // The six C-locale white-space characters.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

int ClampToInt(qint64 value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(value);
}

} // namespace

qint64 LeadingNumber(std::string_view text)
{
    size_t at = 0;
    while (at < text.size() && IsBlank(text[at]))
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    constexpr qint64 limit = std::numeric_limits<qint64>::max();
    qint64 value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const int digit = text[at] - '0';
        // value*10+digit fits exactly when value ≤ (max−digit)/10. With value 922337203685477580
        // and digit 8 the bound is 922337203685477579, so the result saturates; with digit 7 it
        // becomes max.
        if (value > (limit - digit) / 10)
            return negative ? std::numeric_limits<qint64>::min() : limit;
        value = value * 10 + digit;
    }
    // Negating cannot overflow, since value never exceeds max.
    return negative ? -value : value;
}

qint64 LeadingNumber(const QString& text)
{
    // Only ASCII matters to the rule; everything else ends the number.
    const QByteArray latin = text.toLatin1();
    return LeadingNumber(std::string_view(latin.constData(), static_cast<size_t>(latin.size())));
}

int LeadingInt(std::string_view text)
{
    // E.g. "  -5000000000x" gives −5000000000 from LeadingNumber, then INT_MIN.
    return ClampToInt(LeadingNumber(text));
}

int LeadingInt(const QString& text)
{
    return ClampToInt(LeadingNumber(text));
}
