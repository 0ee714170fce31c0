/*
 * Tests the group and cascade helpers: which programs a group can offer, how new group and cascade
 * records are named, tile ordering and offsets, and the step lists sent to a display. Step lists
 * run through RunDeviceSteps against CascadeRecorder, which logs each request as short text so the
 * expected sequence can be compared, while the pauses between requests are timed.
 */
#include "groups/GroupCommands.h"
#include "comm/CTerminalInterface.h"

#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

// Records the cascade's requests instead of sending them.
class CascadeRecorder final : public CTerminalInterface {
public:
    // One entry per request, in the order made.
    std::vector<std::string> calls;

    // The comma operator records the call and then returns the value passed in, so each setter
    // reports success.
    int SetBrightness(int percent) override { return add("brightness " + std::to_string(percent)), percent; }
    int SetColorTemperature(int kelvin) override { return add("colortemp " + std::to_string(kelvin)), kelvin; }
    bool SetHdmiInput() override { return add("hdmi"), true; }
    bool SetDviInput() override { return add("dvi"), true; }
    void SetOffset(int x, int y) override { add("offset " + std::to_string(x) + "," + std::to_string(y)); }
    void SetProgram(const std::string& name) override { add("play " + name); }
    void DeleteProgram(const std::string& name) override { add("delete " + name); }
    QString ActivateUsbSource() override { return add("usb"), QStringLiteral("usb"); }
    int UploadProgramFile(const std::string& name, const std::string& text) override
    {
        add("upload " + name);
        texts.push_back(text);
        return 0;
    }

    // The texts passed to UploadProgramFile, in upload order.
    std::vector<std::string> texts;

private:
    void add(std::string call) { calls.push_back(std::move(call)); }
};

// A program entry on "lan" storage by default, neither playing nor reserved.
DeviceProgram Entry(
    const std::string& name, const std::string& storage = "lan", bool playing = false, bool reserved = false)
{
    DeviceProgram program;
    program.name = name;
    program.storageType = storage;
    program.isPlaying = playing;
    program.isReserved = reserved;
    return program;
}

Json::Value Parse(const std::string& text)
{
    Json::Value value;
    std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    // A parse failure is reported as a test failure, but the value is still returned.
    EXPECT_TRUE(reader->parse(text.data(), text.data() + text.size(), &value, nullptr)) << text;
    return value;
}

std::string ItemText(const std::string& program)
{
    // The text of the first item in the first region of the first page.
    return Parse(program)["Programs"]["Program"]["Pages"][0]["Regions"][0]["Items"][0]["Text"].asString();
}

TEST(GroupCommandsTest, CommonProgramsAreHeldByEveryAddressedMember)
{
    const std::vector<std::vector<DeviceProgram>> lists = {
        {Entry("Spring", "lan", true), Entry("Sale"), Entry("Own", "lan", false, true), Entry("Stick", "usb")},
        {Entry("Spring", "lan", true), Entry("Own"), Entry("Sale", "usb-synced")},
        {Entry("Spring", "lan", true), Entry("Sale"), Entry("Own"), Entry("Stick", "usb")},
    };
    // Spring and Sale are on all three lists; Own is reserved on the first member and so is
    // dropped; Sale still counts where one member has it as "usb-synced"; the names come sorted.
    GroupProgramChoice choice = CommonPrograms(lists, 3);
    EXPECT_EQ(choice.names, (std::vector<std::string>{"Sale", "Spring"})) << "reserved on one member: not offered";
    EXPECT_EQ(choice.playing, "Spring");
    // Stick is on USB for only two of the three members.
    EXPECT_FALSE(choice.usbDriveOnEvery) << "two USB entries for three members";

    // A member that is offline adds nothing, so nothing is held by all.
    choice = CommonPrograms({lists[0], lists[2]}, 3);
    EXPECT_TRUE(choice.names.empty());
    EXPECT_TRUE(CommonPrograms({}, 2).names.empty());
}

