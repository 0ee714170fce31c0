// A display's schedule replies (the week schedule read back, the answer to a write) and its clock reply:
// the timed replies a display gives.
#include "FuzzSupport.h"
#include "config/DisplayClock.h"
#include "schedules/ScheduleBody.h"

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
    // A schedule read back is what the user edits and sends again.
    BuildScheduleBody(ReadScheduleReply(reply, &readable));

    const DisplayClock clock = ReadDisplayClock(reply);
    const QDateTime time = DisplayClockTime(clock.time);
    if (time.isValid())
        DisplayClockLabel(time);
    return 0;
}
