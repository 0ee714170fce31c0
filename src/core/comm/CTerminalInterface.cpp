/*
 * Drives one display over HTTP through m_client, turning each operation into a request on a path
 * that `url` builds from the device's address, with the vendor prefix when the path belongs to the
 * Vendor family. Every exchange goes through `get`, `post`, `put` or `upload`, which send nothing
 * when no URL can be built and tally the outcome in m_unanswered and m_noAnswer. `parse` and
 * `countUnreadable` add one more count when a reply came back but could not be read. `SetDevice`
 * clears the tallies, and `Reset` judges its steps by whether m_unanswered grew between them.
 * Network settings read the display's whole configuration before writing it back, and m_withheld
 * counts the settings held back when that read fails.
 */
#include "CTerminalInterface.h"

#include "DeviceReplies.h"
#include "DisplayUrl.h"
#include "devices/DeviceItem.h"
#include "programs/CustomWallpaper.h"
#include "programs/ProgramStore.h"
#include "schedules/AutomationDate.h"
#include "schedules/ScheduleBody.h"
#include "shell/FileUtil.h"
#include "shell/JsonEscape.h"
#include "shell/JsonMembers.h"
#include "shell/JsonUtil.h"
#include "shell/Log.h"
#include "shell/TextUtil.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace {

// Prepended to every Vendor-family path by `url`; Plain paths are used as given.
constexpr char kVendorPrefix[] = "/lumaslab_api";
// The display's write acknowledgement, compared byte for byte.
constexpr std::string_view kAck = "{}\n";
// The display takes a moment before it can keep a new colour temperature.
constexpr auto kColorTemperatureSettle = std::chrono::milliseconds(200);

// An enabled entry with an empty `ips` object; `isStatic` is 1 only for a fixed LAN address, whose
// caller then fills `ips`.
Json::Value NewNetworkEntry(const char* type, int isStatic)
{
    Json::Value entry(Json::objectValue);
    entry["type"] = type;
    entry["enabled"] = 1;
    entry["isstatic"] = isStatic;
    entry["ips"] = Json::Value(Json::objectValue);
    return entry;
}

// Client mode passes channel 0; only the hotspot picks a channel.
Json::Value WifiEntry(const char* type, const std::string& ssid, const std::string& password, int channel)
{
    Json::Value entry = NewNetworkEntry(type, 0);
    entry["SSID"] = ssid;
    entry["pass"] = password;
    entry["channel"] = channel;
    return entry;
}

} // namespace

CTerminalInterface::~CTerminalInterface() = default;

// The tallies belong to one display, so they start again at zero whenever the device changes. A
// null device is allowed: `url` then works from an empty address.
void CTerminalInterface::SetDevice(DeviceItem* device)
{
    m_device = device;
    m_unanswered = 0;
    m_noAnswer = 0;
    m_withheld = 0;
}

// A read that answered with an empty body still counts as unanswered, while writes pass false, so
// an empty 2xx reply to a write counts as answered. For example, Refused adds one to m_unanswered
// only, and NoAnswer adds one to both counters.
void CTerminalInterface::count(HttpOutcome outcome, bool emptyReadReply) const
{
    if (outcome != HttpOutcome::Answered || emptyReadReply)
        ++m_unanswered;
    if (outcome == HttpOutcome::NoAnswer)
        ++m_noAnswer;
}

// An empty reply was already counted by `get`, so it returns false without counting twice. Only a
// non-empty reply that fails to parse adds a count.
bool CTerminalInterface::parse(const std::string& reply, Json::Value& value) const
{
    if (reply.empty())
        return false; // counted by the exchange already
    const bool readable = ParseJson(reply, value);
    countUnreadable(reply, readable);
    return readable;
}

void CTerminalInterface::countUnreadable(const std::string& reply, bool readable) const
{
    if (!readable && !reply.empty())
        ++m_unanswered;
}

// No device gives an empty address; every caller checks for an empty result and then sends
// nothing.
QString CTerminalInterface::url(Family family, std::string_view path) const
{
    std::string full(family == Family::Vendor ? kVendorPrefix : "");
    full += path;
    return ToWide(DisplayUrl(m_device ? m_device->ip : std::string(), full));
}

