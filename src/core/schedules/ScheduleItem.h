#pragma once

#include "AutomationDate.h"

#include <cstdint>
#include <string>

// Weekday bits of ScheduleItem::weekdays.
enum WeekdayBit : std::uint8_t {
    Monday = 64,
    Tuesday = 32,
    Wednesday = 16,
    Thursday = 8,
    Friday = 4,
    Saturday = 2,
    Sunday = 1,
};

// One entry of a display's schedule.
struct ScheduleItem {
    AutomationDate start;
    AutomationDate end;
    std::int32_t repeat = 0;
    std::uint8_t weekdays = 0;
    AutomationDate until;
    std::string program; // as stored on the display
    std::int32_t priority = 0;

    bool operator==(const ScheduleItem& other) const = default;
};
