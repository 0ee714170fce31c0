/*
 * Checks that the display stored at an address is still the one there before anything is written
 * to it. A simulated address is confirmed at once; any other address is identified and the serial
 * it reports is compared with the stored one. The batch form runs the single check for every
 * display, at most eight at a time, and each task writes its own slot, so the results keep the
 * input order. NotReachedText turns an outcome into the reason shown to the user.
 */
#include "StoredDisplay.h"

#include "VirtualDevice.h"
#include "shell/Log.h"
#include "shell/SideBySide.h"
#include "shell/TextUtil.h"

namespace {

// Enough to ask a large group within one time-out, never a burst.
constexpr std::size_t kMostChecksAtOnce = 8;

} // namespace

StoredDisplayCheck ConfirmStoredDisplay(
    const AddressFetcher& fetch, const std::string& address, const std::string& sn, int timeoutMs)
{
    StoredDisplayCheck check;
    if (IsSimulatedAddress(address)) {
        check.outcome = StoredDisplayCheck::Outcome::Confirmed;
        return check;
    }
    // Only the serial number matters here: the name page is not asked.
    if (IdentifyDisplay(fetch, address, timeoutMs, check.answered) != ProbeResult::Display) {
        LogErr("No display answers at ", address, " for ", sn, "; nothing sent to it");
        check.outcome = StoredDisplayCheck::Outcome::NotFound;
        return check;
    }
    if (check.answered.sn != sn) {
        LogErr("Another display (", check.answered.sn, ") answers at ", address, " for ", sn, "; nothing sent to it");
        check.outcome = StoredDisplayCheck::Outcome::AnotherDisplay;
        return check;
    }
    check.outcome = StoredDisplayCheck::Outcome::Confirmed;
    return check;
}

std::vector<StoredDisplayCheck> ConfirmStoredDisplays(
    const AddressFetcher& fetch, const std::vector<DeviceItem>& displays, int timeoutMs)
{
    // Sized up front so that each task assigns only the element at its own index.
    std::vector<StoredDisplayCheck> checks(displays.size());
    RunSideBySide(displays.size(), kMostChecksAtOnce, [&](std::size_t i) {
        checks[i] = ConfirmStoredDisplay(fetch, displays[i].ip, displays[i].sn, timeoutMs);
        return true;
    });
    return checks;
}

QString NotReachedText(const StoredDisplayCheck& check, const std::string& address)
{
    switch (check.outcome) {
    case StoredDisplayCheck::Outcome::Confirmed:
        return {};
    case StoredDisplayCheck::Outcome::AnotherDisplay:
        return QStringLiteral("not reached: another display answers at ") + ToWide(address);
    case StoredDisplayCheck::Outcome::NotFound:
        return QStringLiteral("not found");
    }
    // Reached only for a value outside the enum's three outcomes; it gives the same empty text as
    // Confirmed.
    return {};
}
