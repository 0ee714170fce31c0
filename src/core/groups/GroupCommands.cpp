/*
 * Builds the messages, records and device step lists that groups and the cascade wizard send.
 * Selection checks run before a group or cascade is made, and NewGroup and NewCascade give each
 * record a serial checked against the stored keys. Each setting becomes a list of steps, requests
 * and pauses, that run against one CTerminalInterface. The wizard moves each display through
 * prepare, arrange, border and shift steps. A restore point read before its first write lets
 * cancel undo them, while finish only resumes the leader's program and deletes the test picture.
 */
#include "GroupCommands.h"

#include "comm/CTerminalInterface.h"
#include "config/DeviceSettings.h"

#include <algorithm>
#include <numeric>
#include <set>

namespace {

// The program text is moved into the lambda, so each step owns its own copy to upload under the
// shared test picture name.
DeviceStep UploadStep(std::string program)
{
    return RequestStep([program = std::move(program)](
                           CTerminalInterface& device) { device.UploadProgramFile(kCascadeProgramName, program); });
}

// A test picture: one grey text item across the canvas.
std::string TestPicture(const std::string& escapedText, int fontHeight)
{
    // The region is fixed at 1920 by 1080 whatever the canvas is; escapedText is pasted between
    // quotes unchanged, so it must already be escaped for a JSON string.
    return "{\"Programs\":{\"Program\":{\"Pages\":[{\"Regions\":[{\"Rect\":{\"X\":\"0\",\"Y\":\"0\",\"Width\":\"1920\","
           "\"Height\":\"1080\"},\"Items\":[{\"Type\":\"5\",\"BackColor\":\"0xFF808080\",\"Text\":\""
        + escapedText + "\",\"LogFont\":{\"lfHeight\":\"" + std::to_string(fontHeight)
        + "\",\"lfWidth\":\"0\"}}]}]}]}}}";
}

std::string UniqueSn(const std::string& sn, const std::map<std::string, GroupItem>& stored)
{
    // The predicate tells FreeSerial whether a candidate serial is already a key in the store.
    return FreeSerial(sn, [&stored](const std::string& candidate) { return stored.count(candidate) != 0; });
}

std::vector<DeviceItem> BySn(std::vector<DeviceItem> displays)
{
    // The sort is stable, so displays with equal serials keep their selection order; the copy
    // leaves the caller's vector unchanged.
    std::stable_sort(
        displays.begin(), displays.end(), [](const DeviceItem& a, const DeviceItem& b) { return a.sn < b.sn; });
    return displays;
}

} // namespace

std::optional<SelectionRefusal> CheckGroupSelection(const std::vector<DeviceItem>& displays)
{
    // Only the count matters here; models and sizes are not checked for a group.
    if (displays.size() >= 2)
        return std::nullopt;
    return SelectionRefusal{QStringLiteral("Error"),
        QStringLiteral("Please select at least two devices from the device list (hold Ctrl to select multiple "
                       "devices) to make a group.")};
}

std::optional<SelectionRefusal> CheckCascadeSelection(const std::vector<DeviceItem>& selected)
{
    // Sorted first so that the lists in the refusal texts come out in serial order.
    const std::vector<DeviceItem> displays = BySn(selected);
    const int count = static_cast<int>(displays.size());
    if (count < 2) {
        return SelectionRefusal{QStringLiteral("Lumaslab"),
            QStringLiteral("Please select at least 2 devices to cascade (hold Ctrl to select multiple devices)")};
    }
    if (count > kCascadeMaxDisplays) {
        return SelectionRefusal{QStringLiteral("Lumaslab"),
            QStringLiteral("A cascade supports at most 6 pieces. Please select no more than 6 "
                           "devices to cascade.")};
    }
    // The first display with a known model sets the reference model and panel size. If none has a
    // model, the model is empty and the sizes are zero, so the model test passes and the canvas
    // test refuses no canvas of non-negative size.
    const auto reference = std::find_if(
        displays.begin(), displays.end(), [](const DeviceItem& display) { return !display.model.empty(); });
    const std::string model = reference == displays.end() ? std::string() : reference->model;
    const int width = reference == displays.end() ? 0 : reference->width;
    const int height = reference == displays.end() ? 0 : reference->height;

    // A display with an empty model among displays with known ones differs from the reference, so
    // it is refused here too.
    if (std::any_of(displays.begin(), displays.end(), [&](const DeviceItem& d) { return d.model != model; })) {
        QString text = QStringLiteral("To use the cascade wizard, the devices need to be the same model. Your selected "
                                      "devices are different models:\n");
        for (const DeviceItem& display : displays)
            text += QStringLiteral("\n\t") + QString::fromStdString(display.sn) + QStringLiteral(" : ")
                + QString::fromStdString(display.model);
        text += QStringLiteral("\nPlease select the same models or make the cascade by setting the content offset in "
                               "Advanced Settings manually!\n");
        return SelectionRefusal{QStringLiteral("Error"), text};
    }
    // Each canvas must hold all the panels side by side: three displays of 288 by 972 need at
    // least 864 by 972.
    const bool tooSmall = std::any_of(displays.begin(), displays.end(), [&](const DeviceItem& display) {
        return display.canvasWidth < count * width || display.canvasHeight < height;
    });
    if (tooSmall) {
        QString text
            = QStringLiteral("To cascade %1 of %2 x %3 Lumaslabs, all Lumaslabs' canvas resolutions need to be "
                             "at least %4 x %5. ")
                  .arg(count)
                  .arg(width)
                  .arg(height)
                  .arg(count * width)
                  .arg(height);
        text += QStringLiteral("Your selected devices' resolutions are:\n\n");
        for (const DeviceItem& display : displays) {
            text += QStringLiteral("\t") + QString::fromStdString(display.sn)
                + QStringLiteral(" : %1 x %2\n").arg(display.canvasWidth).arg(display.canvasHeight);
        }
        text += QStringLiteral(
            "\nPlease restore the devices to their factory default state, then restart the cascade wizard.");
        return SelectionRefusal{QStringLiteral("Error"), text};
    }
    return std::nullopt;
}

