#pragma once

#include "DeviceInfo.h"
#include "comm/DeviceProgram.h"
#include "comm/NetworkInterface.h"
#include "schedules/ScheduleItem.h"

#include <QDateTime>

#include <optional>
#include <string>
#include <vector>

// A display record with the state the panels read from the display. Copies are deep.
class DeviceItem : public DeviceInfo {
public:
    // Also sets the canvas size from the record's default canvas.
    int FromJson(const Json::Value& value) override;

    int inputMode = 0; // 2 when HDMI input has priority
    std::string program;
    std::vector<NetworkInterface> interfaces;
    std::vector<DeviceProgram> programs;
    std::vector<ScheduleItem> schedules;
    int brightness = 0;
    int colorTemp = 0;
    int canvasWidth = 0;
    int canvasHeight = 0;
    int offsetX = 0;
    int offsetY = 0;
    // When the last refresh that read brightness, input mode and program list had every request answered
    // (the clock's time; invalid before one has), and the display's clock minus the computer's as it read it,
    // unless it then set the display's clock itself.
    QDateTime statusReadAt;
    std::optional<long long> clockOffsetSeconds;
};
