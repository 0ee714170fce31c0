/*
 * Converts between AutomationDate's day count since 1899-12-30 and local Qt date-times, parses
 * texts, and formats the display's date and time texts. Before the base day the stored value is
 * the day count minus the time-of-day fraction. toDateTime decodes it through the whole part and
 * the absolute fraction, and linearDays turns it into a count that only grows with time, for
 * comparisons. All text methods go through toDateTime and give an empty string when it is invalid.
 */
#include "AutomationDate.h"

#include "shell/Clock.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

// This is the tolerance for equality: values less than 0.5/86400 of a day apart, i.e. under half a
// second, compare equal.
constexpr double kHalfSecondInDays = 0.5 / 86400.0;
constexpr qint64 kMsPerDay = 86400000;
// Beyond these the day count no longer fits what QDate can hold; such values are treated as invalid.
constexpr double kLimitDays = 1.0e7;

QDate BaseDate()
{
    return {1899, 12, 30};
}

QString Format(const char* pattern)
{
    return QString::fromLatin1(pattern);
}

} // namespace

AutomationDate AutomationDate::fromDateTime(const QDateTime& local)
{
    if (!local.isValid())
        return invalid();
    // Conversion to local time comes first, so a UTC QDateTime is counted by the local wall clock.
    const QDateTime inLocal = local.toLocalTime();
    const qint64 wholeDays = BaseDate().daysTo(inLocal.date());
    const double fraction = inLocal.time().msecsSinceStartOfDay() / static_cast<double>(kMsPerDay);
    // The fraction takes the sign of the day count. For 1899-12-29 06:00, wholeDays is -1 and the
    // fraction is 0.25, so -1.25 is stored, not -0.75.
    return AutomationDate(wholeDays >= 0 ? wholeDays + fraction : wholeDays - fraction);
}

AutomationDate AutomationDate::fromParts(int year, int month, int day, int hour, int minute, int second)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second);
    if (!date.isValid() || !time.isValid())
        return invalid();
    // This uses the same encoding as fromDateTime; a day or time that does not exist, such as
    // February 30 or hour 24, has already returned invalid.
    const qint64 wholeDays = BaseDate().daysTo(date);
    const double fraction = time.msecsSinceStartOfDay() / static_cast<double>(kMsPerDay);
    return AutomationDate(wholeDays >= 0 ? wholeDays + fraction : wholeDays - fraction);
}

AutomationDate AutomationDate::parse(const QString& text)
{
    // The fixed form is tried first, then the locale's Short, Long and Narrow formats in that
    // order, stopping at the first that parses.
    QDateTime parsed = QDateTime::fromString(text, Format("yyyy-MM-dd HH:mm:ss"));
    const QLocale locale = QLocale::system();
    for (const QLocale::FormatType type : {QLocale::ShortFormat, QLocale::LongFormat, QLocale::NarrowFormat}) {
        if (parsed.isValid())
            break;
        parsed = locale.toDateTime(text, type);
    }
    return parsed.isValid() ? fromDateTime(parsed) : invalid();
}

AutomationDate AutomationDate::parseExact(const QString& text)
{
    // The anchored pattern rejects surrounding text and one-digit fields before fromString runs. A
    // text of the right shape with impossible values, such as month 13, still gives an invalid
    // QDateTime, and fromDateTime then returns invalid.
    static const QRegularExpression form(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    if (!form.match(text).hasMatch())
        return invalid();
    return fromDateTime(QDateTime::fromString(text, Format("yyyy-MM-dd HH:mm:ss")));
}

QDateTime AutomationDate::toDateTime() const
{
    // NaN, infinity or more than 1e7 days either way gives an invalid QDateTime instead of an
    // out-of-range QDate.
    if (!isValid() || !std::isfinite(m_days) || std::fabs(m_days) > kLimitDays)
        return {};
    // The whole part counts days, the fraction (its absolute value) the time of day.
    const double whole = std::trunc(m_days);
    // For -1.25 the whole part is -1 and ms is 0.25 × 86400000 = 21600000, giving 06:00 on
    // 1899-12-29.
    qint64 ms = std::llround(std::fabs(m_days - whole) * kMsPerDay);
    qint64 dayCount = static_cast<qint64>(whole);
    // Rounding can reach a full day, e.g. 0.9999999999 gives 86400000 ms. QTime cannot hold 24:00,
    // so this becomes midnight of the next day.
    if (ms >= kMsPerDay) {
        ms -= kMsPerDay;
        ++dayCount;
    }
    const QDate date = BaseDate().addDays(dayCount);
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

std::string AutomationDate::dateText() const
{
    const QDateTime local = toDateTime();
    return local.isValid() ? local.toString(Format("yyyy-MM-dd")).toStdString() : std::string();
}

std::string AutomationDate::timeText() const
{
    const QDateTime local = toDateTime();
    return local.isValid() ? local.toString(Format("HH:mm:ss")).toStdString() : std::string();
}

std::string AutomationDate::dateTimeText() const
{
    const QDateTime local = toDateTime();
    return local.isValid() ? local.toString(Format("yyyy-MM-dd HH:mm:ss")).toStdString() : std::string();
}

double AutomationDate::linearDays() const
{
    // A non-negative value already grows with time.
    if (m_days >= 0)
        return m_days;
    // Before the base day the whole part counts back and the fraction forward from that day's midnight.
    const double whole = std::trunc(m_days);
    // For -1.25 the whole part is -1, and -1 + (-1 + 1.25) = -0.75, so 06:00 comes after 00:00 of
    // that day (-1).
    return whole + (whole - m_days);
}

bool AutomationDate::operator==(const AutomationDate& other) const
{
    // A null value equals another null whatever their day counts, and never equals a non-null one.
    if (m_status == Status::Null || other.m_status == Status::Null)
        return m_status == other.m_status;
    // An invalid value equals nothing, not even itself.
    if (!isValid() || !other.isValid())
        return false;
    return std::fabs(linearDays() - other.linearDays()) < kHalfSecondInDays;
}

std::string LocalTimeText(const Clock& clock)
{
    return clock.now().toString(Format("yyyy-MM-dd HH:mm:ss")).toStdString();
}
