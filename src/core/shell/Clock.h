#pragma once

#include <QDateTime>

// The computer's local date and time, for everything that acts on the time of day: schedules, a display's
// clock kept in step, dates written into records. Whatever reads the time is handed a clock, so a test can
// set the instant (an evening, midnight, the day the clocks change) and the zone. Intervals and time-outs
// are steady timers and never ask a clock.
//
// now() may be called from any thread.
class Clock {
public:
    Clock() = default;
    Clock(const Clock&) = delete;
    Clock& operator=(const Clock&) = delete;
    virtual ~Clock() = default;

    // Local time: the system's zone, including its daylight-saving rules.
    virtual QDateTime now() const = 0;
};

// The computer's own clock, for the whole process; what the application and the command line hand on.
const Clock& SystemClock();