QString DefaultGroupName()
{
    return QStringLiteral("New Group");
}

QString GroupCreatedText()
{
    return QStringLiteral("Group created successfully!");
}

QString LeaderOfflineText()
{
    return QStringLiteral("The leading Lumaslab is offline.");
}

QString DismissQuestion(bool cascade)
{
    return QStringLiteral("Are you sure you want to ")
        + (cascade ? QStringLiteral("dismiss the cascade?") : QStringLiteral("ungroup?"));
}

QString OperationCompleteText()
{
    return QStringLiteral("Operation completed successfully!");
}

GroupItem NewGroup(const std::string& name, std::vector<DeviceItem> members,
    const std::map<std::string, GroupItem>& stored, const QDateTime& now)
{
    GroupItem group = NewGroupItem(RecordGroup, name, now);
    group.sn = UniqueSn(group.sn, stored);
    group.members = std::move(members);
    return group;
}

GroupItem NewCascade(
    std::vector<DeviceItem> membersLeftToRight, const std::map<std::string, GroupItem>& stored, const QDateTime& now)
{
    // N is the stored record count plus one, whatever the records' types: with two stored records
    // the name is Cascade 3.
    GroupItem cascade = NewGroupItem(RecordCascade, "Cascade " + std::to_string(stored.size() + 1), now);
    // The serial from NewGroupItem is passed through UniqueSn and checked against the stored keys.
    cascade.sn = UniqueSn(cascade.sn, stored);
    cascade.members = std::move(membersLeftToRight);
    return cascade;
}

bool IsCascade(const DeviceInfo& record)
{
    return record.type == RecordCascade;
}

int AddressedMemberCount(const GroupItem& group)
{
    // Program commands reach only a cascade's leader, so a cascade counts as one member; an empty
    // cascade counts as zero.
    if (IsCascade(group))
        return group.members.empty() ? 0 : 1;
    return static_cast<int>(group.members.size());
}

GroupProgramChoice CommonPrograms(const std::vector<std::vector<DeviceProgram>>& onlineLists, int addressed)
{
    GroupProgramChoice choice;
    // USB entries are counted across all lists, not per member, so one member with two USB entries
    // counts twice.
    int usb = 0;
    std::map<std::string, int> held;
    std::map<std::string, int> playing;
    for (const std::vector<DeviceProgram>& list : onlineLists) {
        for (const DeviceProgram& program : list) {
            if (program.storageType == "usb") {
                ++usb;
            } else if (!program.isReserved) {
                ++held[program.name];
                if (program.isPlaying)
                    ++playing[program.name];
            }
        }
    }
    // This is computed before the zero check, so with no addressed members it is true even when no
    // list has a USB entry.
    choice.usbDriveOnEvery = usb >= addressed;
    if (addressed <= 0)
        return choice;
    // std::map iterates in key order, so the names come out sorted. A name qualifies only when its
    // count equals the addressed count exactly, for example held by 3 of 3 members.
    for (const auto& [name, count] : held) {
        if (count != addressed)
            continue;
        choice.names.push_back(name);
        // When several names are played by every member, the last one in sorted order is kept.
        if (playing[name] == addressed)
            choice.playing = name;
    }
    return choice;
}