// `ended` starts as NoAnswer, so a read with no usable URL counts exactly like a display that
// never answered.
std::string CTerminalInterface::get(Family family, std::string_view path, HttpOutcome* outcome) const
{
    HttpOutcome ended = HttpOutcome::NoAnswer;
    const QString target = url(family, path);
    std::string reply = target.isEmpty() ? std::string() : m_client.GetPageDirect(target, kReadTimeoutMs, &ended);
    count(ended, reply.empty());
    if (outcome)
        *outcome = ended;
    return reply;
}

// No extra header lines are sent. The reply is returned unread, and only the exchange's outcome is
// counted.
std::string CTerminalInterface::post(Family family, std::string_view path, const std::string& body) const
{
    HttpOutcome outcome = HttpOutcome::NoAnswer;
    const QString target = url(family, path);
    std::string reply = target.isEmpty() ? std::string() : m_client.SendPostRequest(target, {}, body, &outcome);
    count(outcome, false);
    return reply;
}

std::string CTerminalInterface::put(Family family, std::string_view path, const std::string& body) const
{
    HttpOutcome outcome = HttpOutcome::NoAnswer;
    const QString target = url(family, path);
    std::string reply = target.isEmpty() ? std::string() : m_client.SendPutRequest(target, {}, body, &outcome);
    count(outcome, false);
    return reply;
}

// `outcome` starts as Answered because UploadFile leaves it untouched when the file cannot be
// opened. Such a file therefore adds no count, even though -1 is returned.
int CTerminalInterface::upload(const QString& target, const QString& path, const std::string& fileName,
    const UploadFields& fields, UploadProgressCallback callback, void* context) const
{
    // No address to send to: nothing goes, and it counts as not answered.
    if (target.isEmpty()) {
        count(HttpOutcome::NoAnswer, false);
        return -1;
    }
    HttpOutcome outcome = HttpOutcome::Answered;
    const int result = m_client.UploadFile(target, path, fileName, fields, callback, context, &outcome);
    count(outcome, false);
    return result;
}

// `body` is cleared on refusal, so a caller that ignores the result cannot send a half-built
// request. The log reports both the raw size and the escaped size, since escaping can lengthen the
// text.
bool CTerminalInterface::NameBody(
    const char* operation, const char* before, const std::string& text, const char* after, std::string& body)
{
    body = std::string(before) + JsonEscape(text) + after;
    if (body.size() <= kMaxTemplateBody)
        return true;
    LogErr(operation, ": text of ", text.size(), " bytes does not fit the request (", body.size(),
        " bytes escaped, at most ", kMaxTemplateBody, "); nothing sent");
    body.clear();
    return false;
}

namespace {

// The template around each name, as the operations format their bodies.
constexpr char kSetNameBefore[] = "{\"name\": \"";
constexpr char kSetNameAfter[] = "\",\"leddescription\" : \"\"}";
constexpr char kProgramBefore[] = "{\"name\":\"";
constexpr char kProgramAfter[] = "\"}";

// Measures the same length as `NameBody` without building the string, so names can be checked
// before anything is sent.
bool Fits(const char* before, const std::string& text, const char* after)
{
    return std::strlen(before) + JsonEscape(text).size() + std::strlen(after) <= CTerminalInterface::kMaxTemplateBody;
}

} // namespace

bool CTerminalInterface::FitsNameBody(const std::string& name)
{
    return Fits(kSetNameBefore, name, kSetNameAfter);
}

// The store refuses program names that these bodies could not carry.
static_assert(CTerminalInterface::kMaxTemplateBody - (sizeof kProgramBefore - 1) - (sizeof kProgramAfter - 1)
    == kMostProgramNameBytes);

// A name within kMostProgramNameBytes can still be refused here when escaping adds bytes, because
// that constant counts raw bytes against the template.
bool CTerminalInterface::FitsProgramNameBody(const std::string& name)
{
    return Fits(kProgramBefore, name, kProgramAfter);
}

// Empty when the reply is missing, unreadable, or has no `name` member.
std::string CTerminalInterface::GetName()
{
    Json::Value value;
    return parse(get(Family::Plain, "/api/terminal.json"), value) ? JsonGetString(value, "name", {}) : std::string();
}

void CTerminalInterface::SetName(const std::string& name)
{
    std::string body;
    if (NameBody("SetName", kSetNameBefore, name, kSetNameAfter, body))
        put(Family::Plain, "/api/terminal", body);
}

// The raw reply is returned even when it does not parse; the parse runs only so that an unreadable
// reply is counted.
std::string CTerminalInterface::GetRtc()
{
    std::string reply = get(Family::Plain, "/api/rtc.json");
    // The caller reads the text; whether there is anything to read is counted here like for every read.
    Json::Value value;
    parse(reply, value);
    return reply;
}

