#pragma once

#include "shell/Clock.h"
#include "shell/WindowMessage.h"

#include <functional>

class DeviceItem;

// What a refresh reads (request flags) and what it found changed (the WM_DEVICE_UPDATED wParam).
enum ChangeFlags : unsigned {
    ChangeOffset = 0x04,
    ChangeProgramCount = 0x08, // requesting it reads the program list
    ChangePlaying = 0x10, // comes with the program list
    ChangeBrightness = 0x20,
    ChangeInputMode = 0x80,
    // The main window's first refresh of a newly listed display.
    RefreshEverything = 0x8fff,
};

// Re-reads the requested parts of one display's state into its record; when something changed, sends
// WM_DEVICE_UPDATED to the window (wParam the change mask, lParam the record's sn as a C string, valid
// during the message). A display that follows the computer's clock gets the clock's time on every refresh.
//
// Runs on the calling thread, a pool worker. The record belongs to the window's thread: the refresh takes
// a copy there, talks to the display with no shared access and hands the new values back there. Once the
// window is gone nothing is written. Without a window the main window stands in. The delay is slept
// first. Two refreshes of one record must not run at once; QueueRefreshDevice sees to that.
// A simulated display is filled from nothing on the first refresh and sends no request.
void RefreshDevice(
    DeviceItem* device, unsigned requestFlags, WindowHandle window, int delayMs, const Clock& clock = SystemClock());

// Refreshes talking to their displays at once, fleet-wide.
constexpr int kMostRefreshesAtOnce = 32;

// Runs RefreshDevice on the displays' pool, at most kMostRefreshesAtOnce at once over every display. One
// record's refreshes take turns, while other displays are refreshed meanwhile; one asked for while another
// of the same record and window waits joins that one (its flags added). The delay is waited out, and a
// refresh waits for its place, without holding a thread. Called on the record's window thread. `finished`,
// when given, runs on the worker after the refresh that served it. The clock outlives the refresh.
void QueueRefreshDevice(DeviceItem* device, unsigned requestFlags, WindowHandle window, int delayMs,
    std::function<void()> finished = {}, const Clock& clock = SystemClock());
