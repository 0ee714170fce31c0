/*
 * Maps colour temperatures to slider positions and back, turns test pattern choices and names into
 * display requests, and builds the aging program text. BuildAgingProgram writes one item per count
 * in kAgingColors, AgingProgramText keeps the result in a static, and SendAgingProgram sets
 * brightness to 100 before uploading that text under kAgingProgramName.
 */
#include "AdvancedSettings.h"

#include "comm/CTerminalInterface.h"

#include <algorithm>
#include <utility>

namespace {

// The aging program's pages: how many full-screen items of each colour, in order.
constexpr std::pair<int, const char*> kAgingColors[]
    = {{20, "0xFFFFFFFF"}, {5, "0xFFFF0000"}, {5, "0xFF00FF00"}, {5, "0xFF0000FF"}, {5, "0xFF000000"}};

std::string BuildAgingProgram()
{
    // Displays take this text byte for byte, leading newline and trailing tab included.
    std::string items;
    // Items are joined by commas with no spacing; with the counts 20+5+5+5+5 the list holds 40
    // items, white ones first.
    for (const auto& [count, color] : kAgingColors) {
        for (int i = 0; i < count; ++i) {
            if (!items.empty())
                items += ',';
            items += std::string(R"({"Type":"5","BackColor":")") + color
                + R"(","Text":" ","LogFont":{"lfHeight":"28","lfWidth":"0"}})";
        }
    }
    return "\n"
           R"({"Programs":{"Program":{"Pages":[{"Regions":[{"Rect":{"X":"0","Y":"0","Width":"1920","Height":"1080"},)"
           R"("Items":[)"
        + items + "]}]}]}}}\n\t";
}

} // namespace

int ColorTemperaturePosition(int kelvin)
{
    // Integer division drops the remainder, then the clamp keeps the slider's range: 6550 K gives
    // 65, 1500 K gives 20 and 12000 K gives 100.
    return std::clamp(kelvin / 100, kColorTemperatureMinPosition, kColorTemperatureMaxPosition);
}

int ColorTemperatureKelvin(int position)
{
    return position * 100;
}

bool IsColorTemperatureChoice(int kelvin)
{
    // True only for multiples of 100 that survive the round trip: 6500 passes, 6550 fails the
    // first test and 1500 comes back as 2000, failing the second.
    return kelvin % 100 == 0 && ColorTemperatureKelvin(ColorTemperaturePosition(kelvin)) == kelvin;
}

QString ColorTemperatureTitle(int kelvin)
{
    return QStringLiteral("Color Temperature (%1K)").arg(kelvin);
}

void ShowTestPattern(CTerminalInterface& device, TestPattern pattern)
{
    switch (pattern) {
    case TestPattern::White:
        return device.SetTestColorProgram("white");
    case TestPattern::Red:
        return device.SetTestColorProgram("red");
    case TestPattern::Green:
        return device.SetTestColorProgram("green");
    case TestPattern::Blue:
        return device.SetTestColorProgram("blue");
    case TestPattern::Rotating:
        return device.SetTestRotateColorProgram();
    }
}

const std::string& AgingProgramText()
{
    // Built on first use; a function-local static is initialised once, even with callers on
    // several threads.
    static const std::string text = BuildAgingProgram();
    return text;
}

bool TestPatternFromName(const std::string& name, TestPattern& pattern)
{
    static const std::pair<const char*, TestPattern> names[]
        = {{"white", TestPattern::White}, {"red", TestPattern::Red}, {"green", TestPattern::Green},
            {"blue", TestPattern::Blue}, {"rotate", TestPattern::Rotating}};
    for (const auto& [text, value] : names) {
        if (name == text) {
            pattern = value;
            return true;
        }
    }
    return false;
}

void SendAgingProgram(CTerminalInterface& device)
{
    device.SetBrightness(100);
    device.UploadProgramFile(kAgingProgramName, AgingProgramText());
}
