// The group store "groups.json" as it is found on disk. A store that does not read is moved aside, so the
// bytes are written afresh for each reader and the store is cleared after every input.
#include "FuzzSupport.h"
#include "comm/DisplayUrl.h"
#include "groups/GroupStore.h"

#include <cstdlib>

namespace {

// What every reader promises: each record its own serial number (the map has them), and no member address
// that is anything but a plain IPv4 address.
void CheckRecords(const std::map<std::string, GroupItem>& groups)
{
    for (const auto& [sn, group] : groups) {
        for (const DeviceItem& member : group.members) {
            if (!member.ip.empty() && !IsPlainAddress(member.ip))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ClearStore();
    if (!WriteBytes(GroupStorePath(), data, size))
        return 0;
    const std::map<std::string, GroupItem> groups = LoadGroups();
    CheckRecords(groups);

    // A change reads the store on its own path and writes back what it read; that must read again, with as
    // many records as before plus the one added.
    WriteBytes(GroupStorePath(), data, size);
    GroupItem group;
    if (!groups.empty())
        group = groups.begin()->second;
    else
        group.sn = "G20240301080509";
    SaveGroup(group);
    UpdateGroup(group.sn, [](GroupItem& stored) { stored.brightness = 40; });
    AddGroup(group);
    const std::map<std::string, GroupItem> after = LoadGroups();
    CheckRecords(after);
    // No record is lost by a change (far below the store's bounds, which a rewrite could cross).
    if (size < 512 * 1024 && after.size() < groups.size() + 1)
        std::abort();
    ClearStore();
    return 0;
}
