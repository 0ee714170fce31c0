#pragma once

#include <functional>
#include <vector>

class CTerminalInterface;

// One request to a display, or a pause before the next one.
struct DeviceStep {
    std::function<void(CTerminalInterface&)> request; // empty: a pause
    int pauseMs = 0;
};
using DeviceSteps = std::vector<DeviceStep>;

inline DeviceStep RequestStep(std::function<void(CTerminalInterface&)> request)
{
    return {std::move(request), 0};
}

inline DeviceStep PauseStep(int ms)
{
    return {{}, ms};
}

// Runs the steps in order on this thread, sleeping through the pauses. True when every exchange got a
// usable answer.
bool RunDeviceSteps(CTerminalInterface& device, const DeviceSteps& steps);
