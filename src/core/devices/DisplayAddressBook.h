#pragma once

#include <QString>

#include <string>
#include <vector>

// The addresses of displays the user added by hand, "addresses.json" in the Devices data folder:
// {"addresses":["192.168.5.20", ...]}. Discovery asks each of them directly every round. No cache: every
// call reads the file afresh and every change rewrites it whole (atomically). A file that does not read
// as such a list is moved aside (never deleted) and counts as empty.

// At most this many addresses are kept (a /22 scan finds fewer); a longer file counts as damaged.
inline constexpr std::size_t kMostDisplayAddresses = 4096;

QString DisplayAddressBookPath();

// The remembered addresses in the order they were added.
std::vector<std::string> LoadDisplayAddresses();

// Appends the addresses not remembered yet. False when one is not a display address (nothing is
// written then), the book is full or the file could not be written.
bool RememberDisplayAddresses(const std::vector<std::string>& addresses);

// Forgets the address; the file is written even when it was not there. False when not written.
bool ForgetDisplayAddress(const std::string& address);