TEST(GroupCommandsTest, NewRecordsNeverReplaceAStoredOne)
{
    const QDateTime now(QDate(2026, 12, 13), QTime(9, 5, 7));
    std::map<std::string, GroupItem> stored;
    GroupItem first = NewGroup("Shop", {}, stored, now);
    // The serial number is G followed by the date and time; a second record made in the same
    // second gets the suffix _2 rather than replacing the first.
    EXPECT_EQ(first.sn, "G20261213_09_05_07");
    stored[first.sn] = first;
    GroupItem second = NewGroup("Hall", {}, stored, now);
    EXPECT_EQ(second.sn, "G20261213_09_05_07_2");
    stored[second.sn] = second;
    stored["G3"] = first;
    const GroupItem cascade = NewCascade({DeviceItem(), DeviceItem()}, stored, now);
    // With three records already stored, the cascade is named Cascade 4 and gets the C prefix,
    // brightness 50 and HDMI priority.
    EXPECT_EQ(cascade.name, "Cascade 4");
    EXPECT_EQ(cascade.sn, "C20261213_09_05_07");
    EXPECT_EQ(cascade.brightness, 50);
    EXPECT_EQ(cascade.priotize_hdmi, 1);
    // A two-member cascade counts as one addressed member, while a three-member group counts as
    // three.
    EXPECT_EQ(AddressedMemberCount(cascade), 1);
    EXPECT_EQ(AddressedMemberCount(NewGroup("x", {DeviceItem(), DeviceItem(), DeviceItem()}, {}, now)), 3);
}

TEST(GroupCommandsTest, CascadeOrderOffsetsAndShift)
{
    // Left edges 120, 10, 120: the middle tile leads; the two at 120 keep both, by serial number.
    EXPECT_EQ(OrderByLeftEdge({120, 10, 120}, {"LXC", "LXB", "LXA"}), (std::vector<std::size_t>{1, 2, 0}));
    // The offset is index times the sum of width and gap: 1 × (288 + 8) = 296, 2 × (288 + 10) =
    // 596.
    EXPECT_EQ(CascadeOffsetX(0, 8, 288), 0);
    EXPECT_EQ(CascadeOffsetX(1, 8, 288), 296);
    EXPECT_EQ(CascadeOffsetX(2, 10, 288), 596);
    // The shift moves by one in either direction and stays put at 0 going down and at 32 going up.
    EXPECT_EQ(StepCascadeShift(0, false), 0);
    EXPECT_EQ(StepCascadeShift(32, true), 32);
    EXPECT_EQ(StepCascadeShift(8, true), 9);
    EXPECT_EQ(StepCascadeShift(8, false), 7);
}

TEST(GroupCommandsTest, CascadeStepsSendWhatTheWizardSends)
{
    DeviceItem display;
    display.name = "Left";
    display.sn = "LXA";
    display.width = 288;
    struct Case {
        DeviceSteps steps;
        std::vector<std::string> calls;
        int pausesMs;
    };
    // Tile 0 gets the test picture upload while tile 2 gets the HDMI input; a shift of 9 on tile 1
    // gives 1 × (288 + 9) = 297. pausesMs is the total of the steps that send no request.
    const Case cases[] = {
        {CascadePrepareSteps(display), {"dvi", "offset 0,0", "upload $SYS$", "brightness 50"}, 800},
        {CascadeArrangeSteps(display, 0, 8), {"offset 0,0", "upload $SYS$", "brightness 50", "colortemp 6500"}, 600},
        {CascadeArrangeSteps(display, 2, 10), {"offset 596,0", "hdmi", "brightness 50", "colortemp 6500"}, 600},
        {CascadeShiftSteps(display, 1, 9), {"offset 297,0"}, 200},
        {CascadeBorderSteps(), {"upload $SYS$"}, 0},
        {OffsetResetSteps(), {"offset 0,0"}, 0},
        {HdmiPrioritySteps(false), {"dvi"}, 0},
        {CascadeFinishSteps("Menu"), {"play Menu", "delete $SYS$"}, 200},
        {CascadeFinishSteps(), {"delete $SYS$"}, 0},
    };
    for (const Case& c : cases) {
        CascadeRecorder device;
        int pauses = 0;
        // Pauses are summed only over steps without a request, which must match the expected
        // total.
        for (const DeviceStep& step : c.steps)
            pauses += step.request ? 0 : step.pauseMs;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_TRUE(RunDeviceSteps(device, c.steps));
        // The run takes at least that total, so the pauses are really waited out.
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(c.pausesMs));
        EXPECT_EQ(device.calls, c.calls);
        EXPECT_EQ(pauses, c.pausesMs);
    }
}

