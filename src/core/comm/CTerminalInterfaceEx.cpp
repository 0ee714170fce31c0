/*
 * Answers each device operation for a simulated display from the display's record, and hands every
 * other display to the inherited operation unchanged. Each method first asks isSimulated, which
 * needs a bound record with a simulated address; with no record bound it takes the inherited path.
 * Reads copy fields out of the record and writes store into it, so a simulated display keeps its
 * state only in the record it is bound to. The device queue binds a simulated request to the
 * shared record unless it may run on any thread, in which case its writes reach only a copy.
 * Operations with nothing to keep return at once; the upload and the reset only sleep to mimic a
 * display's delay.
 */
#include "CTerminalInterfaceEx.h"

#include "devices/DeviceItem.h"
#include "devices/DeviceNotice.h"
#include "devices/VirtualDevice.h"
#include "schedules/AutomationDate.h"
#include "shell/JsonUtil.h"
#include "shell/TextUtil.h"

#include <chrono>
#include <thread>

namespace {

// Size given to the program SetProgram adds for a name the simulated display does not list.
constexpr int kSimulatedProgramSize = 100;
// Ten steps of 50 ms make a simulated upload take about half a second.
constexpr int kSimulatedUploadSteps = 10;
constexpr auto kSimulatedUploadStep = std::chrono::milliseconds(50);
// How long a simulated reset blocks the calling thread before reporting success.
constexpr auto kSimulatedReset = std::chrono::milliseconds(500);

} // namespace

bool CTerminalInterfaceEx::isSimulated() const
{
    return device() && IsSimulatedAddress(device()->ip);
}

std::string CTerminalInterfaceEx::GetName()
{
    return isSimulated() ? device()->name : CTerminalInterface::GetName();
}

void CTerminalInterfaceEx::SetName(const std::string& name)
{
    if (!isSimulated())
        return CTerminalInterface::SetName(name);
    device()->name = name;
    // The list shows the new name as it would after the next discovery round.
    NotifyMainWindow(*device());
}

std::string CTerminalInterfaceEx::GetRtc()
{
    if (!isSimulated())
        return CTerminalInterface::GetRtc();
    // Carries only the time and the automatic-time flag, with no time-zone field; the time is the
    // bound clock's local time, so a simulated display always shows the computer's time.
    Json::Value value(Json::objectValue);
    value["isautotime"] = 1;
    value["time"] = LocalTimeText(clock());
    return JsonToText(value);
}

void CTerminalInterfaceEx::SetRtc(const std::string& time, int timezoneHours, int autoTimezone, int autoTime)
{
    // A simulated display never touches the network, not even its own loopback address.
    if (!isSimulated())
        CTerminalInterface::SetRtc(time, timezoneHours, autoTimezone, autoTime);
}

bool CTerminalInterfaceEx::GetBrightness(int& percent)
{
    if (!isSimulated())
        return CTerminalInterface::GetBrightness(percent);
    percent = device()->brightness;
    return true;
}

bool CTerminalInterfaceEx::GetColorTemperature(int& kelvin)
{
    if (!isSimulated())
        return CTerminalInterface::GetColorTemperature(kelvin);
    kelvin = device()->colorTemp;
    return true;
}

int CTerminalInterfaceEx::SetBrightness(int percent)
{
    if (!isSimulated())
        return CTerminalInterface::SetBrightness(percent);
    device()->brightness = percent;
    return percent;
}

int CTerminalInterfaceEx::SetColorTemperature(int kelvin)
{
    if (!isSimulated())
        return CTerminalInterface::SetColorTemperature(kelvin);
    device()->colorTemp = kelvin;
    return kelvin;
}

std::vector<DeviceProgram> CTerminalInterfaceEx::GetProgramList()
{
    return isSimulated() ? device()->programs : CTerminalInterface::GetProgramList();
}

void CTerminalInterfaceEx::SetProgram(const std::string& name)
{
    if (!isSimulated())
        return CTerminalInterface::SetProgram(name);
    // Marks exactly the programs with that name as playing and every other one as stopped, so a
    // duplicated name leaves each copy playing. For example, with A playing and B listed, "B"
    // stops A and starts B, while "C" stops both and appends C.
    bool found = false;
    for (DeviceProgram& program : device()->programs) {
        program.isPlaying = program.name == name;
        found = found || program.isPlaying;
    }
    // The added entry is a LAN program whose name and file name are both the given name, of size
    // 100, with no checksum, playing and not reserved.
    if (!found)
        device()->programs.push_back({"lan", name, name, kSimulatedProgramSize, {}, true, false});
}

void CTerminalInterfaceEx::SetTestColorProgram(const std::string& color)
{
    if (!isSimulated())
        CTerminalInterface::SetTestColorProgram(color);
}

void CTerminalInterfaceEx::SetTestRotateColorProgram()
{
    if (!isSimulated())
        CTerminalInterface::SetTestRotateColorProgram();
}

