#pragma once

#include <cstdint>
#include <string>

// IPv4 helpers; addresses in host byte order.
bool ParseIpv4(const std::string& text, std::uint32_t& address);
std::string Ipv4Text(std::uint32_t address);
std::uint32_t PrefixMask(int prefix);
bool InNetwork(std::uint32_t address, std::uint32_t network, int prefix);
// The prefix length of an address configured on one of this host's interfaces; false when none has it.
bool LocalPrefixOf(const std::string& address, int& prefix);
