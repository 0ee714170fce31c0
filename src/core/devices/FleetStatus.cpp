/*
 * Builds fleet rows and keeps them current. ReadLightStatus asks a bound display for its light
 * status and watches the device's count of unanswered exchanges, so it stops after the first
 * silent request. ApplyLightStatus or ApplyRefreshedStatus then copy a result into a FleetRow, and
 * ReadFleetRow chains identification, name lookup and that read for one address. FleetRoster
 * merges discovery notices, stored displays, remembered addresses and labels into one vector
 * looked up by serial number; the remaining functions filter rows and put states, inputs and clock
 * offsets into words.
 */
#include "FleetStatus.h"

#include "DeviceItem.h"
#include "StoredDisplay.h"
#include "comm/CTerminalInterface.h"
#include "comm/CTerminalInterfaceEx.h"
#include "config/DeviceSettings.h"
#include "config/DisplayClock.h"
#include "shell/Clock.h"
#include "shell/Log.h"
#include "shell/TextUtil.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Any other input mode is judged by the program list.
constexpr int kHdmiPriorityMode = 2;

FleetInput InputOf(int mode, const std::vector<DeviceProgram>& programs)
{
    if (mode == kHdmiPriorityMode)
        return FleetInput::Hdmi;
    return ChooseProgramEntries(programs).usbPlaying ? FleetInput::UsbDrive : FleetInput::Internal;
}

std::string PlayingOf(const std::vector<DeviceProgram>& programs)
{
    const auto playing
        = std::find_if(programs.begin(), programs.end(), [](const DeviceProgram& program) { return program.isPlaying; });
    return playing == programs.end() ? std::string() : playing->name;
}

} // namespace

LightStatus ReadLightStatus(CTerminalInterface& device, const Clock& clock)
{
    LightStatus status;
    // GetInputMode, GetProgramList and GetRtc return no success flag, so silence shows only as a
    // change in this count; answered() holds while no request since has gone unanswered.
    const int unanswered = device.unansweredExchanges();
    const auto answered = [&] { return device.unansweredExchanges() == unanswered; };
    // A display that does not answer costs one time-out, not one per request.
    int percent = 0;
    int kelvin = 0;
    // Short-circuiting stops at the first failed or silent request; the failed read still gets its
    // time.
    if (!device.GetBrightness(percent) || !answered() || !device.GetColorTemperature(kelvin) || !answered()) {
        status.readAt = clock.now();
        return status;
    }
    const int mode = device.GetInputMode();
    // Each later request is skipped once one has gone silent; the check below then catches a
    // silent input mode, program list or clock.
    const std::vector<DeviceProgram> programs = answered() ? device.GetProgramList() : std::vector<DeviceProgram>();
    const std::string rtc = answered() ? device.GetRtc() : std::string();
    status.readAt = clock.now();
    if (!answered())
        return status;
    status.answered = true;
    status.brightness = percent;
    status.colorTemperature = kelvin;
    status.input = InputOf(mode, programs);
    status.playing = PlayingOf(programs);
    // An unreadable clock leaves the offset unset while the read still counts as answered.
    // Example: the read ended at 10:00:00 and the display says 10:00:05, so the offset is +5.
    const QDateTime displayTime = DisplayClockTime(ReadDisplayClock(rtc).time);
    if (displayTime.isValid())
        status.clockOffsetSeconds = status.readAt.secsTo(displayTime);
    return status;
}

void ApplyLightStatus(FleetRow& row, const LightStatus& status)
{
    // lastSeen, the values and readAt stay as the last full read left them.
    if (!status.answered) {
        row.state = FleetState::NotAnswering;
        return;
    }
    row.state = FleetState::Online;
    row.lastSeen = status.readAt;
    row.brightness = status.brightness;
    row.colorTemperature = status.colorTemperature;
    row.input = status.input;
    row.playing = status.playing;
    row.clockOffsetSeconds = status.clockOffsetSeconds;
    row.readAt = status.readAt;
}

