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

// Asks one address what display it is, as discovery asks a display it heard: the device-information
// request, the older information page, then the legacy info page. Stops as soon as the address does not
// answer at all, so an empty address costs one time-out. False when no record came of it; `record` may
// then be partly filled. The record's ip and connectionType are set on success.
bool ProbeAddress(const AddressFetcher& fetch, const std::string& address, int timeoutMs, DeviceInfo& record);

// Probes each address once, at most kMostScanRequests at a time, and gives the displays found in address
// order (one per serial number). `progress(done, total)` is called after each address, from the scanning
// threads but never two at once. Once `cancel` is set no further address is asked; the ones in flight end
// within their time-out.
std::vector<DeviceInfo> ScanDisplayAddresses(const std::vector<std::uint32_t>& addresses, const AddressFetcher& fetch,
    int timeoutMs, const std::function<void(std::size_t, std::size_t)>& progress, const std::atomic<bool>& cancel);
