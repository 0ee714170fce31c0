#include "DeviceCommands.h"

#include "programs/ProgramFiles.h"
#include "programs/ProgramRecord.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// The display needs a moment between an input-mode change and the next request.
constexpr auto kSettle = std::chrono::milliseconds(200);

} // namespace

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

QString CheckDisplayName(const std::string& name)
{
    return CTerminalInterface::FitsNameBody(name) ? QString() : QStringLiteral("The name is too long.");
}

bool IsTestColor(const std::string& color)
{
    return color == "white" || color == "red" || color == "green" || color == "blue";
}

bool SelectUsbSource(CTerminalInterface& terminal)
{
    const bool acknowledged = terminal.SetDviInput();
    std::this_thread::sleep_for(kSettle);
    terminal.ActivateUsbSource();
    return acknowledged;
}

void FactoryReset(CTerminalInterface& terminal, bool keepNetwork, bool useCustomWallpaper)
{
    if (useCustomWallpaper)
        terminal.UploadCustomWallpaper();
    terminal.Reset(keepNetwork, useCustomWallpaper);
}

QString FactoryResetDoneMessage()
{
    return QStringLiteral("The device has been reset, it will automatically reboot. If you lose connection to the "
                          "device, re-connect after it restarts.");
}

void ShowIdentity(CTerminalInterface& terminal, const DeviceInfo& record)
{
    const std::string program = BuildTextProgram(FitTextProgramText(record.name + '\n' + record.sn));
    terminal.SetDviInput();
    std::this_thread::sleep_for(kSettle);
    terminal.SetOffset(0, 0);
    std::this_thread::sleep_for(kSettle);
    terminal.UploadProgramFile(kSystemProgramPrefix, program);
}