// Taken only when the refresh has a time and the row has no read of its own (readAt invalid), so a
// row's own read is never overwritten; colorTemperature is left as it is.
bool ApplyRefreshedStatus(FleetRow& row, const DeviceItem& record)
{
    // A lost display is not online, whatever it told before.
    if (!record.statusReadAt.isValid() || row.readAt.isValid() || row.state == FleetState::Lost)
        return false;
    row.state = FleetState::Online;
    // lastSeen only moves forward.
    if (!row.lastSeen.isValid() || row.lastSeen < record.statusReadAt)
        row.lastSeen = record.statusReadAt;
    row.brightness = record.brightness;
    row.input = InputOf(record.inputMode, record.programs);
    row.playing = PlayingOf(record.programs);
    row.clockOffsetSeconds = record.clockOffsetSeconds;
    row.readAt = record.statusReadAt;
    return true;
}

void ReadFleetRow(FleetRow& row, const AddressFetcher& fetch, const Clock& clock)
{
    if (row.address.empty()) {
        row.state = FleetState::NotAnswering;
        return;
    }
    DeviceInfo answered;
    // A row without a serial number takes whatever display answers; a row with one must get that
    // same serial back.
    if (IdentifyDisplay(fetch, row.address, kConfirmTimeoutMs, answered) != ProbeResult::Display
        || (!row.sn.empty() && answered.sn != row.sn)) {
        // Logged only when another display named itself, not when nothing answered.
        if (!answered.sn.empty() && answered.sn != row.sn)
            LogErr("Another display (", answered.sn, ") answers at ", row.address, " for ", row.sn);
        row.state = FleetState::NotAnswering;
        return;
    }
    row.sn = answered.sn;
    if (row.model.empty())
        row.model = answered.model;
    if (row.name.empty())
        row.name = ReadDisplayName(fetch, row.address, kConfirmTimeoutMs);
    DeviceItem record;
    // Assigns only the DeviceInfo part of record. record is declared before terminal, so it
    // outlives the interface bound to it.
    static_cast<DeviceInfo&>(record) = answered;
    CTerminalInterfaceEx terminal(&record, clock);
    ApplyLightStatus(row, ReadLightStatus(terminal, clock));
}

// Linear search; the pointer is invalidated by the next emplace_back into m_rows.
FleetRow* FleetRoster::find(const std::string& sn)
{
    const auto row = std::find_if(m_rows.begin(), m_rows.end(), [&](const FleetRow& r) { return r.sn == sn; });
    return row == m_rows.end() ? nullptr : &*row;
}

void FleetRoster::notice(const DeviceInfo& record, const QDateTime& at)
{
    if (record.sn.empty())
        return;
    FleetRow* row = find(record.sn);
    if (!row) {
        // A remembered address that discovery has now named.
        const auto unnamed = std::find_if(m_rows.begin(), m_rows.end(),
            [&](const FleetRow& r) { return r.sn.empty() && r.address == record.ip; });
        row = unnamed != m_rows.end() ? &*unnamed : &m_rows.emplace_back();
        row->sn = record.sn;
    }
    if (!record.name.empty())
        row->name = record.name;
    if (!record.model.empty())
        row->model = record.model;
    if (!record.ip.empty())
        row->address = record.ip;
    if (record.action == ActionLost) {
        // lostSince is set only on the change to Lost, so repeated lost notices keep the first
        // time.
        if (row->state != FleetState::Lost)
            row->lostSince = at;
        row->state = FleetState::Lost;
        return;
    }
    row->lastSeen = at;
    // Only a Lost row changes state here; an Online row stays Online until its next read.
    if (row->state == FleetState::Lost)
        row->state = FleetState::NotAnswering; // until its status is read again
}

void FleetRoster::addStored(const DeviceInfo& display)
{
    // A row that discovery already made keeps its values; a display without a serial is skipped.
    if (display.sn.empty() || find(display.sn))
        return;
    FleetRow& row = m_rows.emplace_back();
    row.sn = display.sn;
    row.name = display.name;
    row.model = display.model;
    row.address = display.ip;
}

void FleetRoster::addAddress(const std::string& address)
{
    // Exact text comparison against every row, including rows that have a serial.
    if (std::any_of(m_rows.begin(), m_rows.end(), [&](const FleetRow& row) { return row.address == address; }))
        return;
    m_rows.emplace_back().address = address;
}

