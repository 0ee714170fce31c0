/*
 * Converts display times between seconds and the editor's text. DurationText does the formatting,
 * and ReadDisplayTime reads the leading number and scales it by the first unit letter it finds.
 */
#include "DisplayTime.h"

#include "shell/FormatText.h"
#include "shell/NumberText.h"

#include <algorithm>
#include <limits>

QString DisplayTimeText(int seconds)
{
    return DurationText(seconds);
}

int ReadDisplayTime(const QString& text)
{
    if (text.isEmpty())
        return 0;
    qint64 factor = 1;
    // The first of h, m or s decides the unit, so "2 minutes" gives 60 even though it ends in s,
    // and "12 hours" gives 3600.
    for (const QChar c : text) {
        const char16_t lower = c.toLower().unicode();
        if (lower == u'h') {
            factor = 3600;
            break;
        }
        if (lower == u'm') {
            factor = 60;
            break;
        }
        if (lower == u's')
            break;
    }
    const qint64 number = LeadingInt(text);
    // Held to the 32-bit range: the result becomes milliseconds in a 32-bit field.
    const qint64 limit = std::numeric_limits<int>::max() / 1000;
    return static_cast<int>(std::clamp(number * factor, -limit, limit));
}
