/*
 * Simulates one display's HTTP service and its discovery replies. The constructor fills in the
 * factory state and builds a table from "METHOD path" to page methods. handle copies the faults
 * and may answer at once with a hold, a reset or an error. Otherwise it routes the request under
 * the mutex to a page that reads or changes m_state, and afterwards faults may replace the body or
 * cut it short. Uploaded files are moved from their spool paths into the storage folder. A reset
 * removes stored assets and returns to the factory state, keeping the counters, the wallpaper and,
 * on request, the network.
 */
#include "SimDisplay.h"

#include "NetAddress.h"
#include "shell/JsonUtil.h"

#include <QDateTime>
#include <QString>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Vendor pages sit under this prefix; the other pages use the bare /api family.
constexpr char kVendor[] = "/lumaslab_api";
// A path under this prefix that ends in .vsn carries a program file, named by the percent-encoded
// text in between.
constexpr char kProgramFilePrefix[] = "/api/program/";
// Used both to print the simulated clock and to parse a new time, so a time that is read can be
// sent back unchanged.
constexpr char kTimeFormat[] = "yyyy-MM-dd HH:mm:ss";
// What a broken display firmware might send: cut off in the middle of a member.
constexpr char kMalformedBody[] = "{\"sn\": \"LX10\", \"name\": \"Lob";

// Wraps a JSON value as a 200 reply whose body is the text JsonToText makes of it.
HttpResponse JsonReply(const Json::Value& value)
{
    return {200, "application/json", JsonToText(value)};
}

// The acknowledgement callers compare byte for byte.
HttpResponse Ack()
{
    return {200, "application/json", "{}\n"};
}

// Error replies keep the JSON content type and put the reason under "error", e.g. {"error": "no
// such page"} with status 404.
HttpResponse Refuse(int status, const std::string& reason)
{
    Json::Value value(Json::objectValue);
    value["error"] = reason;
    return {status, "application/json", JsonToText(value)};
}

// True only when the body parses and is a JSON object; an array or a bare number fails just like
// bad JSON.
bool BodyObject(const HttpRequest& request, Json::Value& value)
{
    return ParseJson(request.body, value) && value.isObject();
}

bool OneComponent(const std::string& name)
{
    // Accepts a single path component. It rejects empty, ".", ".." and any name holding '/', '\\'
    // or a NUL byte, so a name joined onto a folder stays inside it. The NUL needs the explicit
    // length 3, because a plain literal would stop at it.
    return !name.empty() && name != "." && name != ".."
        && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// Value of one hexadecimal digit in either case, or -1 for any other character.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes %XX escapes only, and '+' stays as it is. A '%' without two hex digits after it fails
// the whole name: "Lobby%20A" gives "Lobby A", while "Lobby%2" and "Lobby%zz" fail.
bool PercentDecode(const std::string& text, std::string& decoded)
{
    decoded.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Two characters must follow the '%', so i + 2 must still be an index inside the text.
        if (i + 2 >= text.size() || HexDigit(text[i + 1]) < 0 || HexDigit(text[i + 2]) < 0)
            return false;
        decoded += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
        // Skips the two digits; the loop's own increment then moves past the last one.
        i += 2;
    }
    return true;
}

std::string MacFor(const std::string& address, int interfaceNumber)
{
    std::uint32_t value = 0;
    ParseIpv4(address, value);
    char text[32];
    std::snprintf(text, sizeof text, "02:%02x:%02x:%02x:%02x:%02x", interfaceNumber, (value >> 24) & 0xff,
        (value >> 16) & 0xff, (value >> 8) & 0xff, value & 0xff);
    return text;
}

} // namespace

