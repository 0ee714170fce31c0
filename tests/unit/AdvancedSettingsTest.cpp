/*
 * Checks the advanced-settings helpers and the display-clock helpers. It covers the
 * colour-temperature slider, the one terminal call each test pattern makes, and the pinned aging
 * program text and its upload. It also checks how clock replies are read, how a display time
 * becomes a label, and how a picked date and time are joined into the text the display takes.
 */
#include "config/AdvancedSettings.h"
#include "config/DisplayClock.h"

#include "RecordingTerminal.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace {

TEST(AdvancedSettingsTest, ColorTemperatureSliderCountsHundredsOfKelvin)
{
    // Positions are hundreds of kelvin, rounded down and clamped to 20..100: 6550 gives 65, 0
    // gives 20 and 12000 gives 100.
    const std::pair<int, int> positions[] = {{6500, 65}, {6550, 65}, {2000, 20}, {10000, 100}, {0, 20}, {12000, 100}};
    for (const auto& [kelvin, position] : positions)
        EXPECT_EQ(ColorTemperaturePosition(kelvin), position) << kelvin;
    EXPECT_EQ(ColorTemperatureKelvin(65), 6500);
    EXPECT_EQ(ColorTemperatureTitle(6500), QStringLiteral("Color Temperature (6500K)"));
    // The title shows the kelvin as given, with no clamping, so 0 stays "0K" even though its
    // slider position is 20.
    EXPECT_EQ(ColorTemperatureTitle(0), QStringLiteral("Color Temperature (0K)"));
}

TEST(AdvancedSettingsTest, TestPatternsAreColourNamesOrTheRotatingOne)
{
    const std::pair<TestPattern, const char*> cases[] = {
        {TestPattern::White, "SetTestColorProgram white"},
        {TestPattern::Red, "SetTestColorProgram red"},
        {TestPattern::Green, "SetTestColorProgram green"},
        {TestPattern::Blue, "SetTestColorProgram blue"},
        {TestPattern::Rotating, "SetTestRotateColorProgram"},
    };
    for (const auto& [pattern, call] : cases) {
        // A fresh terminal per case, so calls holds exactly the one call for this pattern.
        RecordingTerminal device;
        ShowTestPattern(device, pattern);
        EXPECT_EQ(device.calls, std::vector<std::string>{call});
    }
}

TEST(AdvancedSettingsTest, AgingProgramIsSentByteForByteAtFullBrightness)
{
    const std::string& text = AgingProgramText();
    // The length and the MD5 pin the whole text, so any edit to the aging program fails here.
    EXPECT_EQ(text.size(), 3761u);
    EXPECT_EQ(QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Md5).toHex(),
        QByteArray("0995586f8a132d2eb6f74a5f9bc53482"));
    // A newline before the one-line document, a newline and a tab after it.
    EXPECT_TRUE(text.starts_with("\n{\"Programs\":{"));
    EXPECT_TRUE(text.ends_with(R"("lfWidth":"0"}}]}]}]}}})"
                               "\n\t"));

    RecordingTerminal device;
    SendAgingProgram(device);
    // Brightness is set before the upload, and the reported size matches the text length checked
    // above.
    EXPECT_EQ(device.calls, (std::vector<std::string>{"SetBrightness 100", "UploadProgramFile Aging (3761 bytes)"}));
}

TEST(DisplayClockTest, ClockRepliesAreReadMemberByMember)
{
    struct Case {
        const char* reply;
        const char* time;
        int timezone;
        bool automatic;
    };
    // The time is taken only as a string, or "" when missing. A timezone is read from a number or
    // a numeric string, and "-3.5" truncates to -3. Only a numeric isautotime of 1 counts as
    // automatic, so "1" reads false. A non-numeric timezone, an empty reply or a non-JSON reply
    // all fall back to 0 and false.
    const Case cases[] = {
        {R"({"time":"2024-03-01 08:05:09","timezone":"+5","isautotime":1})", "2024-03-01 08:05:09", 5, true},
        {R"({"time":"2024-03-01 08:05:09","timezone":"-3.5","isautotime":0})", "2024-03-01 08:05:09", -3, false},
        {R"({"timezone":7,"isautotime":"1"})", "", 7, false},
        {R"({"timezone":"UTC"})", "", 0, false},
        {"", "", 0, false},
        {"not json", "", 0, false},
    };
    for (const Case& c : cases) {
        const DisplayClock clock = ReadDisplayClock(c.reply);
        EXPECT_EQ(clock.time, c.time) << c.reply;
        EXPECT_EQ(clock.timezone, c.timezone) << c.reply;
        EXPECT_EQ(clock.automatic, c.automatic) << c.reply;
    }
}

// A time nobody could read is no time at all, never the parser's base day.
TEST(DisplayClockTest, LabelShowsTheDisplaysTimeAndAnUnreadableTimeIsNone)
{
    // Labels use weekday, month/day/year and a 12-hour clock, so midnight-thirty reads 12:30 AM.
    // Empty or unreadable text must give an invalid QDateTime.
    const std::pair<const char*, const char*> cases[] = {
        {"2024-03-01 08:05:09", "Friday, 03/01/2024 08:05:09 AM"},
        {"2024-03-01 20:00:00", "Friday, 03/01/2024 08:00:00 PM"},
        {"2024-03-03 00:30:00", "Sunday, 03/03/2024 12:30:00 AM"},
        {"", nullptr},
        {"soon", nullptr},
    };
    for (const auto& [time, label] : cases) {
        const QDateTime read = DisplayClockTime(time);
        EXPECT_EQ(read.isValid(), label != nullptr) << time;
        if (label) {
            EXPECT_EQ(DisplayClockLabel(read).toStdString(), label) << time;
        }
    }
}

TEST(DisplayClockTest, PickedDateAndTimeJoinAsTheDisplayTakesThem)
{
    // Every field is zero-padded to the fixed "yyyy-MM-dd HH:mm:ss" layout.
    EXPECT_EQ(PickedClockText(QDate(2024, 3, 1), QTime(8, 5, 9)), "2024-03-01 08:05:09");
    EXPECT_EQ(PickedClockText(QDate(1999, 12, 31), QTime(23, 59, 59)), "1999-12-31 23:59:59");
}

} // namespace
