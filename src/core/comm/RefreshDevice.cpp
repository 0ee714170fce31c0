#include "RefreshDevice.h"

#include "CTerminalInterface.h"
#include "config/DisplayClock.h"
#include "devices/DeviceItem.h"
#include "devices/VirtualDevice.h"
#include "schedules/AutomationDate.h"
#include "shell/Log.h"
#include "shell/TaskPool.h"

#include <chrono>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Spaces requests to a display once a refresh has found a change, so an embedded display is not flooded.
constexpr auto kPace = std::chrono::milliseconds(100);
// A refresh reading these, all answered, has read the display's status (DeviceItem::statusReadAt).
constexpr unsigned kStatusReads = ChangeProgramCount | ChangeBrightness | ChangeInputMode;

// One display's refreshes take turns; other displays never wait for them. A refresh asked for while its
// display's turn is taken waits here rather than on a thread, so a display that answers slowly holds at
// most one thread, and only as long as its exchanges' deadlines allow. A waiting refresh for the same
// record and window takes in a newer one (flags joined), so a display that is asked again and again while
// stuck keeps one refresh waiting, not a growing line.
//
// Fleet-wide, at most kMostRefreshesAtOnce talk to their displays at once, on the displays' pool; the
// others wait in line, in the order their turn came, holding no thread. A refresh's delay is waited out
// before it joins that line, also holding no thread.
class RefreshTurns final {
public:
    struct Request {
        DeviceItem* device = nullptr;
        unsigned flags = 0;
        WindowHandle window;
        int delayMs = 0;
        std::vector<std::function<void()>> finished;
        const Clock* clock = nullptr;
    };

    void submit(Request request)
    {
        std::lock_guard lock(m_mutex);
        const auto [turn, idle] = m_waiting.try_emplace(request.device);
        if (idle)
            return begin(std::move(request));
        for (Request& waiting : turn->second) {
            if (waiting.window != request.window)
                continue;
            waiting.flags |= request.flags;
            for (std::function<void()>& finished : request.finished)
                waiting.finished.push_back(std::move(finished));
            return;
        }
        turn->second.push_back(std::move(request));
    }

private:
    // The display's turn has come. With the lock held.
    void begin(Request request)
    {
        if (request.delayMs <= 0)
            return line(std::move(request));
        const auto delay = std::chrono::milliseconds(request.delayMs);
        request.delayMs = 0;
        DisplayTaskPool().submitAfter(delay, [this, request = std::move(request)]() mutable {
            std::lock_guard lock(m_mutex);
            line(std::move(request));
        });
    }

    // With the lock held.
    void line(Request request)
    {
        if (m_running < kMostRefreshesAtOnce) {
            ++m_running;
            return start(std::move(request));
        }
        m_line.push_back(std::move(request));
    }

    void start(Request request)
    {
        DisplayTaskPool().submit([this, request = std::move(request)] {
            RefreshDevice(request.device, request.flags, request.window, 0, *request.clock);
            for (const std::function<void()>& finished : request.finished) {
                if (finished)
                    finished();
            }
            ended(request.device);
        });
    }

    // The next refresh of that display goes to the back of the line, behind other displays'.
    void ended(DeviceItem* device)
    {
        std::lock_guard lock(m_mutex);
        --m_running;
        if (!m_line.empty()) {
            ++m_running;
            start(std::move(m_line.front()));
            m_line.pop_front();
        }
        const auto turn = m_waiting.find(device);
        if (turn->second.empty()) {
            m_waiting.erase(turn);
            return;
        }
        Request request = std::move(turn->second.front());
        turn->second.pop_front();
        begin(std::move(request));
    }

    std::mutex m_mutex;
    // A record with an entry has a refresh under way (or waiting out its delay, or in line); the entry holds
    // the ones waiting for it.
    std::map<DeviceItem*, std::deque<Request>> m_waiting;
    std::deque<Request> m_line; // turns come, waiting for one of the fleet-wide places
    int m_running = 0;
};

// Never destroyed, like the pool whose workers run its refreshes.
RefreshTurns& Turns()
{
    static auto* turns = new RefreshTurns;
    return *turns;
}

bool CopyRecord(const WindowHandle& owner, const DeviceItem* device, DeviceItem& copy)
{
    return RunOnWindowThread(owner, [&] { copy = *device; });
}

