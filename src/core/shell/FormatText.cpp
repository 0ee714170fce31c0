#include "FormatText.h"

namespace {

QString GroupedDigits(qint64 number)
{
    QString digits = QString::number(number);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return digits;
}

QString CountWithUnit(int count, const QString& unit)
{
    return QString::number(count) + u' ' + unit + (count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

QString SizeText(qint64 bytes)
{
    // Rounded up without adding first: sizes near the 64-bit limit come from files we did not write.
    const qint64 kilobytes = bytes > 0 ? bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0) : 0;
    return GroupedDigits(kilobytes) + QStringLiteral(" KB");
}

QString DurationText(int seconds)
{
    if (seconds > 0 && seconds % 3600 == 0)
        return CountWithUnit(seconds / 3600, QStringLiteral("hour"));
    if (seconds < 60 || seconds % 60 != 0)
        return CountWithUnit(seconds, QStringLiteral("second"));
    return CountWithUnit(seconds / 60, QStringLiteral("minute"));
}
