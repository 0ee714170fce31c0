#pragma once

#include "CHttpClient.h"
#include "DeviceProgram.h"
#include "NetworkInterface.h"
#include "UploadProgress.h"
#include "schedules/ScheduleItem.h"
#include "shell/Clock.h"

#include <json/value.h>

#include <QString>

#include <string>
#include <string_view>
#include <vector>

class DeviceItem;

// What a factory reset changed: each step counts only when the display acknowledged it.
struct ResetSteps {
    bool clockSet = false; // set to the PC's time, following it
    bool scheduleCleared = false;
    bool reset = false; // the display answered the reset request itself
};

// Every conversation with one display: each operation becomes one or two HTTP exchanges with the
// display's own web service and its reply becomes plain values. Texts are UTF-8 unless QString.
//
// The object is bound to a record it does not own and reads the record's address (and, for the offset,
// its canvas bounds) on the calling thread. Operations block for up to a few seconds per exchange. A
// worker binds its own object to a copy of the record taken on the GUI thread, never to the shared one.
//
// Where the display is to get the computer's time (a reset, a simulated display's clock), it is the clock's,
// read on the calling thread; the clock outlives the object.
//
// Texts put into request bodies are JSON-escaped; a text whose body would not fit 127 bytes is refused:
// nothing is sent, an Err record says why and the operation gives its default.
class CTerminalInterface {
public:
    CTerminalInterface() = default;
    explicit CTerminalInterface(DeviceItem* device, const Clock& clock = SystemClock())
        : m_device(device),
          m_clock(&clock)
    {
    }
    CTerminalInterface(const CTerminalInterface&) = delete;
    CTerminalInterface& operator=(const CTerminalInterface&) = delete;

    // The operations in their fixed order.
    virtual ~CTerminalInterface();
    virtual void SetDevice(DeviceItem* device);
    virtual std::string GetName(); // empty when unknown
    virtual void SetName(const std::string& name); // up to 93 bytes once escaped
    virtual std::string GetRtc(); // the raw reply: "time", "timezone", "isautotime"
    // The time text is "%F %T" local time. The display always gets time zone 0 and no automatic zone.
    virtual void SetRtc(const std::string& time, int timezoneHours, int autoTimezone, int autoTime);
    virtual bool GetBrightness(int& percent); // false (percent untouched) without a JSON reply
    virtual bool GetColorTemperature(int& kelvin); // likewise
    virtual int SetBrightness(int percent); // returns the percent given
    virtual int SetColorTemperature(int kelvin); // returns the kelvin given; asks the display to keep it
    virtual std::vector<DeviceProgram> GetProgramList();
    virtual void SetProgram(const std::string& name); // names up to 116 bytes once escaped
    virtual void SetTestColorProgram(const std::string& color); // "white", "red", "green", "blue"
    virtual void SetTestRotateColorProgram();
    virtual void DeleteProgram(const std::string& name);
    virtual bool SetWifiHotspot(const std::string& ssid, const std::string& password, int channel);
    virtual bool SetWifiClient(const std::string& ssid, const std::string& password);
    virtual bool SetLanDhcp();
    virtual bool SetLanStatic(const std::string& ip, const std::string& mask, const std::string& gateway);
    virtual bool SetHdmiInput(); // true exactly when the display acknowledged
    virtual bool SetDviInput();
    virtual QString ActivateUsbSource(); // "usb"
    virtual int GetInputMode(); // 2 with HDMI priority, else 0
    virtual std::vector<NetworkInterface> GetNetworkInterfaces(); // empty without a JSON reply
    virtual NetworkInterface GetActiveInterface(); // the first enabled one that is "up"; else an empty record
    virtual void GetOffset(int& x, int& y); // keeps x and y without a reply; clamped to the canvas bounds
    virtual void SetOffset(int x, int y);
    // Sends every asset of the stored program under its AssetDeviceName; `progress` (may be null) is the
    // callback's context and gets the file count and index before each file. Returns how many asset files
    // could not be read here and so were not sent (0 normally).
    virtual int UploadAssets(const QString& programName, UploadProgressCallback callback, UploadProgress* progress);
    virtual int UploadProgramFile(const std::string& name, const std::string& text); // returns 0
    virtual void UploadCustomWallpaper(); // only when the wallpaper is switched on and present
    // Writes the PC's clock and an empty schedule first, so the display keeps following the PC; all three go
    // whatever the display answers. The reset restarts the display, so nothing can follow it.
    virtual ResetSteps Reset(bool keepNetwork, bool useCustomWallpaper);
    virtual void Reboot();
    virtual bool SetSchedule(std::vector<ScheduleItem> items); // true when the display answered code 200
    virtual std::vector<ScheduleItem> GetSchedule(); // empty without a JSON reply

    // The raw network status document; empty without an answer.
    std::string GetIfStatus();
    // Puts the entry into the display's network configuration, every other interface switched off. Nothing
    // is sent (false, counted in writesWithheld) when the current configuration cannot be read.
    bool ApplyNetworkEntry(const Json::Value& entry);

    DeviceItem* device() const { return m_device; }
    const Clock& clock() const { return *m_clock; }

    // Exchanges since the object was made or last bound that got no answer: no connection, a time-out, a
    // status other than 2xx, or a read whose reply was empty or could not be read (not JSON, beyond the
    // limits of a reply). Simulated displays make no exchanges. For
    // callers that must tell a silent display from an empty result; the operations keep their defaults.
    int unansweredExchanges() const { return m_unanswered; }
    // Of those, the ones the display never answered at all (no connection, a time-out), as opposed to
    // refused or unreadable answers.
    int silentExchanges() const { return m_noAnswer; }
    // Writes not made because the display's current state, which they must keep, could not be read.
    int writesWithheld() const { return m_withheld; }

    // Whether a text fits its request body once JSON-escaped: the display name of SetName (93 bytes) and
    // the program or colour name of the one-name bodies (116 bytes). A text that does not is refused.
    static bool FitsNameBody(const std::string& name);
    static bool FitsProgramNameBody(const std::string& name);

    // Read timeout of every GET.
    static constexpr int kReadTimeoutMs = 3000;
    // Longest body made from a template.
    static constexpr std::size_t kMaxTemplateBody = 127;

protected:
    enum class Family { Plain, Vendor };

    QString url(Family family, std::string_view path) const;
    // `outcome` (when given) says how the exchange ended: a reply that broke off keeps what came.
    std::string get(Family family, std::string_view path, HttpOutcome* outcome = nullptr) const;
    std::string post(Family family, std::string_view path, const std::string& body) const;
    std::string put(Family family, std::string_view path, const std::string& body) const;
    // Every multipart upload goes through this, so that it is counted like the other exchanges.
    int upload(const QString& target, const QString& path, const std::string& fileName, const UploadFields& fields,
        UploadProgressCallback callback, void* context) const;

private:
    // A one-text template body, or false (Err record) when the escaped text does not fit.
    static bool NameBody(
        const char* operation, const char* before, const std::string& text, const char* after, std::string& body);

    void count(HttpOutcome outcome, bool emptyReadReply) const;
    // A read's reply as JSON; one that is there but cannot be read counts as unanswered.
    bool parse(const std::string& reply, Json::Value& value) const;
    void countUnreadable(const std::string& reply, bool readable) const;

    DeviceItem* m_device = nullptr;
    const Clock* m_clock = &SystemClock();
    CHttpClient m_client;
    mutable int m_unanswered = 0;
    mutable int m_noAnswer = 0;
    int m_withheld = 0;
};
