// The labels file "displays.json" as it is found on disk: whatever it holds, what reads from it keeps the
// bounds, and a change reads back as written. A file that does not read is moved aside, so the bytes are
// written afresh for each reader and the store is cleared after every input.
#include "FuzzSupport.h"
#include "devices/DisplayLabels.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ClearStore();
    if (!WriteBytes(DisplayLabelsPath(), data, size))
        return 0;
    for (const auto& [sn, labels] : LoadDisplayLabels()) {
        if (labels.tags.size() > static_cast<qsizetype>(kMostTagsPerDisplay))
            std::abort();
        for (const QString& tag : labels.tags) {
            if (!TagProblem(tag).isEmpty() || tag != tag.trimmed())
                std::abort();
        }
    }

    // A change reads the file on its own path; what it wrote must read back so.
    WriteBytes(DisplayLabelsPath(), data, size);
    DisplayLabelsChange change;
    change.add = {QStringLiteral("window")};
    DisplayLabels written;
    if (ChangeDisplayLabels("LX10A1B2C3D4", change, &written).isEmpty()
        && LoadDisplayLabels()["LX10A1B2C3D4"] != written)
        std::abort();
    ClearStore();
    return 0;
}
