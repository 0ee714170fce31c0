#pragma once

#include "ProgramUpload.h"
#include "devices/DeviceItem.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

// A stored program sent to several displays, several at once when asked. The application's group upload
// serves members one after the other behind its progress dialog (RunGroupUpload); this runner is for
// callers without a window, such as the command line.

// What one member got.
struct MemberUploadResult {
    DisplayUploadResult upload;
    bool played = false; // asked to play it after it arrived, and that request was answered

    // The upload arrived, and it plays when playing was asked for.
    bool succeeded(bool play) const { return upload.arrived() && (played || !play); }
};

// Sends the program to every member with UploadProgramToDisplay and, with `play`, plays it on each member
// it reached (SetProgram), as the application does after an upload. Up to `parallel` members at once (1
// or less: one after the other on the calling thread), each on a thread of its own with its own device
// access object bound to its own copy of the member's record. The results are in the members' order.
//
// `memberDone` (may be empty) hears each member's result, with its index, as soon as it is known. With
// `parallel` above 1 it is called from the worker threads, for two members possibly at the same time:
// it must guard whatever it touches.
std::vector<MemberUploadResult> UploadToMembers(const std::vector<DeviceItem>& members, const QString& program,
    int parallel, bool play, const std::function<void(std::size_t, const MemberUploadResult&)>& memberDone = {});
