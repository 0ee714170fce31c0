/*
 * Converts IPv4 addresses between dotted text and host-order integers and builds network masks
 * from prefix lengths. It also looks up, through getifaddrs, the prefix length of an address
 * configured on a local interface.
 */
#include "NetAddress.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <bit>

bool ParseIpv4(const std::string& text, std::uint32_t& address)
{
    in_addr parsed{};
    if (inet_pton(AF_INET, text.c_str(), &parsed) != 1)
        return false;
    address = ntohl(parsed.s_addr);
    return true;
}

std::string Ipv4Text(std::uint32_t address)
{
    in_addr value{};
    value.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &value, text, sizeof text);
    return text;
}

std::uint32_t PrefixMask(int prefix)
{
    // Out-of-range prefixes are handled here because shifting a 32-bit value by 32 is undefined.
    // For the general case, 24 gives ~0xff = 0xffffff00.
    if (prefix <= 0)
        return 0;
    if (prefix >= 32)
        return 0xffffffffu;
    return ~((1u << (32 - prefix)) - 1u);
}

bool InNetwork(std::uint32_t address, std::uint32_t network, int prefix)
{
    const std::uint32_t mask = PrefixMask(prefix);
    return (address & mask) == (network & mask);
}

bool LocalPrefixOf(const std::string& address, int& prefix)
{
    std::uint32_t wanted = 0;
    if (!ParseIpv4(address, wanted))
        return false;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    bool found = false;
    for (const ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !entry->ifa_netmask)
            continue;
        const auto* own = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if (ntohl(own->sin_addr.s_addr) != wanted)
            continue;
        const auto* mask = reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask);
        prefix = std::popcount(ntohl(mask->sin_addr.s_addr));
        found = true;
    }
    freeifaddrs(list);
    return found;
}