std::string Hex(unsigned value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

void SendUpdated(const WindowHandle& window, unsigned changes, const std::string& sn)
{
    SendWindowMessage(window, WM_DEVICE_UPDATED, changes, reinterpret_cast<std::intptr_t>(sn.c_str()));
}

// What a simulated display looks like once it is listed: a program playing and one wired interface up.
void FillSimulatedState(DeviceItem& device)
{
    device.brightness = 50;
    device.colorTemp = 6500;
    if (device.programs.empty())
        device.programs.push_back({"lan", "Wallpaper", "Wallpaper", 100, {}, true, false});
    NetworkInterface wired;
    wired.mode = 2;
    wired.enabled = true;
    wired.status = "up";
    wired.ip = device.ip;
    wired.mask = "255.255.255.0";
    device.interfaces.push_back(wired);
}

// No request, no lock, no pause.
void RefreshSimulated(DeviceItem* device, const std::string& sn, unsigned requestFlags, const WindowHandle& window,
    const WindowHandle& owner)
{
    if ((requestFlags & RefreshEverything) == RefreshEverything
        && !RunOnWindowThread(owner, [device] { FillSimulatedState(*device); }))
        return;
    if (window && (requestFlags & ChangeProgramCount) != 0)
        SendUpdated(window, ChangeProgramCount | ChangePlaying, sn);
}

// Talks to the display through a plain interface bound to a private copy; returns the change mask.
unsigned ReadDisplay(const DeviceItem& before, DeviceItem& current, unsigned requestFlags, const Clock& clock)
{
    CTerminalInterface terminal(&current, clock);
    unsigned changes = 0;
    bool brightnessRead = true;
    const auto pace = [&changes] {
        if (changes != 0)
            std::this_thread::sleep_for(kPace);
    };
    if (requestFlags & ChangeOffset) {
        int x = 0;
        int y = 0;
        terminal.GetOffset(x, y);
        if (x != before.offsetX || y != before.offsetY) {
            current.offsetX = x;
            current.offsetY = y;
            changes |= ChangeOffset;
        }
    }
    if (requestFlags & ChangeProgramCount) {
        pace();
        current.programs = terminal.GetProgramList();
        if (current.programs.size() != before.programs.size())
            changes |= ChangeProgramCount;
        for (const DeviceProgram& program : current.programs) {
            if (program.isPlaying && program.name != before.program)
                changes |= ChangePlaying;
        }
    }
    if (requestFlags & ChangeBrightness) {
        pace();
        int percent = before.brightness;
        brightnessRead = terminal.GetBrightness(percent);
        if (brightnessRead) {
            current.brightness = percent;
            if (percent != before.brightness)
                changes |= ChangeBrightness;
        }
    }
    if (requestFlags & ChangeInputMode) {
        pace();
        current.inputMode = terminal.GetInputMode();
        if (current.inputMode != before.inputMode)
            changes |= ChangeInputMode;
    }
    const DisplayClock displayClock = ReadDisplayClock(terminal.GetRtc());
    if ((requestFlags & kStatusReads) == kStatusReads && brightnessRead && terminal.unansweredExchanges() == 0) {
        current.statusReadAt = clock.now();
        // The offset of a clock set right below would be stale at once: unknown until the display's next read.
        const QDateTime displayTime = DisplayClockTime(displayClock.time);
        current.clockOffsetSeconds = displayTime.isValid() && !displayClock.automatic
            ? std::optional<long long>(current.statusReadAt.secsTo(displayTime))
            : std::nullopt;
    }
    // A display that follows the PC's clock is kept in step every time it is refreshed.
    if (displayClock.automatic)
        terminal.SetRtc(LocalTimeText(clock), 0, 0, 1);
    return changes;
}

// Only what this refresh read goes back into the record.
void ApplyReadings(DeviceItem& device, const DeviceItem& current, unsigned requestFlags, unsigned changes)
{
    if (changes & ChangeOffset) {
        device.offsetX = current.offsetX;
        device.offsetY = current.offsetY;
    }
    if (requestFlags & ChangeProgramCount)
        device.programs = current.programs;
    if (requestFlags & ChangeBrightness)
        device.brightness = current.brightness;
    if (requestFlags & ChangeInputMode)
        device.inputMode = current.inputMode;
    if (current.statusReadAt != device.statusReadAt && current.statusReadAt.isValid()) {
        device.statusReadAt = current.statusReadAt;
        device.clockOffsetSeconds = current.clockOffsetSeconds;
    }
}

} // namespace

void RefreshDevice(DeviceItem* device, unsigned requestFlags, WindowHandle window, int delayMs, const Clock& clock)
{
    const WindowHandle owner = window ? window : MainWindowTarget();
    DeviceItem before;
    if (!device || !CopyRecord(owner, device, before)) {
        LogDebug("refresh skipped: the display's window is gone");
        return;
    }
    LogDebug("waiting to refresh device ", before.sn, " : ", before.ip);
    if (IsSimulatedAddress(before.ip))
        return RefreshSimulated(device, before.sn, requestFlags, window, owner);
    if (delayMs > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    // Taken again after the pause: the window may have changed the record meanwhile.
    if (!CopyRecord(owner, device, before)) {
        LogDebug("refresh skipped: the display's window is gone");
        return;
    }
    LogDebug("started refreshing device ", before.sn, " : ", before.ip);
    DeviceItem current = before;
    const unsigned changes = ReadDisplay(before, current, requestFlags, clock);
    const bool applied = RunOnWindowThread(owner, [&] { ApplyReadings(*device, current, requestFlags, changes); });
    if (applied && window && changes != 0)
        SendUpdated(window, changes, current.sn);
    LogDebug("finished refreshing device ", current.sn, " : ", current.ip, " changes flags (bitmask) 0x", Hex(changes));
}

void QueueRefreshDevice(DeviceItem* device, unsigned requestFlags, WindowHandle window, int delayMs,
    std::function<void()> finished, const Clock& clock)
{
    // A simulated display is read from its record, with no pause; the record is the caller's, on this thread.
    if (device && IsSimulatedAddress(device->ip))
        delayMs = 0;
    RefreshTurns::Request request{device, requestFlags, std::move(window), delayMs, {}, &clock};
    request.finished.push_back(std::move(finished));
    Turns().submit(std::move(request));
}
