#pragma once

#include "comm/CTerminalInterface.h"
#include "devices/DeviceInfo.h"

#include <QString>

#include <string>

// The display operations of the device panel and its dialogs that take more than one request, and the
// limits those dialogs put on what the user enters. Shared by the dialogs and the command line.

// A display needs this long after an input-mode change before the next request.
inline constexpr int kInputSettleMs = 200;

// Brightness slider, percent.
inline constexpr int kMinBrightness = 0;
inline constexpr int kMaxBrightness = 100;
// The device panel's "USB Drive": the display's own content, 200 ms, then the program on its USB drive.
// The input write's acknowledgement.
bool SelectUsbSource(CTerminalInterface& terminal);
