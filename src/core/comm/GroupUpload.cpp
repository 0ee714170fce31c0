/*
 * Uploads one stored program to many displays, running each member through RunSideBySide and
 * storing its result by index in a vector sized up front. Each member gets its own record copy and
 * its own device access object. The workers therefore share only the read-only inputs and the
 * result slots, each slot written by one index.
 */
#include "GroupUpload.h"

#include "CTerminalInterfaceEx.h"
#include "shell/Log.h"
#include "shell/SideBySide.h"
#include "shell/TextUtil.h"

#include <algorithm>

namespace {

MemberUploadResult UploadToMember(const DeviceItem& member, const QString& program, bool play)
{
    DeviceItem record = member;
    CTerminalInterfaceEx terminal(&record);
    MemberUploadResult result;
    result.upload = UploadProgramToDisplay(terminal, program, nullptr, nullptr);
    // Nothing is played that did not arrive.
    if (play && result.upload.arrived()) {
        // Playing is judged the same way as the upload: SetProgram succeeded when the unanswered
        // count did not grow.
        const int unanswered = terminal.unansweredExchanges();
        terminal.SetProgram(ToUtf8(program));
        result.played = terminal.unansweredExchanges() == unanswered;
    }
    if (!result.upload.arrived())
        LogErr("upload of \"", ToUtf8(program), "\" to ", member.sn, " (", member.ip,
            "): ", ToUtf8(UploadFailureText(result.upload)));
    return result;
}

} // namespace

std::vector<MemberUploadResult> UploadToMembers(const std::vector<DeviceItem>& members, const QString& program,
    int parallel, bool play, const std::function<void(std::size_t, const MemberUploadResult&)>& memberDone)
{
    std::vector<MemberUploadResult> results(members.size());
    // A `parallel` of zero or below is raised to 1.
    RunSideBySide(members.size(), static_cast<std::size_t>(std::max(parallel, 1)), [&](std::size_t index) {
        results[index] = UploadToMember(members[index], program, play);
        if (memberDone)
            memberDone(index, results[index]);
        return true;
    });
    return results;
}
