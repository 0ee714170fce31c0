#pragma once

#include "comm/CTerminalInterface.h"
#include "devices/DeviceInfo.h"

#include <QString>

#include <string>

// The display operations of the device panel and its dialogs that take more than one request, and the
// limits those dialogs put on what the user enters. Shared by the dialogs and the command line.

// A display needs this long after an input-mode change before the next request.
inline constexpr int kInputSettleMs = 200;

// Brightness slider, percent.
inline constexpr int kMinBrightness = 0;
inline constexpr int kMaxBrightness = 100;
// Colour temperature slider: 2000 K to 10000 K in steps of 100 K.
inline constexpr int kMinColorTemperature = 2000;
inline constexpr int kMaxColorTemperature = 10000;
inline constexpr int kColorTemperatureStep = 100;

bool IsColorTemperatureChoice(int kelvin);

// The content offset's upper bounds: the record's default canvas less its panel size (0 when the panel
// is larger), as Advanced settings shows them.
int MaxOffsetX(const DeviceInfo& record);
int MaxOffsetY(const DeviceInfo& record);
// "Range: [0, 1632]"
QString OffsetRangeText(int maximum);

// The test colours "white", "red", "green" and "blue", as Advanced settings sends them.
bool IsTestColor(const std::string& color);

// The device panel's "USB Drive": the display's own content, 200 ms, then the program on its USB drive.
// The input write's acknowledgement.
bool SelectUsbSource(CTerminalInterface& terminal);