SimDisplay::SimDisplay(
    std::string address, int prefix, int port, DisplayState factory, DisplayFaults faults, std::string storageFolder)
    : m_address(std::move(address)),
      m_prefix(prefix),
      m_port(port),
      m_folder(std::move(storageFolder)),
      m_factory(std::move(factory)),
      m_faults(std::move(faults))
{
    // Defaults are filled into the factory state before it is copied, so a later reset returns to
    // the same filled-in values.
    m_factory.fillDefaults(m_address);
    m_state = m_factory;
    const std::string vendor = kVendor;
    // Keys are "METHOD path", built the same way route builds its lookup. A path missing here
    // answers 404, or 405 when it is listed under another method.
    m_pages = {
        {"GET " + vendor + "/api/get-device-info", &SimDisplay::getDeviceInfo},
        {"GET /device_info.html", &SimDisplay::getDeviceInfoHtml},
        {"GET /api/info.json", &SimDisplay::getInfo},
        {"GET /api/terminal.json", &SimDisplay::getTerminal},
        {"PUT /api/terminal", &SimDisplay::putTerminal},
        {"GET /api/rtc.json", &SimDisplay::getRtc},
        {"PUT /api/rtc", &SimDisplay::putRtc},
        {"GET " + vendor + "/api/get-brightness", &SimDisplay::getBrightness},
        {"POST " + vendor + "/api/set-brightness", &SimDisplay::setBrightness},
        {"GET /api/brightnessandcolortemp.json", &SimDisplay::getBrightnessAndColorTemp},
        {"PUT /api/colortemp", &SimDisplay::putColorTemp},
        {"PUT /api/savebrightnessandcolortemp", &SimDisplay::putSaveColorTemp},
        {"GET /api/inputmode.json", &SimDisplay::getInputMode},
        {"PUT /api/inputmode", &SimDisplay::putInputMode},
        {"GET " + vendor + "/api/get-offset", &SimDisplay::getOffset},
        {"POST " + vendor + "/api/set-offset", &SimDisplay::setOffset},
        {"GET /api/ifstatus.json", &SimDisplay::getIfStatus},
        {"GET /api/network.json", &SimDisplay::getNetwork},
        {"POST /api/network", &SimDisplay::postNetwork},
        {"GET " + vendor + "/api/get-program-list", &SimDisplay::getProgramList},
        {"POST " + vendor + "/api/set-program", &SimDisplay::setProgram},
        {"POST " + vendor + "/api/delete-program", &SimDisplay::deleteProgram},
        {"POST " + vendor + "/api/set-test-color-program", &SimDisplay::setTestColor},
        {"POST " + vendor + "/api/set-test-rotate-color-program", &SimDisplay::setTestRotate},
        {"PUT /api/vsns/sources/usb/vsns/usb.vsn/activated", &SimDisplay::activateUsb},
        {"POST " + vendor + "/api/upload-asset", &SimDisplay::uploadAsset},
        {"POST " + vendor + "/utils/upload", &SimDisplay::uploadWallpaper},
        {"POST " + vendor + "/api/reset", &SimDisplay::postReset},
        {"POST /api/action", &SimDisplay::postAction},
        {"PUT /api/lanschedule", &SimDisplay::putSchedule},
        {"GET /api/lanschedule.json", &SimDisplay::getSchedule},
    };
}

// Faults are copied under the lock and then checked without it, so a setFaults that arrives
// meanwhile applies from the next request on. The checks run in a fixed order: holding with no
// answer wins over a reset, a reset wins over a forced status, and a forced status wins over
// hiding every page. Delay and trickle are set even in those cases.
HttpReply SimDisplay::handle(HttpRequest& request)
{
    const DisplayFaults faults = this->faults();
    HttpReply reply;
    const bool hit = faults.hits(request.method, request.path);
    if (hit) {
        reply.delayMs = faults.delayMs;
        reply.trickleMs = faults.trickleMs;
        if (faults.noAnswer) {
            reply.action = HttpReply::Action::Hold;
            return reply;
        }
        if (faults.reset) {
            reply.action = HttpReply::Action::Reset;
            return reply;
        }
        if (faults.status != 0) {
            reply.response = Refuse(faults.status, "simulated fault");
            return reply;
        }
        if (faults.noPages) {
            reply.response = Refuse(404, "no such page");
            return reply;
        }
    }
    {
        std::lock_guard lock(m_mutex);
        // The page still runs when a later fault replaces its body, so a write is applied even
        // when the client sees a broken or scripted reply.
        reply.response = route(request);
    }
    if (hit && faults.malformed)
        reply.response = {200, "application/json", kMalformedBody};
    // Checked after the malformed body, so a scripted reply wins when both are set.
    if (hit && faults.hasReply)
        reply.response = {200, "application/json", faults.reply};
    if (hit)
        reply.cutAfter = faults.cutAfter;
    return reply;
}

