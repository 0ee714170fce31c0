#pragma once

// A local date and time as days since 1899-12-30 (the fraction is the time of day), with a status.
class AutomationDate final {
public:
    enum class Status { Valid, Invalid, Null };

    AutomationDate() = default;
    explicit AutomationDate(double days, Status status = Status::Valid) : m_days(days), m_status(status) { }
    static AutomationDate null() { return AutomationDate(0.0, Status::Null); }
    static AutomationDate invalid() { return AutomationDate(0.0, Status::Invalid); }

    double days() const { return m_days; }
    Status status() const { return m_status; }
    bool isValid() const { return m_status == Status::Valid; }

    // Equal when both are valid and less than half a second apart, or both are null.
    bool operator==(const AutomationDate& other) const;

private:
    double m_days = 0.0;
    Status m_status = Status::Valid;
};
