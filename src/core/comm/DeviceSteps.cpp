/*
 * Runs a list of display requests and pauses in order on the calling thread. Success means the
 * device's count of unanswered exchanges did not grow while they ran. A step with a request never
 * pauses.
 */
#include "DeviceSteps.h"

#include "CTerminalInterface.h"

#include <chrono>
#include <thread>

bool RunDeviceSteps(CTerminalInterface& device, const DeviceSteps& steps)
{
    const int before = device.unansweredExchanges();
    for (const DeviceStep& step : steps) {
        if (step.request)
            step.request(device);
        else if (step.pauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(step.pauseMs));
    }
    return device.unansweredExchanges() == before;
}