HttpResponse SimDisplay::route(HttpRequest& request)
{
    // Program uploads are matched by the shape of the path rather than by the table, e.g. "POST
    // /api/program/Lobby.vsn"; any other method on such a path gets 405.
    if (request.path.rfind(kProgramFilePrefix, 0) == 0 && request.path.size() > 4
        && request.path.compare(request.path.size() - 4, 4, ".vsn") == 0) {
        return request.method == "POST" ? postProgramFile(request) : Refuse(405, "method not allowed");
    }
    const auto page = m_pages.find(request.method + " " + request.path);
    if (page != m_pages.end())
        return (this->*page->second)(request);
    // The path may be known under another method: every key is scanned and the text after its
    // first space is compared.
    for (const auto& [key, handler] : m_pages) {
        if (key.substr(key.find(' ') + 1) == request.path)
            return Refuse(405, "method not allowed");
    }
    return Refuse(404, "no such page");
}

std::vector<std::string> SimDisplay::discoveryAnswers(std::string& from)
{
    // Runs under the same mutex as the pages, so a name change made by putTerminal shows in the
    // next answer.
    std::lock_guard lock(m_mutex);
    if (m_faults.silent)
        return {};
    // answerFrom lets the answers leave from another address than the display's own.
    from = m_faults.answerFrom.empty() ? m_address : m_faults.answerFrom;
    std::vector<std::string> answers;
    const auto answer = [&](const std::string& serial) {
        Json::Value value(Json::objectValue);
        value["serial"] = serial;
        value["terminateName"] = m_state.name;
        std::string payload = JsonToText(value);
        payload.pop_back(); // a datagram, not a line
        answers.push_back(std::move(payload));
    };
    // A scripted udpAnswer replaces the regular answer as raw text; the flood answers below are
    // added either way.
    if (!m_faults.udpAnswer.empty())
        answers.push_back(m_faults.udpAnswer);
    else
        answer(m_state.udpSerial);
    // The counter lives on across calls. With floodSerials 2, the first request gets
    // FLOOD0000000000 and FLOOD0000000001, and the next gets FLOOD0000000002 and FLOOD0000000003.
    for (int i = 0; i < m_faults.floodSerials; ++i) {
        char serial[32];
        std::snprintf(serial, sizeof serial, "FLOOD%010llu", static_cast<unsigned long long>(m_madeUpSerials++));
        answer(serial);
    }
    return answers;
}

DisplayFaults SimDisplay::faults() const
{
    std::lock_guard lock(m_mutex);
    return m_faults;
}

void SimDisplay::setFaults(DisplayFaults faults)
{
    std::lock_guard lock(m_mutex);
    m_faults = std::move(faults);
}

bool SimDisplay::mergeState(const Json::Value& value, std::string& error)
{
    std::lock_guard lock(m_mutex);
    return m_state.merge(value, error);
}

Json::Value SimDisplay::toJson() const
{
    std::lock_guard lock(m_mutex);
    Json::Value value = m_state.toJson();
    value["ip"] = m_address;
    value["prefix"] = m_prefix;
    value["port"] = m_port;
    value["faults"] = m_faults.toJson();
    return value;
}

