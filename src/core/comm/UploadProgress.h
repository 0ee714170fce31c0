#pragma once

#include "shell/WindowMessage.h"

#include <cstdint>
#include <string>

// What an asset upload hands to its progress callback as context. The upload sets the file fields before
// each file; the rest belongs to whoever shows the progress.
struct UploadProgress {
    WindowHandle window; // the progress window
    std::string member; // the group member it goes to, UTF-8; empty for one display
    int fileCount = 0;
    int fileIndex = 0; // 0-based
    std::string fileName; // the file going now, as this computer names it, UTF-8
    std::uint64_t bytesBefore = 0; // of the files sent before it
    std::uint64_t fileBytes = 0; // of the file going now
    std::uint64_t bytesTotal = 0; // of every file
};
