#pragma once

#include "shell/Clock.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

// A clock standing at the local instant a test chose. Told to run, it moves on from there with the
// steady clock, as the computer's would, across midnight and a change of the clocks alike; the display
// simulator's clocks run, so a test that compares the two lets this one run too.
class TestClock final : public Clock {
public:
    enum class Flow { Stands, Runs };

    explicit TestClock(const QDateTime& start, Flow flow = Flow::Stands);

    QDateTime now() const override;
    // From here on the clock reads this instant (and runs on from it when it runs).
    void set(const QDateTime& start);

private:
    mutable std::mutex m_mutex;
    QDateTime m_start;
    Flow m_flow;
    QElapsedTimer m_since;
};

// The local instants at which code that reads the time of day goes wrong if it takes a day to have 24
// hours, all of them there, on one date.
struct TimeOfDay {
    std::string name;
    QDateTime at; // local time in the zone the test runs in (TZ)
};
// Morning; the evening, when an entry made from now ends tomorrow; late evening; the last second before
// midnight and the first after; and the nights the clocks go forward and back, an hour before the change
// (in a zone without daylight-saving time those are ordinary nights). All in 2024.
std::vector<TimeOfDay> TimesOfDay();
// The instant that stands for an ordinary day: 2024-02-20, a Tuesday, 10:00.
QDateTime OrdinaryMorning();

// Readable date-times, with their zone, in test failure messages.
void PrintTo(const QDateTime& time, std::ostream* out);