// Called only from pages, which run while handle already holds m_mutex, so it takes no lock of its
// own.
Json::Value SimDisplay::deviceInfo() const
{
    Json::Value info(Json::objectValue);
    info["sn"] = m_state.sn;
    info["model"] = m_state.model;
    info["width"] = m_state.width;
    info["height"] = m_state.height;
    info["controller"] = m_state.controller;
    info["port_count"] = m_state.portCount;
    info["max_width"] = m_state.maxWidth;
    info["max_height"] = m_state.maxHeight;
    info["default_canvas_width"] = m_state.canvasWidth;
    info["default_canvas_height"] = m_state.canvasHeight;
    if (!m_faults.infoWithoutName)
        info["name"] = m_state.name;
    return info;
}

HttpResponse SimDisplay::getDeviceInfo(HttpRequest&)
{
    // With legacy, both device-info pages are gone; oldInfo hides only this vendor page and leaves
    // the .html one.
    if (m_faults.legacy || m_faults.oldInfo)
        return Refuse(404, "no such page");
    return JsonReply(deviceInfo());
}

HttpResponse SimDisplay::getDeviceInfoHtml(HttpRequest&)
{
    if (m_faults.legacy)
        return Refuse(404, "no such page");
    return JsonReply(deviceInfo());
}

HttpResponse SimDisplay::getInfo(HttpRequest&)
{
    Json::Value info(Json::objectValue);
    info["serialno"] = m_state.udpSerial;
    info["name"] = m_state.name;
    info["model"] = m_state.model;
    Json::Value value(Json::objectValue);
    value["info"] = info;
    return JsonReply(value);
}

HttpResponse SimDisplay::getTerminal(HttpRequest&)
{
    Json::Value value(Json::objectValue);
    value["name"] = m_state.name;
    value["leddescription"] = "";
    return JsonReply(value);
}

HttpResponse SimDisplay::putTerminal(HttpRequest& request)
{
    Json::Value body;
    if (!BodyObject(request, body) || !body["name"].isString())
        return Refuse(400, "expected {\"name\": text}");
    m_state.name = body["name"].asString();
    return Ack();
}

HttpResponse SimDisplay::getRtc(HttpRequest&)
{
    // The simulated clock is the host's clock plus a stored offset, so it keeps running between
    // requests.
    const QDateTime now = QDateTime::currentDateTime().addSecs(m_state.clockOffsetSeconds);
    Json::Value value(Json::objectValue);
    value["time"] = now.toString(QString::fromLatin1(kTimeFormat)).toStdString();
    value["timezone"] = m_state.timezone;
    value["isautotime"] = m_state.isAutoTime;
    value["isautotimezone"] = m_state.isAutoTimezone;
    return JsonReply(value);
}

HttpResponse SimDisplay::putRtc(HttpRequest& request)
{
    Json::Value body;
    if (!BodyObject(request, body) || !body["time"].isString())
        return Refuse(400, "expected {\"time\": \"yyyy-MM-dd HH:mm:ss\", ...}");
    const QDateTime time
        = QDateTime::fromString(QString::fromStdString(body["time"].asString()), QString::fromLatin1(kTimeFormat));
    if (!time.isValid())
        return Refuse(400, "time not in the form yyyy-MM-dd HH:mm:ss");
    // Stores the difference to the host's clock. Setting 12:05:00 while the host reads 12:00:00
    // gives 300, and every later read adds 300 seconds.
    m_state.clockOffsetSeconds = QDateTime::currentDateTime().secsTo(time);
    // Missing flags keep their current values, which are passed as the fallback.
    m_state.isAutoTime = JsonGetInt(body, "isautotime", m_state.isAutoTime);
    m_state.isAutoTimezone = JsonGetInt(body, "isautotimezone", m_state.isAutoTimezone);
    const Json::Value& zone = body["timezone"];
    // A numeric timezone is kept as its decimal text, so both forms read back as a string; any
    // other type leaves the zone unchanged.
    if (zone.isInt())
        m_state.timezone = std::to_string(zone.asInt());
    else if (zone.isString())
        m_state.timezone = zone.asString();
    return Ack();
}

HttpResponse SimDisplay::getBrightness(HttpRequest&)
{
    Json::Value value(Json::objectValue);
    value["percent"] = m_state.brightness;
    return JsonReply(value);
}

