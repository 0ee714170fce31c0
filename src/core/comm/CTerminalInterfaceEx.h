#pragma once

#include "CTerminalInterface.h"

// The device access object every panel, dialog and worker makes. A real display gets the inherited
// operations unchanged; a simulated one is answered from its record without touching the network, and
// its writes that a real display could refuse report success.
class CTerminalInterfaceEx final : public CTerminalInterface {
public:
    CTerminalInterfaceEx() = default;
    explicit CTerminalInterfaceEx(DeviceItem* device, const Clock& clock = SystemClock())
        : CTerminalInterface(device, clock)
    {
    }

    std::string GetName() override;
    void SetName(const std::string& name) override; // also tells the main window
    std::string GetRtc() override; // automatic time, the computer's clock
    void SetRtc(const std::string& time, int timezoneHours, int autoTimezone, int autoTime) override;
    bool GetBrightness(int& percent) override;
    bool GetColorTemperature(int& kelvin) override;
    int SetBrightness(int percent) override;
    int SetColorTemperature(int kelvin) override;
    std::vector<DeviceProgram> GetProgramList() override;
    void SetProgram(const std::string& name) override; // an unknown name is added, playing
    void SetTestColorProgram(const std::string& color) override;
    void SetTestRotateColorProgram() override;
    void DeleteProgram(const std::string& name) override;
    bool SetWifiHotspot(const std::string& ssid, const std::string& password, int channel) override;
    bool SetWifiClient(const std::string& ssid, const std::string& password) override;
    bool SetLanDhcp() override;
    bool SetLanStatic(const std::string& ip, const std::string& mask, const std::string& gateway) override;
    bool SetHdmiInput() override;
    bool SetDviInput() override;
    QString ActivateUsbSource() override; // "USB"
    int GetInputMode() override;
    std::vector<NetworkInterface> GetNetworkInterfaces() override;
    void GetOffset(int& x, int& y) override; // not clamped
    void SetOffset(int x, int y) override;
    // Simulates ten progress steps over half a second when both a callback and a context are given.
    int UploadAssets(const QString& programName, UploadProgressCallback callback, UploadProgress* progress) override;
    int UploadProgramFile(const std::string& name, const std::string& text) override;
    void UploadCustomWallpaper() override;
    ResetSteps Reset(bool keepNetwork, bool useCustomWallpaper) override; // takes half a second
    void Reboot() override;
    bool SetSchedule(std::vector<ScheduleItem> items) override;
    std::vector<ScheduleItem> GetSchedule() override;

    // A display at a "127." address is simulated: its whole state lives in its record.
    bool isSimulated() const;
};
