#include "DeviceCommands.h"

#include <algorithm>
#include <chrono>
#include <thread>

bool IsColorTemperatureChoice(int kelvin)
{
    return kelvin >= kMinColorTemperature && kelvin <= kMaxColorTemperature && kelvin % kColorTemperatureStep == 0;
}

int MaxOffsetX(const DeviceInfo& record)
{
    return std::max(record.default_canvas_width - record.width, 0);
}

int MaxOffsetY(const DeviceInfo& record)
{
    return std::max(record.default_canvas_height - record.height, 0);
}

QString OffsetRangeText(int maximum)
{
    return QStringLiteral("Range: [0, %1]").arg(maximum);
}

bool IsTestColor(const std::string& color)
{
    return color == "white" || color == "red" || color == "green" || color == "blue";
}

bool SelectUsbSource(CTerminalInterface& terminal)
{
    const bool acknowledged = terminal.SetDviInput();
    std::this_thread::sleep_for(std::chrono::milliseconds(kInputSettleMs));
    terminal.ActivateUsbSource();
    return acknowledged;
}