// The two unnamed parameters are ignored, and `autoTime` is passed through as given.
void CTerminalInterface::SetRtc(const std::string& time, int, int, int autoTime)
{
    // A display's handling of a time zone other than 0 is its own business; we never ask for one.
    Json::Value value(Json::objectValue);
    value["isautotime"] = autoTime;
    value["isautotimezone"] = 0;
    value["time"] = time;
    value["timezone"] = 0;
    put(Family::Plain, "/api/rtc", JsonToText(value));
}

// On failure `percent` keeps whatever the caller had in it. A readable reply without `percent`
// yields 0.
bool CTerminalInterface::GetBrightness(int& percent)
{
    Json::Value value;
    if (!parse(get(Family::Vendor, "/api/get-brightness"), value))
        return false;
    percent = JsonGetInt(value, "percent", 0);
    return true;
}

bool CTerminalInterface::GetColorTemperature(int& kelvin)
{
    Json::Value value;
    if (!parse(get(Family::Plain, "/api/brightnessandcolortemp.json"), value))
        return false;
    kelvin = JsonGetInt(value, "colortemperature", 0);
    return true;
}

// Returns the value that was asked for, not one read back from the display.
int CTerminalInterface::SetBrightness(int percent)
{
    post(Family::Vendor, "/api/set-brightness", "{\"percent\":" + std::to_string(percent) + "}");
    return percent;
}

// The order matters: set the value, wait, then save it with an empty body. Saving before the wait
// could keep the old temperature.
int CTerminalInterface::SetColorTemperature(int kelvin)
{
    put(Family::Plain, "/api/colortemp", "{\"colortemp\":" + std::to_string(kelvin) + "}");
    std::this_thread::sleep_for(kColorTemperatureSettle);
    put(Family::Plain, "/api/savebrightnessandcolortemp", {});
    return kelvin;
}

// An empty reply was counted by `get`; `countUnreadable` adds only a non-empty reply that could
// not be read.
std::vector<DeviceProgram> CTerminalInterface::GetProgramList()
{
    const std::string reply = get(Family::Vendor, "/api/get-program-list");
    bool readable = false;
    std::vector<DeviceProgram> programs = ReadProgramList(reply, &readable);
    countUnreadable(reply, readable);
    return programs;
}

void CTerminalInterface::SetProgram(const std::string& name)
{
    std::string body;
    if (NameBody("SetProgram", kProgramBefore, name, kProgramAfter, body))
        post(Family::Vendor, "/api/set-program", body);
}

void CTerminalInterface::SetTestColorProgram(const std::string& color)
{
    std::string body;
    if (NameBody("SetTestColorProgram", "{\"color\":\"", color, "\"}", body))
        post(Family::Vendor, "/api/set-test-color-program", body);
}

void CTerminalInterface::SetTestRotateColorProgram()
{
    post(Family::Vendor, "/api/set-test-rotate-color-program", "{}");
}

// The refusal is logged and sends nothing, so it adds nothing to the tallies.
void CTerminalInterface::DeleteProgram(const std::string& name)
{
    // No program is stored under an empty name: such a request could only be misread.
    if (name.empty()) {
        LogErr("DeleteProgram: refused an empty program name");
        return;
    }
    std::string body;
    if (NameBody("DeleteProgram", kProgramBefore, name, kProgramAfter, body))
        post(Family::Vendor, "/api/delete-program", body);
}

// The "wifi ap" type makes the display the access point, on the given channel.
bool CTerminalInterface::SetWifiHotspot(const std::string& ssid, const std::string& password, int channel)
{
    return ApplyNetworkEntry(WifiEntry("wifi ap", ssid, password, channel));
}

bool CTerminalInterface::SetWifiClient(const std::string& ssid, const std::string& password)
{
    return ApplyNetworkEntry(WifiEntry("wifi", ssid, password, 0));
}

bool CTerminalInterface::SetLanDhcp()
{
    return ApplyNetworkEntry(NewNetworkEntry("lan", 0));
}

bool CTerminalInterface::SetLanStatic(const std::string& ip, const std::string& mask, const std::string& gateway)
{
    Json::Value entry = NewNetworkEntry("lan", 1);
    entry["ips"]["ip"] = ip;
    entry["ips"]["mask"] = mask;
    entry["ips"]["gateway"] = gateway;
    return ApplyNetworkEntry(entry);
}

