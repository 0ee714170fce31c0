#pragma once

#include "DeviceInfo.h"
#include "DisplayLabels.h"
#include "DisplayProbe.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

class CTerminalInterface;
class Clock;
class DeviceItem;

// The fleet at a glance: one row per display the application knows (found by discovery, a member of a
// stored group, at a remembered address, or only labelled), with what the display last told of itself.
// GUI-free: the fleet window and "lumaslab-cli status" both build their rows here. Rows are plain values;
// whoever reads displays into them (a display's request queue, the command line's threads) works on its own
// copy and hands the result back.

enum class FleetState {
    Online, // its last read answered in full
    Busy, // work of the user's is under way on it (the window's queue says so); its values are the last read
    NotAnswering, // its last read, or the question who answers at its address, got no full answer
    Lost, // discovery reported it lost
};

enum class FleetInput { Internal, UsbDrive, Hdmi };

// What one light status read gave: brightness, colour temperature, input, program list and clock, the same
// requests the device panel and Advanced Settings make, in that order. `answered` only when every one of
// them was; values of a read that was not answered in full are never used.
struct LightStatus {
    bool answered = false;
    int brightness = 0;
    int colorTemperature = 0;
    FleetInput input = FleetInput::Internal;
    std::string playing; // the program whose list entry says it plays; empty when none does
    std::optional<long long> clockOffsetSeconds; // the display's clock minus the computer's; none when unreadable
    QDateTime readAt; // the clock's time when the read ended
};

struct FleetRow {
    std::string sn; // empty for a remembered address not yet asked who answers there
    std::string name;
    std::string model;
    std::string address; // empty for a display known only by its labels
    DisplayLabels labels;
    FleetState state = FleetState::NotAnswering;
    QDateTime lastSeen; // the last time it answered (discovery, a read); invalid when never
    QDateTime lostSince; // when discovery reported it lost

    // From the last read that answered in full, at readAt; none before such a read. A later read that does
    // not answer leaves them with their own time and the state says so.
    std::optional<int> brightness;
    std::optional<int> colorTemperature;
    std::optional<FleetInput> input;
    std::optional<std::string> playing;
    std::optional<long long> clockOffsetSeconds;
    QDateTime readAt;
};

// The light status of the display the object is bound to. Blocks for up to one time-out per request.
LightStatus ReadLightStatus(CTerminalInterface& device, const Clock& clock);

// A read that answered in full makes the row online with its values; one that did not makes it not
// answering and keeps its values with their time.
void ApplyLightStatus(FleetRow& row, const LightStatus& status);

// What the main window's refresh of the display read, once one answered in full (DeviceItem::statusReadAt):
// a row that holds no values yet takes them, as read then, and is online. The refresh reads no colour
// temperature, so the row has none until its own read. Returns whether the row took them.
bool ApplyRefreshedStatus(FleetRow& row, const DeviceItem& record);

// The whole read of one row at its address, as the command line does it: who answers there (a row without a
// serial number takes the display that answers; a row whose own display does not answer there is not
// answering and is read no further), its name and model when the row lacks them, then its light status.
void ReadFleetRow(FleetRow& row, const AddressFetcher& fetch, const Clock& clock);

// The rows of every display the application knows, one per serial number (and one per remembered address
// not yet answered), in the order they became known.
class FleetRoster final {
public:
    // A discovery notice: found or refreshed at `at`, or lost since then.
    void notice(const DeviceInfo& record, const QDateTime& at);
    // A display known from a store (a group's member): its serial number and address, unless discovery
    // knows it already.
    void addStored(const DeviceInfo& display);
    // A remembered address, unless a row has it already.
    void addAddress(const std::string& address);
    // Every row gets its labels; a labelled serial number known from nowhere else gets a row without an
    // address.
    void setLabels(const std::map<std::string, DisplayLabels>& labels);

    std::vector<FleetRow>& rows() { return m_rows; }

private:
    FleetRow* find(const std::string& sn);

    std::vector<FleetRow> m_rows;
};

// The fleet view's filter box: whether the text (trimmed, in any case) is part of the row's name, serial
// number, address, location or one of its tags. An empty text matches every row.
bool FleetRowMatches(const FleetRow& row, const QString& text);

// The rows that carry the tag, in any case.
std::vector<FleetRow> RowsWithTag(const std::vector<FleetRow>& rows, const QString& tag);

// "online", "busy", "not answering", "lost": the state as files and the command line give it.
QString FleetStateKey(FleetState state);
// "Online", "Busy", "Not answering", "Lost since 14:05" (a date first when it was not today).
QString FleetStateText(const FleetRow& row, const QDateTime& now);
// "internal", "usb", "hdmi"; and as the window shows it: "Internal media", "USB drive", "HDMI".
QString FleetInputKey(FleetInput input);
QString FleetInputText(FleetInput input);
// The display's clock minus the computer's: "0 s", "+3 s", "-4 min 10 s", "-2 h 4 min", "+3 d 1 h",
// "unknown".
QString ClockOffsetText(const std::optional<long long>& seconds);