HttpResponse SimDisplay::setBrightness(HttpRequest& request)
{
    Json::Value body;
    // Accepts only whole numbers from 0 to 100; 101, -1 or 50.5 are refused, and the brightness
    // stays as it was.
    if (!BodyObject(request, body) || !body["percent"].isInt() || body["percent"].asInt() < 0
        || body["percent"].asInt() > 100)
        return Refuse(400, "expected {\"percent\": 0..100}");
    m_state.brightness = body["percent"].asInt();
    return Ack();
}

HttpResponse SimDisplay::getBrightnessAndColorTemp(HttpRequest&)
{
    Json::Value value(Json::objectValue);
    value["brightness"] = m_state.brightness;
    value["colortemperature"] = m_state.colorTemperature;
    return JsonReply(value);
}

HttpResponse SimDisplay::putColorTemp(HttpRequest& request)
{
    Json::Value body;
    if (!BodyObject(request, body) || !body["colortemp"].isInt())
        return Refuse(400, "expected {\"colortemp\": kelvin}");
    m_state.colorTemperature = body["colortemp"].asInt();
    return Ack();
}

HttpResponse SimDisplay::putSaveColorTemp(HttpRequest&)
{
    // Saving copies the current colour temperature; putColorTemp on its own changes only the live
    // value.
    m_state.savedColorTemperature = m_state.colorTemperature;
    return Ack();
}

HttpResponse SimDisplay::getInputMode(HttpRequest&)
{
    Json::Value value(Json::objectValue);
    value["inputmode"] = m_state.inputMode;
    return JsonReply(value);
}

HttpResponse SimDisplay::putInputMode(HttpRequest& request)
{
    Json::Value body;
    if (!BodyObject(request, body))
        return Refuse(400, "expected {\"inputmode\": \"hdmi\" or \"dvi\"}");
    // A missing or non-text mode reads as empty and falls into the refusal below.
    const std::string mode = JsonGetString(body, "inputmode", {});
    if (mode != "hdmi" && mode != "dvi")
        return Refuse(400, "expected {\"inputmode\": \"hdmi\" or \"dvi\"}");
    m_state.inputMode = mode;
    return Ack();
}

HttpResponse SimDisplay::getOffset(HttpRequest&)
{
    Json::Value value(Json::objectValue);
    value["x"] = m_state.offsetX;
    value["y"] = m_state.offsetY;
    return JsonReply(value);
}

HttpResponse SimDisplay::setOffset(HttpRequest& request)
{
    Json::Value body;
    if (!BodyObject(request, body) || !body["x"].isInt() || !body["y"].isInt())
        return Refuse(400, "expected {\"x\": n, \"y\": n}");
    m_state.offsetX = body["x"].asInt();
    m_state.offsetY = body["y"].asInt();
    return Ack();
}

HttpResponse SimDisplay::getIfStatus(HttpRequest&)
{
    // Builds interface status from the stored network settings. Each entry of "types" gets a
    // numbered MAC. An enabled entry gets its configured addresses when it is static and has an
    // ip; otherwise its addresses are derived from the display's own address and prefix.
    std::uint32_t own = 0;
    ParseIpv4(m_address, own);
    const std::uint32_t mask = PrefixMask(m_prefix);
    Json::Value types(Json::arrayValue);
    int number = 0;
    for (const Json::Value& entry : m_state.network["types"]) {
        const std::string type = JsonGetString(entry, "type", {});
        const bool enabled = JsonGetInt(entry, "enabled", 0) != 0;
        const bool isStatic = JsonGetInt(entry, "isstatic", 0) != 0;
        Json::Value status(Json::objectValue);
        status["type"] = type;
        status["enabled"] = enabled ? 1 : 0;
        status["operstate"] = enabled ? "up" : "down";
        // The pre-increment makes the first entry interface 1 and the second interface 2, in the
        // order of "types".
        status["mac"] = MacFor(m_address, ++number);
        Json::Value ips(Json::objectValue);
        if (enabled) {
            const Json::Value& configured = entry["ips"];
            if (isStatic && configured.isObject() && configured["ip"].isString()) {
                ips = configured;
            } else {
                ips["ip"] = m_address;
                ips["mask"] = Ipv4Text(mask);
                ips["gateway"] = Ipv4Text((own & mask) + 1);
            }
            std::uint32_t ip = 0;
            std::uint32_t ipMask = 0;
            if (ParseIpv4(JsonGetString(ips, "ip", {}), ip) && ParseIpv4(JsonGetString(ips, "mask", {}), ipMask))
                ips["broadcast"] = Ipv4Text(ip | ~ipMask);
        }
        status["ips"] = ips;
        if (type == "wifi ap") {
            status["SSID"] = JsonGetString(entry, "SSID", {});
            status["pass"] = JsonGetString(entry, "pass", {});
            status["channel"] = JsonGetInt(entry, "channel", 0);
        } else if (type == "wifi") {
            status["currentap"] = enabled ? JsonGetString(entry, "SSID", {}) : std::string();
        } else if (type == "lan") {
            status["mode"] = isStatic ? "static" : "dhcp";
        }
        types.append(status);
    }
    Json::Value value(Json::objectValue);
    value["types"] = types;
    return JsonReply(value);
}