void FleetRoster::setLabels(const std::map<std::string, DisplayLabels>& labels)
{
    for (FleetRow& row : m_rows) {
        const auto found = labels.find(row.sn);
        // A row whose serial has no labels gets empty ones, which clears labels removed since the
        // last call.
        row.labels = found == labels.end() ? DisplayLabels() : found->second;
    }
    for (const auto& [sn, held] : labels) {
        // A labelled serial with no row becomes a row without an address, so its labels still
        // show.
        if (!find(sn)) {
            FleetRow& row = m_rows.emplace_back();
            row.sn = sn;
            row.labels = held;
        }
    }
}

bool FleetRowMatches(const FleetRow& row, const QString& text)
{
    const QString wanted = text.trimmed();
    const auto has = [&](const QString& field) { return field.contains(wanted, Qt::CaseInsensitive); };
    return has(ToWide(row.name)) || has(ToWide(row.sn)) || has(ToWide(row.address)) || has(row.labels.location)
        || std::any_of(row.labels.tags.begin(), row.labels.tags.end(), has);
}

std::vector<FleetRow> RowsWithTag(const std::vector<FleetRow>& rows, const QString& tag)
{
    std::vector<FleetRow> tagged;
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(tagged),
        [&](const FleetRow& row) { return row.labels.hasTag(tag); });
    return tagged;
}

QString FleetStateKey(FleetState state)
{
    switch (state) {
    case FleetState::Online:
        return QStringLiteral("online");
    case FleetState::Busy:
        return QStringLiteral("busy");
    case FleetState::NotAnswering:
        return QStringLiteral("not answering");
    case FleetState::Lost:
        return QStringLiteral("lost");
    }
    return {};
}

QString FleetStateText(const FleetRow& row, const QDateTime& now)
{
    switch (row.state) {
    case FleetState::Online:
        return QStringLiteral("Online");
    case FleetState::Busy:
        return QStringLiteral("Busy");
    case FleetState::NotAnswering:
        return QStringLiteral("Not answering");
    case FleetState::Lost:
        if (!row.lostSince.isValid())
            return QStringLiteral("Lost");
        return QStringLiteral("Lost since ")
            + row.lostSince.toString(row.lostSince.date() == now.date() ? QStringLiteral("HH:mm")
                                                                          : QStringLiteral("yyyy-MM-dd HH:mm"));
    }
    return {};
}

QString FleetInputKey(FleetInput input)
{
    switch (input) {
    case FleetInput::Internal:
        return QStringLiteral("internal");
    case FleetInput::UsbDrive:
        return QStringLiteral("usb");
    case FleetInput::Hdmi:
        return QStringLiteral("hdmi");
    }
    return {};
}

QString FleetInputText(FleetInput input)
{
    switch (input) {
    case FleetInput::Internal:
        return QStringLiteral("Internal media");
    case FleetInput::UsbDrive:
        return QStringLiteral("USB drive");
    case FleetInput::Hdmi:
        return QStringLiteral("HDMI");
    }
    return {};
}

QString ClockOffsetText(const std::optional<long long>& seconds)
{
    if (!seconds)
        return QStringLiteral("unknown");
    if (*seconds == 0)
        return QStringLiteral("0 s");
    // Example: -250 s gives counts {0, 0, 4, 10}, first lands on minutes and the text is "-4 min
    // 10 s"; 90061 s gives {1, 1, 1, 1} and "+1 d 1 h". The loop ends because a nonzero size has
    // some nonzero count.
    const long long size = std::llabs(*seconds);
    const QString sign = *seconds > 0 ? QStringLiteral("+") : QStringLiteral("-");
    // The two largest units tell enough: a clock a day off does not need its seconds.
    const long long counts[] = {size / 86400, size % 86400 / 3600, size % 3600 / 60, size % 60};
    const char* names[] = {"d", "h", "min", "s"};
    std::size_t first = 0;
    while (counts[first] == 0)
        ++first;
    QString text = sign + QString::number(counts[first]) + u' ' + QLatin1String(names[first]);
    // first < 3 keeps the next unit inside the array. A zero next unit is left out, so 3600 gives
    // "+1 h".
    if (first < 3 && counts[first + 1] > 0)
        text += u' ' + QString::number(counts[first + 1]) + u' ' + QLatin1String(names[first + 1]);
    return text;
}