DeviceSteps BrightnessSteps(int percent)
{
    return {RequestStep([percent](CTerminalInterface& device) { device.SetBrightness(percent); })};
}

DeviceSteps ColorTemperatureSteps(int kelvin)
{
    return {RequestStep([kelvin](CTerminalInterface& device) { device.SetColorTemperature(kelvin); })};
}

DeviceSteps PlaySteps(const std::string& program)
{
    return {RequestStep([program](CTerminalInterface& device) { device.SetProgram(program); })};
}

DeviceSteps HdmiPrioritySteps(bool on)
{
    return {RequestStep([on](CTerminalInterface& device) {
        if (on)
            device.SetHdmiInput();
        else
            device.SetDviInput();
    })};
}

DeviceSteps OffsetResetSteps()
{
    return {RequestStep([](CTerminalInterface& device) { device.SetOffset(0, 0); })};
}

std::string CascadeIdentificationProgram(const std::string& name, const std::string& sn)
{
    return IdentityProgram(name, sn);
}

std::string CascadeNumbersProgram()
{
    return TestPicture("   1       2       3       4       5       6", 128);
}

std::string CascadeBorderProgram()
{
    // Each backslash pair becomes a \n escape inside the JSON text, which is a line break in the
    // item, not a literal backslash.
    return TestPicture("1234567890123456789012\\n\\nabcdefghijklmnopqrstuvwx", 152);
}

QSize CascadeCanvas(const DeviceItem& leader, std::size_t displays)
{
    // The width is the leader's panel width times the display count: three panels of 288 by 972
    // give 864 by 972.
    return {leader.width * static_cast<int>(displays), leader.height};
}

int CascadeOffsetX(int rank, int shift, int width)
{
    // With width 288 and shift 8, rank 2 starts at 2 × 296 = 592.
    return rank * (shift + width);
}

int StepCascadeShift(int shift, bool up)
{
    // A step down from 0 stays at 0, and a step up from 32 stays at 32.
    return std::clamp(shift + (up ? 1 : -1), 0, kCascadeMaxShift);
}

std::vector<std::size_t> OrderByLeftEdge(const std::vector<int>& leftEdges, const std::vector<std::string>& sns)
{
    std::vector<std::size_t> order(leftEdges.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Tiles with the same left edge fall back to their serials. An index beyond sns never compares
    // as less, so such tiles keep their original order through the stable sort.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (leftEdges[a] != leftEdges[b])
            return leftEdges[a] < leftEdges[b];
        return a < sns.size() && b < sns.size() && sns[a] < sns[b];
    });
    return order;
}

DeviceSteps CascadePrepareSteps(const DeviceItem& display)
{
    // The list starts with a pause and puts one between every two requests.
    return {PauseStep(kCascadePauseMs), RequestStep([](CTerminalInterface& device) { device.SetDviInput(); }),
        PauseStep(kCascadePauseMs), RequestStep([](CTerminalInterface& device) { device.SetOffset(0, 0); }),
        PauseStep(kCascadePauseMs), UploadStep(CascadeIdentificationProgram(display.name, display.sn)),
        PauseStep(kCascadePauseMs),
        RequestStep([](CTerminalInterface& device) { device.SetBrightness(kCascadeBrightness); })};
}

DeviceSteps CascadeArrangeSteps(const DeviceItem& display, int rank, int shift)
{
    const int x = CascadeOffsetX(rank, shift, display.width);
    DeviceSteps steps{
        RequestStep([x](CTerminalInterface& device) { device.SetOffset(x, 0); }), PauseStep(kCascadePauseMs)};
    // Only the leader, rank 0, shows the numbers picture; every other rank switches to its HDMI
    // input instead.
    if (rank == 0)
        steps.push_back(UploadStep(CascadeNumbersProgram()));
    else
        steps.push_back(RequestStep([](CTerminalInterface& device) { device.SetHdmiInput(); }));
    steps.push_back(PauseStep(kCascadePauseMs));
    steps.push_back(RequestStep([](CTerminalInterface& device) { device.SetBrightness(kCascadeBrightness); }));
    steps.push_back(PauseStep(kCascadePauseMs));
    steps.push_back(
        RequestStep([](CTerminalInterface& device) { device.SetColorTemperature(kCascadeColorTemperature); }));
    return steps;
}

DeviceSteps CascadeBorderSteps()
{
    return {UploadStep(CascadeBorderProgram())};
}

DeviceSteps CascadeShiftSteps(const DeviceItem& display, int rank, int shift)
{
    const int x = CascadeOffsetX(rank, shift, display.width);
    return {RequestStep([x](CTerminalInterface& device) { device.SetOffset(x, 0); }), PauseStep(kCascadePauseMs)};
}

