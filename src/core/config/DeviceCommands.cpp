/*
 * Writes the input, waits kInputSettleMs, then selects the USB source, returning only the first
 * request's acknowledgement.
 */
#include "DeviceCommands.h"

#include <algorithm>
#include <chrono>
#include <thread>

bool SelectUsbSource(CTerminalInterface& terminal)
{
    const bool acknowledged = terminal.SetDviInput();
    std::this_thread::sleep_for(std::chrono::milliseconds(kInputSettleMs));
    terminal.ActivateUsbSource();
    return acknowledged;
}
