/*
 * Builds the records of simulated displays, which sit at 127.0.0.n addresses. The identity text
 * supplies the default fields, and the chosen model then overrides the model name and panel size.
 */
#include "VirtualDevice.h"

#include <cstdio>

namespace {

constexpr char kVirtualIdentity[]
    = R"({ "model": "LX-A1", "width": 348, "height": 1044, "controller": "a200", "port_count": 4, "max_width": 1920, "max_height": 1080 })";
constexpr int kVirtualConnectionType = 4;
// Far below the main window's heartbeat limit, so ageing never drops a simulated display.
constexpr int kNeverMissing = -10000;

} // namespace

bool IsSimulatedAddress(const std::string& ip)
{
    // Only the first four characters are compared, so any 127.x.x.x address counts, for example
    // 127.0.0.5.
    return ip.size() >= 4 && ip.compare(0, 4, "127.") == 0;
}

QString SuggestedVirtualDeviceName(int number)
{
    const QString base = QStringLiteral("Dummy Device");
    return number == 1 ? base : base + u' ' + QString::number(number);
}

DeviceInfo MakeVirtualDevice(int number, const ModelEntry& model, const std::string& name)
{
    DeviceInfo record;
    ParseDeviceInfo(kVirtualIdentity, record);
    record.model = std::string(model.name);
    record.width = model.width;
    record.height = model.height;
    char digits[16];
    // The number is zero-padded to six digits: number 3 of model LX-A1 gives the serial
    // LX10000003.
    std::snprintf(digits, sizeof digits, "%06d", number);
    record.sn = std::string(model.hardwareCode) + digits;
    // The address follows the number, so number 3 lives at 127.0.0.3.
    record.ip = "127.0.0." + std::to_string(number);
    record.name = name;
    record.connectionType = kVirtualConnectionType;
    record.missingHeartBeatCount = kNeverMissing;
    record.action = ActionFound;
    record.type = RecordDisplay;
    return record;
}
