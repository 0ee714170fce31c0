#pragma once

#include "DeviceInfo.h"
#include "DeviceItem.h"
#include "DisplayProbe.h"

#include <QString>

#include <string>
#include <vector>

// A display known from a store (a group's or cascade's member, a remembered address) may have moved, and
// another display may answer at its old address now. Before a command sends the first write to such a
// display, the address is asked what display it is, as discovery and "Add Display by Address" ask; only
// the display's own serial number lets the command go on. The command asks once and keeps the answer.

struct StoredDisplayCheck {
    enum class Outcome { Confirmed, AnotherDisplay, NotFound };
    Outcome outcome = Outcome::NotFound;
    DeviceInfo answered; // what answered at the address (sn, model, panel and canvas), when anything did

    bool confirmed() const { return outcome == Outcome::Confirmed; }
};

// How long the question may take: as long as the device panel's reads.
inline constexpr int kConfirmTimeoutMs = 3000;

// Asks the address for its display's serial number and compares it with `sn`. An address that is not a
// plain one is not asked (not found). A simulated display ("127.") lives in the window's memory, where no
// other display can take its place: it is confirmed without asking.
StoredDisplayCheck ConfirmStoredDisplay(
    const AddressFetcher& fetch, const std::string& address, const std::string& sn, int timeoutMs = kConfirmTimeoutMs);

// The same for each display (its ip and sn), several side by side; the checks in the displays' order.
std::vector<StoredDisplayCheck> ConfirmStoredDisplays(
    const AddressFetcher& fetch, const std::vector<DeviceItem>& displays, int timeoutMs = kConfirmTimeoutMs);

// Why nothing was sent to the display stored at that address: "not reached: another display answers at
// 192.168.77.10" or "not found"; empty when it was confirmed.
QString NotReachedText(const StoredDisplayCheck& check, const std::string& address);
