/*
 * Converts between QString and UTF-8 std::string through Qt's conversions, and tests text for
 * control characters.
 */
#include "TextUtil.h"

#include <algorithm>

QString ToWide(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

std::string ToUtf8(const QString& wide)
{
    return wide.toStdString();
}

bool HasControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}