namespace {

// The wizard's test pictures all go under one name; the display keeps the last one sent.
DeviceStep DeleteTestPicture()
{
    return RequestStep([](CTerminalInterface& device) { device.DeleteProgram(kCascadeProgramName); });
}

// Whether one read got its answer.
template <typename Read> bool Answered(CTerminalInterface& device, Read read)
{
    // Compares the device's count of unanswered exchanges before and after the read, so the read
    // counts as answered only if it added none.
    const int before = device.unansweredExchanges();
    read();
    return device.unansweredExchanges() == before;
}

} // namespace

CascadeRestorePoint ReadCascadeRestorePoint(CTerminalInterface& device)
{
    CascadeRestorePoint point;
    int x = 0;
    int y = 0;
    // An offset, input mode or program list that got no answer leaves its field empty, so
    // restoring skips it.
    if (Answered(device, [&] { device.GetOffset(x, y); }))
        point.offset = std::make_pair(x, y);
    int mode = 0;
    if (Answered(device, [&] { mode = device.GetInputMode(); }))
        point.hdmiPriority = mode == 2;
    int percent = 0;
    // Brightness and colour temperature rely on the getters' own success result, not on the
    // exchange count.
    if (device.GetBrightness(percent))
        point.brightness = percent;
    int kelvin = 0;
    if (device.GetColorTemperature(kelvin))
        point.colorTemperature = kelvin;
    std::vector<DeviceProgram> programs;
    if (Answered(device, [&] { programs = device.GetProgramList(); })) {
        point.playing = PlayedProgram(programs);
        // usbPlaying also covers usb-synced entries. It is set even when a lan program is playing,
        // and restoring then prefers the lan program.
        point.usbPlaying = std::any_of(programs.begin(), programs.end(), [](const DeviceProgram& program) {
            return program.isPlaying && (program.storageType == "usb" || program.storageType == "usb-synced");
        });
    }
    return point;
}

std::string PlayedProgram(const std::vector<DeviceProgram>& programs)
{
    for (const DeviceProgram& program : programs) {
        // Only lan programs count, and rfind at position 0 skips any name that begins with the
        // test picture name; the first match in list order is returned.
        if (program.isPlaying && program.storageType == "lan" && program.name.rfind(kCascadeProgramName, 0) != 0)
            return program.name;
    }
    return {};
}

DeviceSteps CascadeRestoreSteps(const CascadeRestorePoint& before)
{
    DeviceSteps steps;
    if (before.offset) {
        const auto [x, y] = *before.offset;
        steps.push_back(RequestStep([x, y](CTerminalInterface& device) { device.SetOffset(x, y); }));
        steps.push_back(PauseStep(kCascadePauseMs));
    }
    // A program plays from the internal input; HDMI priority, when it was on, comes back after it.
    if (before.hdmiPriority) {
        steps.push_back(RequestStep([](CTerminalInterface& device) { device.SetDviInput(); }));
        steps.push_back(PauseStep(kCascadePauseMs));
    }
    // An unread program list and a known empty one both fall through to the USB case, which is
    // false when the list was not read.
    if (before.playing && !before.playing->empty()) {
        steps.push_back(PlaySteps(*before.playing).front());
        steps.push_back(PauseStep(kCascadePauseMs));
    } else if (before.usbPlaying) {
        steps.push_back(RequestStep([](CTerminalInterface& device) { device.ActivateUsbSource(); }));
        steps.push_back(PauseStep(kCascadePauseMs));
    }
    // The test picture is deleted whether or not anything was restored before it.
    steps.push_back(DeleteTestPicture());
    // Both checks are needed: the optional must be set and must hold true.
    if (before.hdmiPriority && *before.hdmiPriority) {
        steps.push_back(PauseStep(kCascadePauseMs));
        steps.push_back(RequestStep([](CTerminalInterface& device) { device.SetHdmiInput(); }));
    }
    if (before.brightness) {
        steps.push_back(PauseStep(kCascadePauseMs));
        // BrightnessSteps, PlaySteps and ColorTemperatureSteps each return a single request, so
        // front() takes the whole of it.
        steps.push_back(BrightnessSteps(*before.brightness).front());
    }
    if (before.colorTemperature) {
        steps.push_back(PauseStep(kCascadePauseMs));
        steps.push_back(ColorTemperatureSteps(*before.colorTemperature).front());
    }
    return steps;
}

DeviceSteps CascadeFinishSteps(const std::string& played)
{
    DeviceSteps steps;
    // An empty played name skips playback and leaves only the delete.
    if (!played.empty()) {
        steps.push_back(PlaySteps(played).front());
        steps.push_back(PauseStep(kCascadePauseMs));
    }
    steps.push_back(DeleteTestPicture());
    return steps;
}
