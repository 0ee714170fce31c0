// The watch settings "watch.json" as written by hand. Whatever the bytes, the reader gives settings or
// sentences; settings it accepts are written back in a form that reads as the same settings.
#include "FuzzSupport.h"
#include "watch/WatchConfig.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const WatchConfigRead read = ParseWatchConfig(text, WatchConfigCheck::Use);
    if (!read.problems.isEmpty()) {
        // A refused file gives the defaults, never a part of what it held.
        if (!(read.config == WatchConfig()))
            std::abort();
        return 0;
    }
    const WatchConfigRead again = ParseWatchConfig(WatchConfigText(read.config), WatchConfigCheck::Edit);
    if (!again.problems.isEmpty() || !(again.config == read.config))
        std::abort();
    return 0;
}