HttpResponse SimDisplay::getNetwork(HttpRequest&)
{
    return JsonReply(m_state.network);
}

HttpResponse SimDisplay::postNetwork(HttpRequest& request)
{
    Json::Value body;
    if (!BodyObject(request, body) || !body["types"].isArray())
        return Refuse(400, "expected {\"types\": [...]}");
    // Every entry is checked before anything is stored, so a refused request leaves the previous
    // settings whole.
    for (const Json::Value& entry : body["types"]) {
        if (!entry.isObject() || !entry["type"].isString())
            return Refuse(400, "every entry of \"types\" needs a \"type\" text");
    }
    // The whole body is kept as sent, and getNetwork hands it back unchanged.
    m_state.network = body;
    return Ack();
}

HttpResponse SimDisplay::getProgramList(HttpRequest&)
{
    Json::Value data(Json::arrayValue);
    for (const StoredProgram& program : m_state.programs)
        data.append(m_state.programJson(program));
    Json::Value value(Json::objectValue);
    value["data"] = data;
    return JsonReply(value);
}

HttpResponse SimDisplay::setProgram(HttpRequest& request)
{
    Json::Value body;
    if (!BodyObject(request, body) || !body["name"].isString())
        return Refuse(400, "expected {\"name\": text}");
    const std::string name = body["name"].asString();
    // Only a stored program can be played; an unknown name leaves both playing and showing as they
    // were.
    for (const StoredProgram& program : m_state.programs) {
        if (program.name == name) {
            m_state.playing = name;
            m_state.showing = "program";
            return Ack();
        }
    }
    return Refuse(404, "no program of that name");
}

HttpResponse SimDisplay::deleteProgram(HttpRequest& request)
{
    Json::Value body;
    if (!BodyObject(request, body) || !body["name"].isString())
        return Refuse(400, "expected {\"name\": text}");
    const std::string name = body["name"].asString();
    // Erasing invalidates the iterator, which is why every path after the erase returns at once.
    for (auto program = m_state.programs.begin(); program != m_state.programs.end(); ++program) {
        if (program->name != name)
            continue;
        // Reserved programs stay in the list and keep their files.
        if (program->isReserved)
            return Refuse(403, "a reserved program cannot be deleted");
        m_state.programs.erase(program);
        m_state.programFiles.erase(name);
        if (m_state.playing == name)
            m_state.playing.clear();
        return Ack();
    }
    return Refuse(404, "no program of that name");
}

HttpResponse SimDisplay::setTestColor(HttpRequest& request)
{
    Json::Value body;
    if (!BodyObject(request, body) || !body["color"].isString())
        return Refuse(400, "expected {\"color\": text}");
    m_state.showing = "test-color:" + body["color"].asString();
    return Ack();
}