// Only what was read goes back; the test picture goes whatever was read.
TEST(GroupCommandsTest, CascadeRestoreStepsPutBackWhatWasRead)
{
    CascadeRestorePoint full;
    full.offset = std::make_pair(12, 7);
    full.hdmiPriority = true;
    full.brightness = 35;
    full.colorTemperature = 7200;
    full.playing = "Menu";
    CascadeRestorePoint usb;
    usb.hdmiPriority = false;
    usb.playing = "";
    usb.usbPlaying = true;
    CascadeRestorePoint nothing;
    nothing.playing = "";
    // Only values that were read are put back: the full point restores the offset, the program and
    // the picture settings around the deletion of $SYS$, the USB point switches to the USB source,
    // and $SYS$ is deleted in every case.
    const std::pair<CascadeRestorePoint, std::vector<std::string>> cases[] = {
        {full, {"offset 12,7", "dvi", "play Menu", "delete $SYS$", "hdmi", "brightness 35", "colortemp 7200"}},
        {usb, {"dvi", "usb", "delete $SYS$"}},
        {nothing, {"delete $SYS$"}},
        {CascadeRestorePoint(), {"delete $SYS$"}},
    };
    for (const auto& [point, calls] : cases) {
        CascadeRecorder device;
        RunDeviceSteps(device, CascadeRestoreSteps(point));
        EXPECT_EQ(device.calls, calls);
    }
    // The point with every value read is complete; the USB point, read without offset, brightness
    // or color temperature, is not.
    EXPECT_TRUE(full.complete());
    EXPECT_FALSE(usb.complete());

    EXPECT_EQ(PlayedProgram({Entry("A"), Entry("B", "lan", true)}), "B");
    // When $SYS$ or a USB entry is what plays, no program name is returned.
    EXPECT_EQ(PlayedProgram({Entry("$SYS$", "lan", true), Entry("Stick", "usb", true)}), "") << "a test picture";
}

TEST(GroupCommandsTest, TestPictures)
{
    // Checks the numbers picture's item text and its font height field.
    EXPECT_EQ(ItemText(CascadeNumbersProgram()), "   1       2       3       4       5       6");
    EXPECT_EQ(
        Parse(
            CascadeNumbersProgram())["Programs"]["Program"]["Pages"][0]["Regions"][0]["Items"][0]["LogFont"]["lfHeight"]
            .asString(),
        "128");
    EXPECT_EQ(ItemText(CascadeBorderProgram()), "1234567890123456789012\n\nabcdefghijklmnopqrstuvwx");
    // A name with quotes stays one readable document; a very long one is cut to fit 512 bytes.
    EXPECT_EQ(ItemText(CascadeIdentificationProgram("Say \"hi\"", "LXA")), "Say \"hi\"\nLXA");
    // A 600-character name must be cut so that the whole program text stays under 512 bytes, while
    // the item text still starts with the name.
    const std::string longName = CascadeIdentificationProgram(std::string(600, 'x'), "LXA");
    EXPECT_LT(longName.size(), 512u);
    EXPECT_TRUE(ItemText(longName).starts_with("xxxx"));
}

} // namespace
