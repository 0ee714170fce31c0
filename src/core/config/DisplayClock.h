#pragma once

#include "comm/DeviceSteps.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <string>
#include <string_view>

class Clock;

// What a display's clock reply says.
struct DisplayClock {
    std::string time; // the display's local date and time as it wrote it; empty when it did not say
    int timezone = 0; // hours: the number its "timezone" text starts with, 0 when it has none
    bool automatic = false; // the display follows the PC's clock
};
DisplayClock ReadDisplayClock(std::string_view reply);

// The display's time read with the user's date parser; invalid when the parser cannot read it, so that
// no made-up time is ever shown or sent back as the display's.
QDateTime DisplayClockTime(const std::string& timeText);

// "Friday, 03/01/2024 08:05:09 AM", in English whatever the user's language, as displays are set.
QString DisplayClockLabel(const QDateTime& time);

// The computer's offset from UTC at the clock's instant, in whole hours.
int PcTimezoneHours(const Clock& clock);

// A picked date and time as a display's clock takes them: "2024-03-01 08:05:09".
std::string PickedClockText(const QDate& date, const QTime& time);

// The display's clock set to the computer's time as the date dialog sets a picked one; the time is read
// when the request's turn comes, not when it is queued.
DeviceSteps SyncClockSteps();
