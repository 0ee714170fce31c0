#pragma once

#include "AutomationDate.h"

#include <json/value.h>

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

// One entry of a display's schedule. A repeating entry plays from `start` on, on its weekdays, each day
// from the time of `start` to the time of `end`, until `until`.
struct ScheduleItem {
    AutomationDate start;
    AutomationDate end;
    std::int32_t repeat = 0;
    std::uint8_t weekdays = 0;
    AutomationDate until;
    std::string program; // as stored on the display
    std::int32_t priority = 0;
    // An entry read from a display that the fields above do not describe whole (members we do not know,
    // another source, a date limit that starts apart from its daily window, ...): the entry as the display
    // gave it. It goes back as it is while the fields still say what was read from it. Null for every other
    // entry.
    Json::Value kept;
    // Whether the kept entry was numbered by its position, as we number ours.
    bool keptNumbered = false;

    bool operator==(const ScheduleItem& other) const = default;
};
