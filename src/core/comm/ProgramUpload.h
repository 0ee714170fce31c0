#pragma once

#include "CTerminalInterface.h"
#include "UploadProgress.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

class DeviceItem;

// Sending a stored program to displays, as the upload worker of program management does it; the command
// line's "upload" runs the same steps.

// What one display got of an upload.
struct DisplayUploadResult {
    bool programRead = false; // the program and its program file were found here; nothing goes otherwise
    int assetCount = 0;
    int assetsFailed = 0; // not sent, refused or not answered
    bool programFileArrived = false;

    bool arrived() const { return programRead && assetsFailed == 0 && programFileArrived; }
};

// Every asset of the stored program, then its program file as the store keeps it. `progress` is the
// callback's context, as UploadAssets takes it. `betweenSteps` runs after the assets, before the program
// file, which is sent only when every asset arrived. A program that is not stored, or whose program file
// cannot be read, sends nothing.
DisplayUploadResult UploadProgramToDisplay(CTerminalInterface& terminal, const QString& name,
    UploadProgressCallback callback, UploadProgress* progress, const std::function<void()>& betweenSteps = {});

// Why an upload to one display did not arrive; empty when it did.
QString UploadFailureText(const DisplayUploadResult& result);
// The members that did not get the program, by name, in order.
QString GroupUploadFailureText(const std::vector<std::string>& failedMembers, int memberCount);

// How an upload behind the progress dialog ended.
struct UploadReport {
    bool arrived = false; // everywhere
    QString failureText; // what the progress dialog closes with otherwise
    std::vector<std::string> failedMembers; // serial numbers, for a group
    // For a group, each member that was sent anything: its serial number and whether it answered every request.
    std::vector<std::pair<std::string, bool>> memberAnswers;
};

// The upload worker for one display: progress messages while the assets go, then code 255 when everything
// arrived, else code 240 with what failed (and an Err record). `decided` hears the report before the last
// message goes, so the owner knows it once the dialog can close.
UploadReport RunDisplayUpload(CTerminalInterface& terminal, const QString& name, const WindowHandle& window,
    const std::function<void(const UploadReport&)>& decided = {});

// The same for every member of a group, one after the other, each reachable or not: the status texts name
// the member, code 100 follows each member's assets and the program file goes 50 ms later. A member whose
// serial number does not answer at its address first gets nothing and counts as failed.
UploadReport RunGroupUpload(const std::vector<DeviceItem>& members, const QString& name, const WindowHandle& window,
    const std::function<void(const UploadReport&)>& decided = {});

// The progress callback that forwards to the progress window of its UploadProgress context.
void SendUploadProgress(void* context, std::uint64_t total, std::uint64_t sent);

// The percent of all the upload's files that reached the display, from the callback's figures for the file
// going now: 100 only once the last file went whole and the display answered.
int UploadPercent(const UploadProgress& progress, std::uint64_t total, std::uint64_t sent);

// The status text names the file, the display of a group and the count when more than one file goes:
// "Uploading photo.jpg", "Uploading photo.jpg (2 of 5 files)", "Uploading photo.jpg to 'Lobby' (2 of 5 files)".
QString UploadStatusText(const UploadProgress& progress);
