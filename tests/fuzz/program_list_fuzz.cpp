// A display's program list reply, and the list rows made from it.
#include "FuzzSupport.h"
#include "comm/DeviceReplies.h"
#include "programs/ProgramList.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bool readable = false;
    const std::vector<DeviceProgram> programs = ReadProgramList(AsText(data, size), &readable);
    const std::vector<ProgramRecord> stored = {{"Default", 348, 1044, "348 x 1044", 1024, {}}};
    BuildProgramListRows(stored, &programs);
    return 0;
}