HttpResponse SimDisplay::setTestRotate(HttpRequest&)
{
    m_state.showing = "test-rotate";
    return Ack();
}

HttpResponse SimDisplay::activateUsb(HttpRequest&)
{
    m_state.showing = "usb";
    return Ack();
}

HttpResponse SimDisplay::postProgramFile(HttpRequest& request)
{
    // Cuts off the prefix and the 4-character .vsn suffix: "/api/program/Lobby%20A.vsn" leaves
    // "Lobby%20A", which decodes to "Lobby A".
    const std::string encoded
        = request.path.substr(sizeof kProgramFilePrefix - 1, request.path.size() - (sizeof kProgramFilePrefix - 1) - 4);
    std::string name;
    if (!PercentDecode(encoded, name) || !OneComponent(name))
        return Refuse(400, "bad program name");
    // An incomplete body is checked after the name, so a bad name reports 400 even when the body
    // was also too large.
    if (!request.bodyComplete)
        return Refuse(413, "program file too large");
    StoredFile file;
    file.size = request.bodySize;
    file.md5 = request.bodyMd5;
    file.text = request.body;
    m_state.programFiles[name] = file;
    StoredProgram* entry = nullptr;
    // Looks for an existing program of the same name, so a new upload replaces its file data
    // instead of adding a second entry.
    for (StoredProgram& program : m_state.programs) {
        if (program.name == name)
            entry = &program;
    }
    if (!entry) {
        m_state.programs.push_back({});
        entry = &m_state.programs.back();
        entry->name = name;
    }
    entry->filename = name + ".vsn";
    // Sizes above 2147483647 are clamped so they fit the int field.
    entry->size = static_cast<int>(std::min<std::uint64_t>(file.size, 0x7fffffff));
    entry->md5 = file.md5;
    entry->storageType = "lan";
    // A test picture (a display's identity, a cascade's numbers) shows as it arrives; other programs wait
    // for "set-program".
    if (name.rfind("$SYS$", 0) == 0) {
        m_state.playing = name;
        m_state.showing = "program";
    }
    return Ack();
}

bool SimDisplay::keepFile(FormPart& part, const std::string& subFolder, const std::string& fileName, StoredFile& stored)
{
    // Both mkdir calls may fail because the folder already exists; only the rename decides
    // success.
    const std::string folder = m_folder + "/" + subFolder;
    ::mkdir(m_folder.c_str(), 0755);
    ::mkdir(folder.c_str(), 0755);
    const std::string target = folder + "/" + fileName;
    if (std::rename(part.spoolPath.c_str(), target.c_str()) != 0)
        return false;
    // Cleared so the part no longer refers to a file that now lives at target.
    part.spoolPath.clear();
    stored.path = target;
    stored.size = part.size;
    stored.md5 = part.md5;
    return true;
}

HttpResponse SimDisplay::uploadAsset(HttpRequest& request)
{
    if (!request.multipart || !request.multipartValid)
        return Refuse(400, "expected a complete multipart/form-data body");
    FormPart* file = nullptr;
    // Only the first file part is stored; any later file parts are ignored.
    for (FormPart& part : request.parts) {
        if (part.isFile && !file)
            file = &part;
    }
    if (!file)
        return Refuse(400, "no file part");
    const FormPart* fileNameField = request.part("file-name");
    // A "file-name" field overrides the name carried by the file part.
    const std::string fileName = fileNameField ? fileNameField->value : file->fileName;
    if (!OneComponent(fileName))
        return Refuse(400, "bad file name");
    StoredFile stored;
    if (const FormPart* program = request.part("program-name"))
        stored.programName = program->value;
    if (!keepFile(*file, "assets", fileName, stored))
        return Refuse(500, "cannot store the file");
    // An earlier asset of the same name is replaced in the map.
    m_state.assets[fileName] = stored;
    return Ack();
}

