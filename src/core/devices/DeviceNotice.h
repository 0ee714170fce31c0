#pragma once

#include "DeviceInfo.h"

#include <cstdint>
#include <string>

// Sends the record's JSON text to the main window as WM_DEVICE_NOTICE and waits until it is handled.
// Callable from any thread; without a main window nothing happens.
void NotifyMainWindow(const DeviceInfo& record);

// The JSON text a WM_DEVICE_NOTICE carries in its lParam.
std::string NoticeText(std::intptr_t lParam);

// The window has heard from the display since its last check of which displays are still there: a notice
// of it then says that it answers.
inline bool HeardSinceLastCheck(const DeviceInfo& record)
{
    return record.type == RecordDisplay && record.missingHeartBeatCount == 0;
}
