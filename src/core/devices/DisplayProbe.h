#pragma once

#include "DeviceInfo.h"
#include "comm/CHttpClient.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The pages that tell what display answers at an address.
inline constexpr char kDeviceInfoPath[] = "/lumaslab_api/api/get-device-info";
inline constexpr char kOldDeviceInfoPath[] = "/device_info.html";
inline constexpr char kLegacyInfoPath[] = "/api/info.json";
// The information pages do not carry the display's name; this page does, as the device panel reads it.
inline constexpr char kDisplayNamePath[] = "/api/terminal.json";

// A subnet scan keeps this many requests in flight and gives each address this long to answer: a /24
// takes about eight waves of time-outs.
inline constexpr std::size_t kMostScanRequests = 32;
inline constexpr int kScanTimeoutMs = 1000;

// Fetches a text with a time-out and says how the exchange ended; empty when nothing usable came back.
using AddressFetcher = std::function<std::string(const std::string& url, int timeoutMs, HttpOutcome* outcome)>;

// The application's fetcher: one GET through CHttpClient; an address that does not answer is a Debug record,
// not an error (most addresses of a scanned subnet hold no display).
std::string FetchAddressPage(const std::string& url, int timeoutMs, HttpOutcome* outcome);

// The record of a legacy display that serves no info page, from the serial it reports (the UDP answer's, or
// "serialno" of "/api/info.json"). False when the serial is too short to make one.
bool LegacyDeviceRecord(const std::string& serial, DeviceInfo& record);

// What asking an address for its identity came to.
enum class ProbeResult {
    Display, // an information page, or the legacy page, named a display
    NotDisplay, // the address answered, but none of the pages named a display
    NoAnswer, // a page got no answer at all: nothing is known yet, ask again later
};

// Asks one address what display it is: the device-information request, the older information page, then
// the legacy info page, whose serial makes a legacy record. Stops as soon as the address does not answer
// at all, so an empty (or slow) address costs one time-out and is never taken for a legacy display.
// `record` may be partly filled unless the result is Display; then its ip and connectionType are set.
ProbeResult IdentifyDisplay(const AddressFetcher& fetch, const std::string& address, int timeoutMs, DeviceInfo& record);

// The display's name from its name page; empty when it gives none.
std::string ReadDisplayName(const AddressFetcher& fetch, const std::string& address, int timeoutMs);

// A display found at an address the user gave (or a scan reached): its identity, then its name, read
// the same way discovery reads them. False when no display answered there.
bool ProbeAddress(const AddressFetcher& fetch, const std::string& address, int timeoutMs, DeviceInfo& record);

// Probes each address once, at most kMostScanRequests at a time, and gives the displays found in address
// order (one per serial number), each with its name. `progress(done, total)` is called after each address,
// from the scanning threads but never two at once. Once `cancel` is set no further address is asked; the
// ones in flight end within their time-out.
std::vector<DeviceInfo> ScanDisplayAddresses(const std::vector<std::uint32_t>& addresses, const AddressFetcher& fetch,
    int timeoutMs, const std::function<void(std::size_t, std::size_t)>& progress, const std::atomic<bool>& cancel);
