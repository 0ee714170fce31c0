#pragma once

#include "CTerminalInterface.h"
#include "UploadProgress.h"

#include <QString>

#include <cstdint>

// Sending a stored program to one display, as the upload worker of program management does it; the
// command line's "upload" runs the same steps.

// "Uploading ", the status text's start for one display.
QString UploadingPrefix();

// Every asset of the stored program, then its program file as the store keeps it (an empty text when it
// cannot be read). `progress` is the callback's context, as UploadAssets takes it.
void UploadProgramToDisplay(
    CTerminalInterface& terminal, const QString& name, UploadProgressCallback callback, UploadProgress* progress);

// The progress callback's percent: sent / (total / 100) in whole numbers, or 100 when total / 100 is 0 or
// everything is sent.
int UploadPercent(std::uint64_t total, std::uint64_t sent);

// The status text: the prefix, then "%d of %d files" when more than one file goes ("Uploading 2 of 5 files").
QString UploadStatusText(const UploadProgress& progress);
