#pragma once

#include <QDateTime>
#include <QString>

#include <string>

class Clock;

// A local date and time as days since 1899-12-30 (the fraction is the time of day), with a status.
// Before the base day the fraction still counts forward from midnight: -1.25 is 1899-12-29 06:00.
class AutomationDate final {
public:
    enum class Status { Valid, Invalid, Null };

    AutomationDate() = default;
    explicit AutomationDate(double days, Status status = Status::Valid) : m_days(days), m_status(status) { }
    static AutomationDate null() { return AutomationDate(0.0, Status::Null); }
    static AutomationDate invalid() { return AutomationDate(0.0, Status::Invalid); }

    // A local date and time; an invalid one gives an invalid value. Milliseconds are kept.
    static AutomationDate fromDateTime(const QDateTime& local);
    static AutomationDate fromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    // "yyyy-MM-dd HH:mm:ss" first, then the system locale's own date-time formats; invalid when none fits.
    static AutomationDate parse(const QString& text);
    // Exactly the display's "%F %T" form, as files and command lines give it ("2024-02-18 07:30:00");
    // invalid otherwise.
    static AutomationDate parseExact(const QString& text);

    double days() const { return m_days; }
    // Days counted straight through the base day, so that later is always more: -0.75 for 1899-12-29 06:00.
    // What comparisons and differences use.
    double linearDays() const;
    Status status() const { return m_status; }
    bool isValid() const { return m_status == Status::Valid; }

    // Local time to the nearest millisecond; an invalid QDateTime unless valid.
    QDateTime toDateTime() const;
    // "%F" (2024-02-18), "%T" (07:30:00) and both joined by a space; empty unless valid.
    std::string dateText() const;
    std::string timeText() const;
    std::string dateTimeText() const;

    // Equal when both are valid and less than half a second apart, or both are null.
    bool operator==(const AutomationDate& other) const;

private:
    double m_days = 0.0;
    Status m_status = Status::Valid;
};

// The computer's local time as a display clock takes it: "%F %T".
std::string LocalTimeText(const Clock& clock);
