/*
 * A fixed table of panel models with their hardware codes and panel sizes, searched one row at a
 * time by exact name.
 */
#include "ModelTable.h"

const std::array<ModelEntry, 7> ModelTable = {{
    {"LX-A1", "LX10", 348, 1044},
    {"LX-A1E", "LX12", 344, 1032},
    {"LX-A2", "LX12", 320, 960},
    {"LX-A3", "LX13", 256, 768},
    {"LX-B1", "LX21", 320, 1080},
    {"LX-C1", "LX31", 288, 972},
    {"LX-C2", "LX32", 224, 756},
}};

const ModelEntry* FindModel(std::string_view name)
{
    for (const ModelEntry& entry : ModelTable) {
        if (entry.name == name)
            return &entry;
    }
    return nullptr;
}
