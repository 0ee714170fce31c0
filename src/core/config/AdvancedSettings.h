#pragma once

#include <QString>

#include <string>

class CTerminalInterface;

// Colour temperature slider: positions 20..100 are hundreds of kelvin, 2000 K to 10000 K.
inline constexpr int kColorTemperatureMinPosition = 20;
inline constexpr int kColorTemperatureMaxPosition = 100;
int ColorTemperaturePosition(int kelvin); // within the slider's range
int ColorTemperatureKelvin(int position);
// Kelvin a slider position can give: 2000 to 10000 in steps of 100.
bool IsColorTemperatureChoice(int kelvin);
// "Color Temperature (6500K)"
QString ColorTemperatureTitle(int kelvin);

// The full-screen test patterns a display can show instead of its program.
enum class TestPattern { White, Red, Green, Blue, Rotating };
// Shows the pattern: a colour by its name ("white", "red", "green", "blue") or the rotating one.
void ShowTestPattern(CTerminalInterface& device, TestPattern pattern);
// The pattern of a name as the command line takes it: "white", "red", "green", "blue" or "rotate".
bool TestPatternFromName(const std::string& name, TestPattern& pattern);

// The burn-in program: full-screen white, then red, green, blue and black, at full brightness.
inline constexpr char kAgingProgramName[] = "Aging";
const std::string& AgingProgramText();
void SendAgingProgram(CTerminalInterface& device);