void CTerminalInterfaceEx::DeleteProgram(const std::string& name)
{
    if (!isSimulated())
        CTerminalInterface::DeleteProgram(name);
}

// The || short-circuits: a simulated display reports success without calling the inherited write,
// while a real one returns that write's own result.
bool CTerminalInterfaceEx::SetWifiHotspot(const std::string& ssid, const std::string& password, int channel)
{
    return isSimulated() || CTerminalInterface::SetWifiHotspot(ssid, password, channel);
}

bool CTerminalInterfaceEx::SetWifiClient(const std::string& ssid, const std::string& password)
{
    return isSimulated() || CTerminalInterface::SetWifiClient(ssid, password);
}

bool CTerminalInterfaceEx::SetLanDhcp()
{
    return isSimulated() || CTerminalInterface::SetLanDhcp();
}

bool CTerminalInterfaceEx::SetLanStatic(const std::string& ip, const std::string& mask, const std::string& gateway)
{
    return isSimulated() || CTerminalInterface::SetLanStatic(ip, mask, gateway);
}

bool CTerminalInterfaceEx::SetHdmiInput()
{
    return isSimulated() || CTerminalInterface::SetHdmiInput();
}

bool CTerminalInterfaceEx::SetDviInput()
{
    return isSimulated() || CTerminalInterface::SetDviInput();
}

QString CTerminalInterfaceEx::ActivateUsbSource()
{
    return isSimulated() ? QStringLiteral("USB") : CTerminalInterface::ActivateUsbSource();
}

int CTerminalInterfaceEx::GetInputMode()
{
    // 0 is the mode without HDMI priority.
    return isSimulated() ? 0 : CTerminalInterface::GetInputMode();
}

std::vector<NetworkInterface> CTerminalInterfaceEx::GetNetworkInterfaces()
{
    return isSimulated() ? device()->interfaces : CTerminalInterface::GetNetworkInterfaces();
}

void CTerminalInterfaceEx::GetOffset(int& x, int& y)
{
    if (!isSimulated())
        return CTerminalInterface::GetOffset(x, y);
    // Taken straight from the record, with no clamping to the canvas bounds.
    x = device()->offsetX;
    y = device()->offsetY;
}

void CTerminalInterfaceEx::SetOffset(int x, int y)
{
    if (!isSimulated())
        return CTerminalInterface::SetOffset(x, y);
    device()->offsetX = x;
    device()->offsetY = y;
}

int CTerminalInterfaceEx::UploadAssets(
    const QString& programName, UploadProgressCallback callback, UploadProgress* progress)
{
    if (!isSimulated())
        return CTerminalInterface::UploadAssets(programName, callback, progress);
    // Without a callback or a context nothing is reported and it returns at once, without any
    // delay.
    if (!callback || !progress)
        return 0;
    // Reports the program as a single file of ten units, so each step advances one unit out of
    // ten.
    progress->fileCount = 1;
    progress->fileIndex = 0;
    progress->fileName = ToUtf8(programName);
    progress->bytesBefore = 0;
    progress->fileBytes = kSimulatedUploadSteps;
    progress->bytesTotal = kSimulatedUploadSteps;
    // Each step sleeps 50 ms on the calling thread, then reports step units done out of ten: 1, 2,
    // up to 10, about 500 ms in all.
    for (int step = 1; step <= kSimulatedUploadSteps; ++step) {
        std::this_thread::sleep_for(kSimulatedUploadStep);
        callback(progress, kSimulatedUploadSteps, static_cast<std::uint64_t>(step));
    }
    // 0: no asset was left unsent.
    return 0;
}

int CTerminalInterfaceEx::UploadProgramFile(const std::string& name, const std::string& text)
{
    return isSimulated() ? 0 : CTerminalInterface::UploadProgramFile(name, text);
}

void CTerminalInterfaceEx::UploadCustomWallpaper()
{
    if (!isSimulated())
        CTerminalInterface::UploadCustomWallpaper();
}

ResetSteps CTerminalInterfaceEx::Reset(bool keepNetwork, bool useCustomWallpaper)
{
    if (!isSimulated())
        return CTerminalInterface::Reset(keepNetwork, useCustomWallpaper);
    // After the delay it reports the clock, the schedule and the reset as acknowledged; the
    // record's schedule and settings stay as they are.
    std::this_thread::sleep_for(kSimulatedReset);
    return {true, true, true};
}

void CTerminalInterfaceEx::Reboot()
{
    if (!isSimulated())
        CTerminalInterface::Reboot();
}

bool CTerminalInterfaceEx::SetSchedule(std::vector<ScheduleItem> items)
{
    if (!isSimulated())
        return CTerminalInterface::SetSchedule(std::move(items));
    // Takes over the items; GetSchedule hands back a copy of them.
    device()->schedules = std::move(items);
    return true;
}

std::vector<ScheduleItem> CTerminalInterfaceEx::GetSchedule()
{
    return isSimulated() ? device()->schedules : CTerminalInterface::GetSchedule();
}
