/*
 * Parses what the user typed into one display address or a subnet to scan. It refuses anything
 * that cannot reach exactly one display or is too wide to scan. ParseDisplayAddressInput trims the
 * text and splits it at the slash. A single address is checked against fixed ranges and the
 * computer's own networks; a subnet only against fixed ranges. IsDisplayAddress builds on it for
 * the address book, and SubnetHostAddresses expands an accepted subnet into the hosts a scan asks.
 */
#include "DisplayAddressInput.h"

#include "comm/UdpSocket.h"

#include <charconv>

namespace {

constexpr char kExpected[] = "Enter an IPv4 address such as 192.168.1.20 or a subnet such as 192.168.1.0/24.";

std::uint32_t MaskOf(int prefix)
{
    // Prefix 0 is handled on its own because shifting a 32-bit value by 32 is undefined. For
    // example, a prefix of 24 gives 0xFFFFFF00.
    return prefix == 0 ? 0 : ~std::uint32_t{0} << (32 - prefix);
}

std::string Trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Addresses no display can have, or that would reach far more than one display.
const char* RefusalOf(std::uint32_t address)
{
    const std::uint32_t first = address >> 24;
    if (first == 127)
        return "This address belongs to the computer itself (loopback).";
    if (first == 0 || first >= 224)
        return "This is not the address of a single display (reserved, multicast or broadcast).";
    return nullptr;
}

// The broadcast or network address of one of the computer's networks (below a /31, where both exist).
const char* LocalNetworkRefusal(std::uint32_t address, const std::vector<InterfaceAddress>& localNetworks)
{
    for (const InterfaceAddress& local : localNetworks) {
        // Skips networks too small to have separate network and broadcast addresses: a ~netmask
        // below 3 means a /31 or /32.
        if (local.loopback || local.netmask == 0 || (~local.netmask) < 3)
            continue;
        const std::uint32_t network = local.address & local.netmask;
        if (address == (network | ~local.netmask))
            return "This is the broadcast address of a local network, which reaches every display there, not the "
                   "address of a single display.";
        if (address == network)
            return "This is the address of a local network itself, not the address of a single display.";
    }
    return nullptr;
}

DisplayAddressInput Refused(std::string error)
{
    DisplayAddressInput input;
    input.error = std::move(error);
    return input;
}

} // namespace

std::string DisplayAddressInput::text() const
{
    std::string result = DottedAddress(address);
    if (kind == Kind::Subnet)
        result += '/' + std::to_string(prefix);
    return result;
}

DisplayAddressInput ParseDisplayAddressInput(
    const std::string& text, const std::vector<InterfaceAddress>& localNetworks)
{
    const std::string trimmed = Trimmed(text);
    if (trimmed.empty())
        return Refused(kExpected);
    const auto slash = trimmed.find('/');
    std::uint32_t address = 0;
    // With no slash, npos makes substr take the whole text.
    if (!ParseDottedAddress(trimmed.substr(0, slash), address))
        return Refused(kExpected);
    DisplayAddressInput input;
    if (slash == std::string::npos) {
        if (const char* refusal = RefusalOf(address))
            return Refused(refusal);
        if (const char* refusal = LocalNetworkRefusal(address, localNetworks))
            return Refused(refusal);
        input.kind = DisplayAddressInput::Kind::Address;
        input.address = address;
        return input;
    }
    const std::string prefixText = trimmed.substr(slash + 1);
    int prefix = -1;
    const auto [end, status] = std::from_chars(prefixText.data(), prefixText.data() + prefixText.size(), prefix);
    // Accepts only one or two digits with nothing after them. "/24" passes; "/024", "/+4" and
    // "/24x" do not, and 33 is out of range.
    if (prefixText.empty() || prefixText.size() > 2 || status != std::errc()
        || end != prefixText.data() + prefixText.size() || prefix < 0 || prefix > 32)
        return Refused(kExpected);
    // Width is checked before masking, so /21 and anything wider is refused whatever the address.
    if (prefix < kWidestScanPrefix)
        return Refused("The subnet is too large: at most a /22 (1024 addresses) can be scanned.");
    input.address = address & MaskOf(prefix);
    if (const char* refusal = RefusalOf(input.address))
        return Refused(refusal);
    input.kind = DisplayAddressInput::Kind::Subnet;
    input.prefix = prefix;
    return input;
}

bool IsDisplayAddress(const std::string& text)
{
    const DisplayAddressInput input = ParseDisplayAddressInput(text);
    // Called without the computer's networks, so only the fixed ranges are refused here. The
    // canonical-text comparison also refuses subnets and untrimmed spellings.
    return input.kind == DisplayAddressInput::Kind::Address && input.text() == text;
}

std::vector<std::uint32_t> SubnetHostAddresses(std::uint32_t network, int prefix)
{
    std::vector<std::uint32_t> hosts;
    if (prefix < kWidestScanPrefix || prefix > 32)
        return hosts;
    const std::uint32_t first = network & MaskOf(prefix);
    // A /22 covers 1024 addresses; a /32 covers 1.
    const std::uint32_t count = std::uint32_t{1} << (32 - prefix);
    // Below a /31 the first and last address are the network's own, never a display's.
    const std::uint32_t skip = prefix < 31 ? 1 : 0;
    // With skip set, the condition also drops the last address. A /24 yields .1 through .254,
    // which is 254 hosts, while a /31 yields both its addresses and a /32 its one.
    for (std::uint32_t i = skip; i + skip < count; ++i)
        hosts.push_back(first + i);
    return hosts;
}
