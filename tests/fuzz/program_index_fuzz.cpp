// The program index "defs.json" as the store finds it on disk. A store that does not read is moved aside,
// so the bytes are written afresh for each reader and the whole store is cleared after every input.
#include "FuzzSupport.h"
#include "programs/ProgramList.h"
#include "programs/ProgramStore.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ClearStore();
    if (!WriteBytes(ProgramIndexPath(), data, size))
        return 0;
    const std::vector<ProgramRecord> records = LoadPrograms();
    BuildProgramListRows(records, nullptr);
    const QString name = records.empty() ? QStringLiteral("Default") : QString::fromStdString(records.front().name);

    // The lookup, and a change, which reads the index on its own path before rewriting it.
    ClearStore();
    WriteBytes(ProgramIndexPath(), data, size);
    FindProgram(name);
    WriteBytes(ProgramIndexPath(), data, size);
    RemoveProgram(name);
    LoadPrograms();
    ClearStore();
    return 0;
}
