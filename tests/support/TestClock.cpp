#include "TestClock.h"

#include <QTimeZone>

#include <gtest/gtest.h>

TestClock::TestClock(const QDateTime& start, Flow flow) : m_start(start), m_flow(flow)
{
    m_since.start();
}

QDateTime TestClock::now() const
{
    std::lock_guard lock(m_mutex);
    return m_flow == Flow::Runs ? m_start.addMSecs(m_since.elapsed()) : m_start;
}

void TestClock::set(const QDateTime& start)
{
    std::lock_guard lock(m_mutex);
    m_start = start;
    m_since.restart();
}

namespace {

// An hour before the zone's first change of the clocks in 2024 that moves them this way (so that 90 minutes
// on the clock's face fall into the hour skipped); 01:00 of the month's last Sunday where there is none.
QDateTime BeforeChange(bool forward, int fallbackMonth)
{
    const QTimeZone zone = QTimeZone::systemTimeZone();
    const QDateTime yearStart(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC);
    for (const QTimeZone::OffsetData& change : zone.transitions(yearStart, yearStart.addYears(1))) {
        const int before = zone.offsetFromUtc(change.atUtc.addSecs(-1));
        if ((change.offsetFromUtc > before) == forward)
            return change.atUtc.addSecs(-3600).toLocalTime();
    }
    QDate sunday(2024, fallbackMonth, QDate(2024, fallbackMonth, 1).daysInMonth());
    while (sunday.dayOfWeek() != Qt::Sunday)
        sunday = sunday.addDays(-1);
    return QDateTime(sunday, QTime(1, 0));
}

} // namespace

void PrintTo(const QDateTime& time, std::ostream* out)
{
    *out << (time.isValid() ? time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz t")).toStdString() : "invalid");
}

QDateTime OrdinaryMorning()
{
    return QDateTime(QDate(2024, 2, 20), QTime(10, 0));
}

std::vector<TimeOfDay> TimesOfDay()
{
    // A zone that is not installed would quietly be UTC, and its clock changes would go untested.
    const QByteArray asked = qgetenv("TZ");
    if (!asked.isEmpty()) {
        EXPECT_EQ(QTimeZone::systemTimeZone().id(), asked) << "TZ names a zone that is not installed";
    }
    const QDate day(2024, 2, 20);
    return {
        {"morning", OrdinaryMorning()},
        {"evening", QDateTime(day, QTime(21, 40))},
        {"late evening", QDateTime(day, QTime(23, 10))},
        {"last second before midnight", QDateTime(day, QTime(23, 59, 59))},
        {"first second after midnight", QDateTime(day.addDays(1), QTime(0, 0, 1))},
        {"before the clocks go forward", BeforeChange(true, 3)},
        {"before the clocks go back", BeforeChange(false, 10)},
    };
}
