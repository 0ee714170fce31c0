// A display's schedule replies (the week schedule read back, the answer to a write) and its clock reply:
// the timed replies a display gives.
#include "FuzzSupport.h"
#include "config/DisplayClock.h"
#include "schedules/ScheduleBody.h"
#include "schedules/ScheduleCalendar.h"
#include "schedules/ScheduleOccurrences.h"
#include "shell/JsonUtil.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view reply = AsText(data, size);
    ScheduleAccepted(reply);
    bool readable = false;
    // A schedule read back is what the user edits and sends again: written and read once more, it must give
    // the same entries and the same body, whatever the display held.
    const std::vector<ScheduleItem> items = ReadScheduleReply(reply, &readable);
    const std::string body = BuildScheduleBody(items);
    for (const ScheduleItem& item : items)
        RepeatText(item);
    BuildWeekCalendar(items, WeekStartOf(QDate(2024, 5, 6)), QDateTime(QDate(2024, 5, 8), QTime(12, 0)));
    // Each pair is named once, the earlier entry first, and its clash does not end before it begins.
    for (const ScheduleOverlap& overlap : FindScheduleOverlaps(items)) {
        if (overlap.first >= overlap.second || overlap.second >= items.size()
            || (overlap.from.isValid() && overlap.to.isValid() && overlap.to < overlap.from))
            std::abort();
        OverlapText(items[overlap.second].program, overlap);
    }
    if (readable) {
        bool again = false;
        const std::vector<ScheduleItem> back = ReadScheduleReply("{\"data\":" + body + "}", &again);
        // A body may grow past what a reply may hold (our layout is roomier than compact JSON); only then
        // may it not be read.
        if (again && (back.size() != items.size() || BuildScheduleBody(back) != body))
            std::abort();
        if (!again && body.size() < kReplyJsonLimits.maxBytes / 2)
            std::abort();
    }

    const DisplayClock clock = ReadDisplayClock(reply);
    const QDateTime time = DisplayClockTime(clock.time);
    if (time.isValid())
        DisplayClockLabel(time);
    return 0;
}
