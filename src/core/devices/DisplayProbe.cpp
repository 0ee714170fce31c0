/*
 * Asks one address or many over HTTP whether a display is there, and builds its record.
 * IdentifyDisplay tries the device info pages in turn, then the legacy info page, and builds a
 * record from a legacy serial when only that page answers. ProbeAddress adds the display's name.
 * ScanDisplayAddresses runs ProbeAddress over many addresses side by side and keeps one record per
 * serial number. Every request goes through the given fetcher, so FetchAddressPage or another
 * fetcher decides how pages are fetched.
 */
#include "DisplayProbe.h"

#include "DeviceDiscover.h"
#include "LegacyDevices.h"
#include "comm/DisplayUrl.h"
#include "comm/UdpSocket.h"
#include "shell/JsonUtil.h"
#include "shell/Log.h"
#include "shell/SideBySide.h"
#include "shell/TextUtil.h"

#include <mutex>
#include <set>

namespace {

// A legacy sn drops the first six characters of the serial.
constexpr std::size_t kLegacySerialCut = 6;

// The page's text; false when the address gave no answer at all, so that nothing more is asked of it.
bool Fetch(const AddressFetcher& fetch, const std::string& address, const char* path, int timeoutMs, std::string& text)
{
    // Starts as NoAnswer, so an address that yields no URL counts as silent and the fetcher is
    // never called.
    HttpOutcome outcome = HttpOutcome::NoAnswer;
    const std::string url = DisplayUrl(address, path);
    text = url.empty() ? std::string() : fetch(url, timeoutMs, &outcome);
    // Any outcome but NoAnswer lets the probe go on, even when the text holds no record.
    return outcome != HttpOutcome::NoAnswer;
}

// A record only counts when it names a display.
bool ReadRecord(const std::string& text, DeviceInfo& record)
{
    // A parse that succeeds without an sn, such as an empty object, does not count as a display.
    return ParseDeviceInfo(text, record) && !record.sn.empty();
}

ProbeResult ProbeRecord(const AddressFetcher& fetch, const std::string& address, int timeoutMs, DeviceInfo& record)
{
    std::string text;
    // The current page is tried before the old one, and an address silent on either is given up at
    // once.
    for (const char* path : {kDeviceInfoPath, kOldDeviceInfoPath}) {
        if (!Fetch(fetch, address, path, timeoutMs, text))
            return ProbeResult::NoAnswer;
        if (ReadRecord(text, record))
            return ProbeResult::Display;
    }
    if (!Fetch(fetch, address, kLegacyInfoPath, timeoutMs, text))
        return ProbeResult::NoAnswer;
    Json::Value info;
    if (!ParseJson(text, info) || !info.isObject())
        return ProbeResult::NotDisplay;
    // The serial comes from the "info" object inside the page; an empty serial is refused as too
    // short.
    return LegacyDeviceRecord(JsonGetString(info["info"], "serialno", ""), record) ? ProbeResult::Display
                                                                                   : ProbeResult::NotDisplay;
}

} // namespace

std::string FetchAddressPage(const std::string& url, int timeoutMs, HttpOutcome* outcome)
{
    CHttpClient::Limits limits;
    limits.silenceExpected = true;
    return CHttpClient(limits).GetPageDirect(ToWide(url), timeoutMs, outcome);
}

bool LegacyDeviceRecord(const std::string& serial, DeviceInfo& record)
{
    // A serial shorter than the cut, such as five characters, cannot make an sn.
    if (serial.size() < kLegacySerialCut) {
        LogDebug("Cannot make a legacy SN of \"", serial, "\": too short");
        return false;
    }
    const bool known = LegacySerials().count(serial) != 0;
    LogDebug(serial, known ? " is a legacy SN." : " is unknown legacy SN.");
    // Starts from the fixed legacy record and then replaces its sn, so serial "ABCDEF123" becomes
    // "SLX123".
    ParseDeviceInfo(LegacyDefaultInfo, record);
    record.sn = "SLX" + serial.substr(kLegacySerialCut);
    // Serials not in the known list are still accepted, but with their model overwritten by a
    // fixed name.
    if (!known)
        record.model = "Glowpad";
    return true;
}

ProbeResult IdentifyDisplay(const AddressFetcher& fetch, const std::string& address, int timeoutMs, DeviceInfo& record)
{
    LogDebug("to get device info. ip:", address);
    const ProbeResult result = ProbeRecord(fetch, address, timeoutMs, record);
    if (result != ProbeResult::Display) {
        LogDebug(address, result == ProbeResult::NoAnswer ? " did not answer: asked again later" : " is no display");
        return result;
    }
    LogDebug("got device info. ip:", address, ", SN:", record.sn);
    // The address and connection type are set only for a display, after the record is read, so
    // they override whatever the page reported.
    record.ip = address;
    record.connectionType = ConnectionTypeForAddress(address);
    return result;
}

std::string ReadDisplayName(const AddressFetcher& fetch, const std::string& address, int timeoutMs)
{
    std::string text;
    Json::Value page;
    // Silence, a page that does not parse, or a missing name all give an empty name.
    if (!Fetch(fetch, address, kDisplayNamePath, timeoutMs, text) || !ParseJson(text, page))
        return {};
    return JsonGetString(page, "name", "");
}

bool ProbeAddress(const AddressFetcher& fetch, const std::string& address, int timeoutMs, DeviceInfo& record)
{
    LogDebug("asking the address directly: ", address);
    if (IdentifyDisplay(fetch, address, timeoutMs, record) != ProbeResult::Display)
        return false;
    // The name is fetched separately, and even an empty result replaces any name the info page
    // gave.
    record.name = ReadDisplayName(fetch, address, timeoutMs);
    return true;
}

std::vector<DeviceInfo> ScanDisplayAddresses(const std::vector<std::uint32_t>& addresses, const AddressFetcher& fetch,
    int timeoutMs, const std::function<void(std::size_t, std::size_t)>& progress, const std::atomic<bool>& cancel)
{
    // One slot per address lets workers write without locking; only the shared counter and the
    // progress callback need the mutex.
    std::vector<DeviceInfo> records(addresses.size());
    std::mutex progressMutex;
    std::size_t done = 0;
    const std::vector<char> found = RunSideBySide(addresses.size(), kMostScanRequests, [&](std::size_t i) {
        // An address reached after cancellation is not asked, counts as not found, and reports no
        // progress.
        if (cancel)
            return false;
        const bool answered = ProbeAddress(fetch, DottedAddress(addresses[i]), timeoutMs, records[i]);
        // progress runs under the lock, so calls come one at a time and done rises by one with
        // each call.
        const std::lock_guard lock(progressMutex);
        ++done;
        if (progress)
            progress(done, addresses.size());
        return answered;
    });
    std::vector<DeviceInfo> displays;
    std::set<std::string> serials;
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        // When two addresses report the same serial, as with a display answering on two addresses,
        // the record at the lower index is kept.
        if (found[i] && serials.insert(records[i].sn).second)
            displays.push_back(std::move(records[i]));
    }
    return displays;
}
