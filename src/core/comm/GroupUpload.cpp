#include "GroupUpload.h"

#include "CTerminalInterfaceEx.h"
#include "shell/Log.h"
#include "shell/TextUtil.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

MemberUploadResult UploadToMember(const DeviceItem& member, const QString& program, bool play)
{
    DeviceItem record = member;
    CTerminalInterfaceEx terminal(&record);
    MemberUploadResult result;
    result.upload = UploadProgramToDisplay(terminal, program, nullptr, nullptr);
    // Nothing is played that did not arrive.
    if (play && result.upload.arrived()) {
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
    const auto serve = [&](std::size_t index) {
        results[index] = UploadToMember(members[index], program, play);
        if (memberDone)
            memberDone(index, results[index]);
    };
    const std::size_t workers = std::min<std::size_t>(static_cast<std::size_t>(std::max(parallel, 1)), members.size());
    if (workers <= 1) {
        for (std::size_t i = 0; i < members.size(); ++i)
            serve(i);
        return results;
    }
    // Each worker takes the next member nobody has taken; every result has a slot of its own.
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (std::size_t w = 0; w < workers; ++w) {
        threads.emplace_back([&] {
            for (std::size_t i = next++; i < members.size(); i = next++)
                serve(i);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return results;
}
