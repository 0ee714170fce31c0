#pragma once

#include <array>
#include <string_view>

struct ModelEntry {
    std::string_view name;
    std::string_view hardwareCode;
    int width;
    int height;
};

// The panel models in the order the program editor offers them.
extern const std::array<ModelEntry, 7> ModelTable;

// The row whose model name matches exactly, or nullptr.
const ModelEntry* FindModel(std::string_view name);
