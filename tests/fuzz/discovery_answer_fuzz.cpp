// A discovery answer datagram. Datagrams are read up to 255 bytes, so nothing longer can reach the reader.
#include "FuzzSupport.h"
#include "devices/DeviceDiscover.h"
#include "devices/LegacyDevices.h"

namespace {

constexpr std::size_t kMaxDatagram = 255;
constexpr std::size_t kLegacySerialCut = 6;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > kMaxDatagram)
        return 0;
    std::string serial;
    std::string name;
    if (!ReadDiscoveryAnswer(AsText(data, size), serial, name))
        return 0;
    // The legacy fallback names a display after its serial.
    if (serial.size() >= kLegacySerialCut)
        (void)LegacySerials().count(serial);
    return 0;
}
