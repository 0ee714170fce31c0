/*
 * Tests pure helpers behind the display settings: the label for each connection type, which stored
 * programs are offered and which of them is playing, the byte limit on a display name once
 * escaped, and the identity program that shows a name and serial number. Most cases are tables
 * checked in a loop with SCOPED_TRACE naming the failing row; none of them talk to a display.
 */
#include "config/DeviceSettings.h"
#include "shell/JsonUtil.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

TEST(DeviceSettingsTest, ConnectionTypeTexts)
{
    // Types 0 to 3 each have their own label, while 4 and -1 both come out as "LAN", so values
    // outside 0 to 3 fall back to it.
    const std::pair<int, const char*> cases[]
        = {{0, "LAN"}, {1, "USB"}, {2, "WiFi Hotspot"}, {3, "WiFi"}, {4, "LAN"}, {-1, "LAN"}};
    for (const auto& [type, text] : cases)
        EXPECT_EQ(ConnectionTypeText(type).toStdString(), text) << type;
}

// Brace initialisation is positional, so the order here must follow DeviceProgram's members; the
// name fills two of them.
DeviceProgram Program(const char* name, const char* storage, bool playing = false, bool reserved = false)
{
    return {storage, name, name, 0, {}, playing, reserved};
}

TEST(DeviceSettingsTest, ProgramChoicesOfferedAndPlaying)
{
    struct Case {
        const char* label;
        std::vector<DeviceProgram> programs;
        std::vector<std::string> names;
        int playing;
        bool hasUsb;
        bool usbPlaying;
    };
    // From these rows: only non-reserved programs stored as "lan" are offered; playing is the
    // index in names, or -1 when the playing program is not offered; "usb" and "usb-synced" both
    // count as a USB program unless reserved; storage is matched case-sensitively, so "LAN" is
    // ignored.
    const std::vector<Case> cases = {
        {"A playing",
            {Program("A", "lan", true), Program("B", "lan"), Program("C", "usb"), Program("D", "lan", false, true)},
            {"A", "B"}, 0, true, false},
        {"C playing",
            {Program("A", "lan"), Program("B", "lan"), Program("C", "usb", true), Program("D", "lan", false, true)},
            {"A", "B"}, -1, true, true},
        {"only lan", {Program("A", "lan"), Program("B", "lan", true)}, {"A", "B"}, 1, false, false},
        {"synced usb counts", {Program("S", "usb-synced")}, {}, -1, true, false},
        {"reserved ones are the display's own",
            {Program("R", "usb", true, true), Program("D", "lan", true, true), Program("A", "lan")}, {"A"}, -1, false,
            false},
        {"other storage is ignored", {Program("X", "sd", true), Program("", "LAN")}, {}, -1, false, false},
        {"nothing stored", {}, {}, -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const ProgramChoices choices = ChooseProgramEntries(c.programs);
        EXPECT_EQ(choices.names, c.names);
        EXPECT_EQ(choices.playing, c.playing);
        EXPECT_EQ(choices.hasUsbProgram, c.hasUsb);
        EXPECT_EQ(choices.usbPlaying, c.usbPlaying);
    }
}

TEST(DeviceSettingsTest, NamesFitTheRenameRequestOnceEscaped)
{
    const QString e = QStringLiteral("\u20ac"); // three bytes of UTF-8
    // The limit is 93 bytes after escaping: 93 ASCII characters fit and 94 do not; 31 euro signs
    // make 93 bytes and fit, and one more byte does not; a quote costs two bytes once escaped, so
    // 92 x's plus a quote make 94 and fail, while 91 plus a quote make 93 and fit.
    const std::pair<QString, bool> cases[] = {
        {QString(93, u'x'), true},
        {QString(94, u'x'), false},
        {e.repeated(31), true}, // 93 bytes
        {e.repeated(31) + u'x', false},
        {QString(92, u'x') + u'"', false}, // 93 characters, 94 bytes escaped
        {QString(91, u'x') + u'"', true},
        {QString(), true},
    };
    for (const auto& [name, fits] : cases)
        EXPECT_EQ(DeviceNameFits(name), fits) << name.size() << " characters";
    EXPECT_EQ(NameTooLongMessage(), QStringLiteral("The name is too long."));
}

// The text of the identity program's only item.
std::string IdentityText(const std::string& program)
{
    // Walks the fixed path Programs, Program, first page, first region, first item; "<not JSON>"
    // keeps a parse failure from comparing equal to any expected text.
    Json::Value value;
    if (!ParseJson(program, value))
        return "<not JSON>";
    return value["Programs"]["Program"]["Pages"][0]["Regions"][0]["Items"][0]["Text"].asString();
}

TEST(DeviceSettingsTest, IdentityProgramHoldsNameAndSerialNumberCutToFit)
{
    // The item's text is the name and the serial number on two lines.
    const std::string program = IdentityProgram("Lobby", "LX10000001");
    EXPECT_EQ(IdentityText(program), "Lobby\nLX10000001");
    EXPECT_EQ(std::string(kIdentityProgramName), "$SYS$");

    // A name from the display itself may be longer than we would ever send: cut, never split a character.
    std::string longName;
    // 400 bytes of two-byte characters, then a quote that needs escaping, well beyond what fits.
    for (int i = 0; i < 200; ++i)
        longName += "\xC3\xA9"; // é
    const std::string cut = IdentityProgram(longName + "\"", "LX10000001");
    ASSERT_FALSE(cut.empty());
    // The whole program text, not just the name, must stay within 511 bytes, so the name is what
    // gets cut.
    EXPECT_LE(cut.size(), 511u);
    const std::string text = IdentityText(cut);
    // A cut text must still keep a real part of the name and be an exact start of it.
    ASSERT_GT(text.size(), 100u);
    EXPECT_EQ(longName.compare(0, text.size(), text), 0) << "a start of the text";
    // Every character is two bytes here, so an odd length would mean a character split in half.
    EXPECT_EQ(text.size() % 2, 0u) << "whole characters only";
    EXPECT_FALSE(QString::fromStdString(text).contains(QChar::ReplacementCharacter));
}

} // namespace