// True only when the reply is exactly the acknowledgement bytes; for example, "{}" without the
// newline, or an empty reply, gives false.
bool CTerminalInterface::SetHdmiInput()
{
    return put(Family::Plain, "/api/inputmode", "{\"inputmode\":\"hdmi\"}") == kAck;
}

bool CTerminalInterface::SetDviInput()
{
    return put(Family::Plain, "/api/inputmode", "{\"inputmode\":\"dvi\"}") == kAck;
}

// Returns "usb" whatever the display replied.
QString CTerminalInterface::ActivateUsbSource()
{
    put(Family::Plain, "/api/vsns/sources/usb/vsns/usb.vsn/activated", {});
    return QStringLiteral("usb");
}

// 2 for hdmi; 0 for any other mode and also when the read fails, so a caller cannot tell DVI from
// no answer.
int CTerminalInterface::GetInputMode()
{
    Json::Value value;
    if (!parse(get(Family::Plain, "/api/inputmode.json"), value))
        return 0;
    return JsonGetString(value, "inputmode", {}) == "hdmi" ? 2 : 0;
}

std::vector<NetworkInterface> CTerminalInterface::GetNetworkInterfaces()
{
    const std::string reply = GetIfStatus();
    bool readable = false;
    std::vector<NetworkInterface> interfaces = ReadNetworkInterfaces(reply, &readable);
    countUnreadable(reply, readable);
    return interfaces;
}

// Picks the first interface that is both enabled and up. When none qualifies, a
// default-constructed interface is returned.
NetworkInterface CTerminalInterface::GetActiveInterface()
{
    for (const NetworkInterface& candidate : GetNetworkInterfaces()) {
        if (candidate.enabled && candidate.status == "up")
            return candidate;
    }
    return {};
}

// When the read fails, `x` and `y` keep the caller's values but are still clamped. For example,
// with max_width 1920 an x of 2000 becomes 1920. With no device both bounds are 0, so both values
// become 0.
void CTerminalInterface::GetOffset(int& x, int& y)
{
    Json::Value value;
    if (parse(get(Family::Vendor, "/api/get-offset"), value)) {
        x = JsonGetInt(value, "x", 0);
        y = JsonGetInt(value, "y", 0);
    }
    const int maxX = m_device ? m_device->max_width : 0;
    const int maxY = m_device ? m_device->max_height : 0;
    // Bounds below 0 would make the range empty; nothing is allowed past 0 then.
    x = std::max(0, std::min(x, maxX));
    y = std::max(0, std::min(y, maxY));
}

void CTerminalInterface::SetOffset(int x, int y)
{
    post(Family::Vendor, "/api/set-offset", "{\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) + "}");
}

// Sizes are gathered first so that each file's progress can be placed within the whole. For
// example, with files of 100 and 300 bytes, the second gets bytesBefore 100 and bytesTotal 400. A
// file whose size cannot be read counts as 0 bytes. `progress` doubles as the callback's context,
// and the result counts the files that were not sent.
int CTerminalInterface::UploadAssets(
    const QString& programName, UploadProgressCallback callback, UploadProgress* progress)
{
    const ProgramRecord program = FindProgram(programName);
    const QString assets = ProgramAssetsFolder(programName);
    const std::string utf8Name = ToUtf8(programName);
    const QString target = url(Family::Vendor, "/api/upload-asset");
    const int count = static_cast<int>(program.items.size());
    // The progress counts the bytes of every file, so a small file early on does not fill the bar.
    std::vector<std::uint64_t> sizes;
    std::uint64_t total = 0;
    for (const ProgramItem& item : program.items) {
        const qint64 size = FileSize(JoinPath(assets, AssetFileName(item.path)));
        sizes.push_back(static_cast<std::uint64_t>(std::max<qint64>(0, size)));
        total += sizes.back();
    }
    std::uint64_t before = 0;
    int notSent = 0;
    for (int i = 0; i < count; ++i) {
        const ProgramItem& item = program.items[static_cast<size_t>(i)];
        const QString path = JoinPath(assets, AssetFileName(item.path));
        const std::string fileName = ToUtf8(AssetDeviceName(item));
        if (progress) {
            progress->fileIndex = i;
            progress->fileCount = count;
            progress->fileName = ToUtf8(AssetFileName(item.path));
            progress->bytesBefore = before;
            progress->fileBytes = sizes[static_cast<size_t>(i)];
            progress->bytesTotal = total;
        }
        if (upload(target, path, fileName, {{"program-name", utf8Name}, {"file-name", fileName}}, callback, progress)
            < 0)
            ++notSent;
        before += sizes[static_cast<size_t>(i)];
    }
    return notSent;
}

