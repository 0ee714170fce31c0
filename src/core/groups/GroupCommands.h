#pragma once

#include "GroupItem.h"
#include "comm/DeviceProgram.h"
#include "comm/DeviceSteps.h"

#include <QDateTime>
#include <QSize>
#include <QString>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class CTerminalInterface;

// What groups and cascades do to their displays, shared by the group panel, the cascade wizard and the
// command line. The panel and the wizard queue the steps on each display's queue; the command line runs
// them in turn on its own thread.

// A selection refused: the message box's caption and text.
struct SelectionRefusal {
    QString caption;
    QString text;
};

// At least two displays make a group.
std::optional<SelectionRefusal> CheckGroupSelection(const std::vector<DeviceItem>& displays);
// Two to six displays of one model, each canvas at least N × width by height. The displays are listed in
// serial number order in the texts, whatever order they come in.
std::optional<SelectionRefusal> CheckCascadeSelection(const std::vector<DeviceItem>& displays);

QString DefaultGroupName(); // "New Group"
QString GroupCreatedText(); // "Group created successfully!"
QString LeaderOfflineText(); // "The leading Lumaslab is offline." (caption "Warning")
QString DismissQuestion(bool cascade); // "Are you sure you want to dismiss the cascade?" / "… ungroup?"
QString OperationCompleteText(); // "Operation completed successfully!"

// A new group of these displays in this order, or a cascade of them left to right named "Cascade N" (N the
// number of stored records plus one). The sn is the creation time ("G…"/"C…"); when a stored record has it
// already (two made within one second) "_2", "_3"… is added, so that no stored record is replaced.
GroupItem NewGroup(const std::string& name, std::vector<DeviceItem> members,
    const std::map<std::string, GroupItem>& stored, const QDateTime& now);
GroupItem NewCascade(
    std::vector<DeviceItem> membersLeftToRight, const std::map<std::string, GroupItem>& stored, const QDateTime& now);

bool IsCascade(const DeviceInfo& record);
// How many members a program-related command addresses: every member of a group, the leader of a cascade.
int AddressedMemberCount(const GroupItem& group);

// The programs to offer for a group, from the program lists of its addressed members that are online.
struct GroupProgramChoice {
    std::vector<std::string> names; // held (not reserved, not on a USB drive) by every addressed member, sorted
    std::string playing; // among them, the one every addressed member plays; empty when none
    bool usbDriveOnEvery = false; // "usb" entries at least as many as addressed members
};
GroupProgramChoice CommonPrograms(const std::vector<std::vector<DeviceProgram>>& onlineLists, int addressed);

// The group panel's and the command line's settings. Brightness is the percent everywhere.
DeviceSteps BrightnessSteps(int percent);
DeviceSteps ColorTemperatureSteps(int kelvin);
DeviceSteps PlaySteps(const std::string& program);
DeviceSteps HdmiPrioritySteps(bool on);
// What dismissing a cascade sends each member: the whole picture again.
DeviceSteps OffsetResetSteps();

// The cascade wizard.
inline constexpr int kCascadePauseMs = 200;
inline constexpr int kCascadeDefaultShift = 8;
inline constexpr int kCascadeMaxShift = 32;
inline constexpr int kCascadeMaxDisplays = 6;
inline constexpr int kCascadeBrightness = 50;
inline constexpr int kCascadeColorTemperature = 6500;
inline constexpr char kCascadeProgramName[] = "$SYS$";

std::string CascadeIdentificationProgram(const std::string& name, const std::string& sn); // escaped, cut to fit
std::string CascadeNumbersProgram();
std::string CascadeBorderProgram();

// The canvas of a new program for a cascade: its displays' panels side by side, the leader's panel size
// times the display count. The shift's pixels are those the gaps hide, so a picture this wide leaves the
// last display's right edge (displays - 1) × shift pixels short; a canvas of that odd width could not be
// chosen or previewed panel by panel in the editor.
QSize CascadeCanvas(const DeviceItem& leader, std::size_t displays);

// The content offset of the display at this rank (0 the leader): rank × (shift + width).
int CascadeOffsetX(int rank, int shift, int width);
// The shift after one step of the arrows: up raises, down lowers, kept within 0..32.
int StepCascadeShift(int shift, bool up);
// Indexes of the tiles from left to right by their left edges; tiles at one edge go by serial number.
std::vector<std::size_t> OrderByLeftEdge(const std::vector<int>& leftEdges, const std::vector<std::string>& sns);

// Step 1 → 2, each display: DVI input, offset 0,0, its identification picture, brightness 50, 200 ms apart.
DeviceSteps CascadePrepareSteps(const DeviceItem& display);
// Step 2 → 3, the display at this rank: its offset, the numbers (leader) or HDMI input (the others),
// brightness 50 and colour temperature 6500.
DeviceSteps CascadeArrangeSteps(const DeviceItem& display, int rank, int shift);
// Step 3 → 4, the leader: the border picture.
DeviceSteps CascadeBorderSteps();
// A new shift, the display at this rank: its offset and the pause.
DeviceSteps CascadeShiftSteps(const DeviceItem& display, int rank, int shift);
// What the wizard changes on a display, as it was before the wizard's first write to it, so that
// cancelling can put it back. A value that could not be read stays empty and is not written back.
struct CascadeRestorePoint {
    std::optional<std::pair<int, int>> offset;
    std::optional<bool> hdmiPriority;
    std::optional<int> brightness;
    std::optional<int> colorTemperature;
    // The program it played from its own storage: empty when none (or only a test picture); unset when the
    // program list could not be read.
    std::optional<std::string> playing;
    bool usbPlaying = false; // it played a USB drive's program instead

    bool complete() const { return offset && hdmiPriority && brightness && colorTemperature && playing; }
};
// The program a display plays from its own storage, by its program list: empty when none, or a test picture.
std::string PlayedProgram(const std::vector<DeviceProgram>& programs);
// Reads the point, one request after another.
CascadeRestorePoint ReadCascadeRestorePoint(CTerminalInterface& device);
// Cancelling, each display: back to the point as far as it was read, with the pauses an input switch needs:
// offset, input, the program it played, brightness and colour temperature; the wizard's test picture deleted.
DeviceSteps CascadeRestoreSteps(const CascadeRestorePoint& before);
// "Finish", each display: the test picture deleted, so that none is left where program management does not
// show it; the leader plays again what it played before the wizard (`played`, when known and not empty).
DeviceSteps CascadeFinishSteps(const std::string& played = {});
