#pragma once

#include <functional>

class CWinLumaslabDlg;

// Runs the application itself in this process, offscreen. Once its event loop is up, that is after its
// window has started discovery, `watch` gets the window. Never returns: the process ends with the code
// `exitCode` holds then, without joining threads that may be blocked on a display, as the application does.
[[noreturn]] void RunWatchedApplication(
    int argc, char** argv, std::function<void(CWinLumaslabDlg&)> watch, const int& exitCode);

// A number from this process's /proc/self/status: "VmRSS" and "VmHWM" in KiB, "Threads"; -1 when unreadable.
long ProcessStatusValue(const char* field);