// Always returns 0; the display's reply is not read.
int CTerminalInterface::UploadProgramFile(const std::string& name, const std::string& text)
{
    post(Family::Plain, "/api/program/" + EncodeProgramFileName(name) + ".vsn", text);
    return 0;
}

// Sends nothing unless the wallpaper is enabled, the assets folder exists, and the program's first
// item is a picture on disk. Only that first item is used.
void CTerminalInterface::UploadCustomWallpaper()
{
    const QString name = QString::fromLatin1(kWallpaperProgramName);
    const QString assets = ProgramAssetsFolder(name);
    if (!IsFolder(assets) || !IsWallpaperEnabled())
        return;
    const ProgramRecord program = FindProgram(name);
    if (program.items.empty())
        return;
    const QString picture = JoinPath(assets, AssetFileName(program.items.front().path));
    if (!PathExists(picture))
        return;
    // The display keeps whatever picture it gets under this one name.
    upload(url(Family::Vendor, "/utils/upload?base-dir=app-home-location"), picture, "1.png",
        {{"path", "wallpaper/1.png"}}, nullptr, nullptr);
}

// A step counts as done when m_unanswered did not grow during it. The qualified calls run this
// class's own SetRtc and SetSchedule even where a derived class overrides them. Automatic time is
// requested with the PC's local time.
ResetSteps CTerminalInterface::Reset(bool keepNetwork, bool useCustomWallpaper)
{
    // After the reset the display still follows the PC's clock and has no schedule left over.
    ResetSteps steps;
    int unansweredBefore = m_unanswered;
    CTerminalInterface::SetRtc(LocalTimeText(clock()), 0, 0, 1);
    steps.clockSet = m_unanswered == unansweredBefore;
    steps.scheduleCleared = CTerminalInterface::SetSchedule({});
    unansweredBefore = m_unanswered;
    post(Family::Vendor, "/api/reset", ResetBody(keepNetwork, useCustomWallpaper));
    steps.reset = m_unanswered == unansweredBefore;
    return steps;
}

void CTerminalInterface::Reboot()
{
    post(Family::Plain, "/api/action", "{\"command\":\"reboot\"}");
}

// Entries beyond the limit are refused outright rather than cut down, and nothing is sent.
bool CTerminalInterface::SetSchedule(std::vector<ScheduleItem> items)
{
    if (items.size() > kMostScheduleEntries) {
        LogErr("SetSchedule: refused ", static_cast<unsigned long long>(items.size()), " entries, more than a schedule "
               "can hold and be read back");
        return false;
    }
    return ScheduleAccepted(put(Family::Plain, "/api/lanschedule", BuildScheduleBody(items)));
}

std::vector<ScheduleItem> CTerminalInterface::GetSchedule()
{
    const std::string reply = get(Family::Plain, "/api/lanschedule.json");
    bool readable = false;
    std::vector<ScheduleItem> items = ReadScheduleReply(reply, &readable);
    countUnreadable(reply, readable);
    return items;
}

std::string CTerminalInterface::GetIfStatus()
{
    return get(Family::Plain, "/api/ifstatus.json");
}

// This is a read-modify-write of the whole configuration. The read is counted by `get`, and a
// non-empty reply that answered but could not be merged is counted here. Success means the display
// acknowledged the post with the exact bytes.
bool CTerminalInterface::ApplyNetworkEntry(const Json::Value& entry)
{
    HttpOutcome outcome = HttpOutcome::NoAnswer;
    const std::string reply = get(Family::Plain, "/api/network.json", &outcome);
    Json::Value document;
    // A reply that broke off may still parse; only a whole answer is the display's configuration.
    if (outcome != HttpOutcome::Answered || !BuildNetworkConfiguration(reply, entry, document)) {
        if (outcome == HttpOutcome::Answered)
            countUnreadable(reply, false);
        ++m_withheld;
        LogErr("network setting not sent to ", m_device ? m_device->ip : std::string(),
            ": its current network configuration could not be read");
        return false;
    }
    return post(Family::Plain, "/api/network", JsonToText(document)) == kAck;
}
