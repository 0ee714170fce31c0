#pragma once

#include "ScheduleItem.h"

#include <json/value.h>

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The schedule exchange with a display. The request body is put together piece by piece in the layout
// the displays have always been sent; program names are JSON-escaped. Every entry is numbered by its
// position (its own priority is not sent); a date-time that is not valid is written as an empty text. An
// entry kept as the display gave it (ScheduleItem::kept) and left unchanged goes back as it came, as compact
// JSON (how its numbers are kept is told beside the code).
std::string BuildScheduleBody(const std::vector<ScheduleItem>& items);

// True exactly when the reply is JSON whose integer member "code" is 200.
bool ScheduleAccepted(std::string_view reply);

// The most entries a schedule reply may hold and still be read (a week of hourly changes is 168); a longer
// schedule is never written, as it could not be read back.
inline constexpr std::size_t kMostScheduleEntries = 2000;
// Why a schedule of that many entries is not written; empty when it may be.
QString ScheduleLengthProblem(std::size_t entries);

// One entry of a schedule reply at its position in the list. Its repetition is read from the weekday list
// and the daily window: an entry repeats unless every day is listed and the window is the whole day; its
// start is the first date with the window's start time, its end the window's end on that day (the next
// when the window runs past midnight), its "until" the date limit's end. An entry that the layout we write
// does not give back exactly is kept whole in the item.
ScheduleItem ReadScheduleEntry(const Json::Value& entry, int position);

// The entries of a schedule reply, in order; empty for a reply that is not JSON. `readable` (when given)
// says whether the reply was JSON within the limits.
std::vector<ScheduleItem> ReadScheduleReply(std::string_view reply, bool* readable = nullptr);
