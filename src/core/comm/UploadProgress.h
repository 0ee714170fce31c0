#pragma once

#include "shell/WindowMessage.h"

#include <string>

// What an asset upload hands to its progress callback as context. The upload sets the file count and
// index before each file; the rest belongs to whoever shows the progress.
struct UploadProgress {
    WindowHandle window; // the progress window
    std::string prefix; // status text before the file count, UTF-8
    int fileCount = 0;
    int fileIndex = 0; // 0-based
};
