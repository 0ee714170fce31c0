#pragma once

#include "ScheduleItem.h"

#include <string>
#include <string_view>
#include <vector>

// The schedule exchange with a display. The request body is put together piece by piece in the layout
// the displays have always been sent; program names are JSON-escaped. Every entry is numbered by its
// position (its own priority is not sent); a date-time that is not valid is written as an empty text.
std::string BuildScheduleBody(const std::vector<ScheduleItem>& items);

// True exactly when the reply is JSON whose integer member "code" is 200.
bool ScheduleAccepted(std::string_view reply);

// The entries of a schedule reply, in order; empty for a reply that is not JSON. Read back entries carry
// no repetition: start and end come from their date limit, "until" is the zero date-time. `readable` (when
// given) says whether the reply was JSON within the limits.
std::vector<ScheduleItem> ReadScheduleReply(std::string_view reply, bool* readable = nullptr);
