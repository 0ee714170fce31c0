/*
 * Test double for CTerminalInterface that logs each overridden call as one text line naming the
 * operation and its arguments, so a test can compare the whole sequence afterwards. SetBrightness
 * echoes the requested percent and UploadProgramFile returns 0, while the four network setters go
 * through record and return writesSucceed.
 */
#pragma once

#include "comm/CTerminalInterface.h"

#include <string>
#include <vector>

// Records the display operations called instead of sending them; writes succeed unless told otherwise.
class RecordingTerminal final : public CTerminalInterface {
public:
    std::vector<std::string> calls;
    // Set to false before a call to make the four network setters report failure; brightness,
    // colour and upload calls ignore it.
    bool writesSucceed = true;

    int SetBrightness(int percent) override
    {
        calls.push_back("SetBrightness " + std::to_string(percent));
        return percent;
    }
    void SetTestColorProgram(const std::string& color) override { calls.push_back("SetTestColorProgram " + color); }
    void SetTestRotateColorProgram() override { calls.push_back("SetTestRotateColorProgram"); }
    int UploadProgramFile(const std::string& name, const std::string& text) override
    {
        // Only the size of text is logged, not its contents: a 12-byte file named "x" gives
        // "UploadProgramFile x (12 bytes)".
        calls.push_back("UploadProgramFile " + name + " (" + std::to_string(text.size()) + " bytes)");
        return 0;
    }
    bool SetWifiHotspot(const std::string& ssid, const std::string& password, int channel) override
    {
        return record("SetWifiHotspot " + ssid + ' ' + password + ' ' + std::to_string(channel));
    }
    bool SetWifiClient(const std::string& ssid, const std::string& password) override
    {
        return record("SetWifiClient " + ssid + ' ' + password);
    }
    bool SetLanDhcp() override { return record("SetLanDhcp"); }
    bool SetLanStatic(const std::string& ip, const std::string& mask, const std::string& gateway) override
    {
        return record("SetLanStatic " + ip + ' ' + mask + ' ' + gateway);
    }

private:
    // Shared by the network setters so that each one logs its call and returns writesSucceed in
    // the same way.
    bool record(std::string call)
    {
        calls.push_back(std::move(call));
        return writesSucceed;
    }
};
