#pragma once

#include "DeviceDiscover.h"

#include <cstdint>
#include <string>
#include <vector>

// The widest subnet a scan takes: a /22, 1022 host addresses.
inline constexpr int kWidestScanPrefix = 22;

// What the user typed to reach displays beyond the local broadcast: one address, or a subnet to scan.
struct DisplayAddressInput {
    enum class Kind { Invalid, Address, Subnet };
    Kind kind = Kind::Invalid;
    std::uint32_t address = 0; // host order; a subnet's network address
    int prefix = 32;
    std::string error; // why it was refused, in words for the user; empty unless Invalid

    // The canonical text: "192.168.1.20" or "192.168.1.0/24".
    std::string text() const;
};

// Reads "a.b.c.d" or "a.b.c.d/n" (spaces around are ignored). Refused: anything else, the loopback,
// multicast and reserved ranges, 0.0.0.0 and the broadcast address, and subnets wider than a /22; given the
// computer's own networks, also one address that is a local network's broadcast or network address, which
// would reach every display there or none. Host bits in a subnet are dropped: "192.168.1.7/24" is
// 192.168.1.0/24.
DisplayAddressInput ParseDisplayAddressInput(
    const std::string& text, const std::vector<InterfaceAddress>& localNetworks = {});

// A display address the user may give, as the address book holds it; false for anything
// ParseDisplayAddressInput would not take as one address.
bool IsDisplayAddress(const std::string& text);

// The host addresses of a subnet in ascending order: without the network and broadcast address below a
// /31. Empty for a prefix outside kWidestScanPrefix..32.
std::vector<std::uint32_t> SubnetHostAddresses(std::uint32_t network, int prefix);