HttpResponse SimDisplay::uploadWallpaper(HttpRequest& request)
{
    if (!request.multipart || !request.multipartValid)
        return Refuse(400, "expected a complete multipart/form-data body");
    FormPart* file = nullptr;
    for (FormPart& part : request.parts) {
        if (part.isFile && !file)
            file = &part;
    }
    const FormPart* path = request.part("path");
    if (!file || !path)
        return Refuse(400, "expected a \"path\" field and a file part");
    // Only the last component of the path names the stored file: "/data/wall.jpg" gives
    // "wall.jpg". A path with no '/' is used whole, because npos + 1 wraps to 0.
    const std::string fileName = path->value.substr(path->value.rfind('/') + 1);
    if (!OneComponent(fileName))
        return Refuse(400, "bad path");
    StoredFile stored;
    if (!keepFile(*file, "wallpaper", fileName, stored))
        return Refuse(500, "cannot store the file");
    // The full given path is kept in the record, set after keepFile has filled in the rest.
    stored.programName = path->value;
    m_state.wallpaper = stored;
    return Ack();
}

// Deletes the files of the given state's assets from disk; the wallpaper file is left in place.
void SimDisplay::removeStoredFiles(const DisplayState& state) const
{
    for (const auto& [name, file] : state.assets) {
        if (!file.path.empty())
            ::unlink(file.path.c_str());
    }
}

HttpResponse SimDisplay::postReset(HttpRequest& request)
{
    Json::Value body;
    if (!BodyObject(request, body))
        return Refuse(400, "expected a JSON object");
    // A flag counts only when it is a JSON boolean; a missing flag, or a value of 1 or "true",
    // means false.
    const bool keepNetwork = body["keep-network-setting"].isBool() && body["keep-network-setting"].asBool();
    const bool useWallpaper = body["use-custom-wallpaper"].isBool() && body["use-custom-wallpaper"].asBool();
    // Asset files are removed before m_state is replaced, while their paths are still known.
    removeStoredFiles(m_state);
    DisplayState next = m_factory;
    if (keepNetwork)
        next.network = m_state.network;
    // The uploaded wallpaper survives every reset. It is marked in use only when the request asks
    // for it and one was uploaded, judged by a non-empty md5.
    next.wallpaper = m_state.wallpaper;
    next.wallpaperInUse = useWallpaper && !m_state.wallpaper.md5.empty();
    // Reset and reboot counts carry over, and the last reset body is kept, so they can be read
    // back through toJson.
    next.resets = m_state.resets + 1;
    next.lastResetBody = request.body;
    next.reboots = m_state.reboots;
    m_state = std::move(next);
    return Ack();
}

HttpResponse SimDisplay::postAction(HttpRequest& request)
{
    Json::Value body;
    // Any command other than "reboot" is refused. A reboot only raises the counter; nothing else
    // in the state changes.
    if (!BodyObject(request, body) || JsonGetString(body, "command", {}) != "reboot")
        return Refuse(400, "expected {\"command\":\"reboot\"}");
    ++m_state.reboots;
    return Ack();
}

HttpResponse SimDisplay::putSchedule(HttpRequest& request)
{
    Json::Value body;
    // This page answers in its own form, with a "code" member in the body, both on error and on
    // success.
    if (!BodyObject(request, body) || !body["contentsSchedule"].isArray()) {
        Json::Value refused(Json::objectValue);
        refused["code"] = 400;
        refused["error"] = "expected {\"commandSchedule\": [...], \"contentsSchedule\": [...]}";
        return {400, "application/json", JsonToText(refused)};
    }
    m_state.contentsSchedule = body["contentsSchedule"];
    // commandSchedule is optional and becomes an empty array when it is absent.
    m_state.commandSchedule = body.get("commandSchedule", Json::Value(Json::arrayValue));
    Json::Value value(Json::objectValue);
    value["code"] = 200;
    return JsonReply(value);
}

HttpResponse SimDisplay::getSchedule(HttpRequest&)
{
    Json::Value data(Json::objectValue);
    data["commandSchedule"] = m_state.commandSchedule;
    data["contentsSchedule"] = m_state.contentsSchedule;
    Json::Value value(Json::objectValue);
    value["data"] = data;
    return JsonReply(value);
}
