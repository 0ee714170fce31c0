// The group store "groups.json" as it is found on disk. A store that does not read is moved aside, so the
// bytes are written afresh for each reader and the store is cleared after every input.
#include "FuzzSupport.h"
#include "groups/GroupStore.h"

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

    // A change reads the store on its own path and writes back what it read; that must read again.
    WriteBytes(GroupStorePath(), data, size);
    GroupItem group;
    if (!groups.empty())
        group = groups.begin()->second;
    else
        group.sn = "G20240301080509";
    SaveGroup(group);
    LoadGroups();
    ClearStore();
    return 0;
}
