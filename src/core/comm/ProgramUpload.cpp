/*
 * Sends a stored program to one display or to a group, and reports the outcome to a progress
 * window. UploadProgramToDisplay is the core. It reads the program record and program file
 * locally, uploads the assets, and sends the program file only when no asset failed. Failure is
 * measured by growth in the terminal's count of unanswered exchanges. RunDisplayUpload and
 * RunGroupUpload wrap it with logging and failure texts, then call Finish, which informs the
 * caller's `decided` before the window. SendUploadProgress, UploadPercent and UploadStatusText
 * turn the transfer's byte counts into the window's percentage and status line.
 */
#include "ProgramUpload.h"

#include "CTerminalInterfaceEx.h"
#include "devices/DeviceItem.h"
#include "devices/StoredDisplay.h"
#include "programs/ProgramStore.h"
#include "shell/JsonUtil.h"
#include "shell/Log.h"
#include "shell/Progress.h"
#include "shell/StoreFile.h"
#include "shell/TextUtil.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// A group member's program file goes this long after its assets.
constexpr auto kMemberProgramFilePause = std::chrono::milliseconds(50);

} // namespace

DisplayUploadResult UploadProgramToDisplay(CTerminalInterface& terminal, const QString& name,
    UploadProgressCallback callback, UploadProgress* progress, const std::function<void()>& betweenSteps)
{
    DisplayUploadResult result;
    QByteArray text;
    // A name that fails IsSafeProgramName is never looked up; it gets the empty record and the
    // same refusal as a program that is not stored.
    const ProgramRecord program = IsSafeProgramName(name) ? FindProgram(name) : ProgramRecord{};
    // Without its program file a display would get assets it cannot play, or an empty program.
    if (program.name.empty()
        || ReadFileWithin(ProgramFilePath(name), static_cast<qint64>(kFileJsonLimits.maxBytes), text) != FileRead::Read
        || text.isEmpty()) {
        LogErr("upload of \"", ToUtf8(name), "\": the program or its program file is not stored here; nothing sent");
        return result;
    }
    // programRead becomes true only with a stored record and a non-empty program file in hand.
    result.programRead = true;
    result.assetCount = static_cast<int>(program.items.size());
    int unanswered = terminal.unansweredExchanges();
    const int notSent = terminal.UploadAssets(name, callback, progress);
    // Failed assets are those UploadAssets reports unsent plus the exchanges newly left
    // unanswered, capped at the asset count. For example, 5 assets with 1 unsent and 2 unanswered
    // gives 3, while 4 unsent and 3 unanswered gives 5.
    result.assetsFailed = std::min(result.assetCount, notSent + terminal.unansweredExchanges() - unanswered);
    // betweenSteps runs even when assets failed, before the early return.
    if (betweenSteps)
        betweenSteps();
    // A program whose pictures are missing would only be offered by the display, never shown right.
    if (result.assetsFailed > 0)
        return result;
    // Taken again so that only the program file's own exchange decides programFileArrived.
    unanswered = terminal.unansweredExchanges();
    terminal.UploadProgramFile(ToUtf8(name), text.toStdString());
    result.programFileArrived = terminal.unansweredExchanges() == unanswered;
    return result;
}

QString UploadFailureText(const DisplayUploadResult& result)
{
    // The checks go from the earliest failure to the latest, so a result gets the first reason
    // that applies.
    if (result.arrived())
        return {};
    if (!result.programRead)
        return QStringLiteral("The program could not be read on this computer; nothing was uploaded.");
    if (result.assetsFailed > 0)
        return QStringLiteral("The upload did not complete: %1 of %2 files did not reach the display.")
            .arg(result.assetsFailed)
            .arg(result.assetCount);
    return QStringLiteral("The upload did not complete: the display did not accept the program file.");
}

QString GroupUploadFailureText(const std::vector<std::string>& failedMembers, int memberCount)
{
    QStringList names;
    for (const std::string& name : failedMembers)
        names << QStringLiteral("'") + ToWide(name) + QStringLiteral("'");
    // For example, failures {"Hall", "Lobby"} out of 5 read "2 of 5 displays did not get the
    // program: 'Hall', 'Lobby'."
    return QStringLiteral("The upload did not complete: %1 of %2 displays did not get the program: %3.")
        .arg(failedMembers.size())
        .arg(memberCount)
        .arg(names.join(QStringLiteral(", ")));
}

namespace {

void Finish(
    const UploadReport& report, const WindowHandle& window, const std::function<void(const UploadReport&)>& decided)
{
    // `decided` hears the report before the window gets its final progress message.
    if (decided)
        decided(report);
    if (report.arrived)
        SendProgress(window, kProgressFinished, {});
    else
        SendProgress(window, kProgressFinishedWithMessage, report.failureText);
}

std::string DisplayText(const DeviceItem* device)
{
    // A null device gives a generic phrase for the log.
    return device ? device->name + " (" + device->ip + ")" : std::string("the display");
}

} // namespace

UploadReport RunDisplayUpload(CTerminalInterface& terminal, const QString& name, const WindowHandle& window,
    const std::function<void(const UploadReport&)>& decided)
{
    UploadProgress progress;
    progress.window = window;
    const DisplayUploadResult result = UploadProgramToDisplay(terminal, name, SendUploadProgress, &progress);
    UploadReport report;
    report.arrived = result.arrived();
    if (!report.arrived) {
        report.failureText = UploadFailureText(result);
        LogErr(
            "upload of \"", ToUtf8(name), "\" to ", DisplayText(terminal.device()), ": ", ToUtf8(report.failureText));
    }
    Finish(report, window, decided);
    return report;
}

UploadReport RunGroupUpload(const std::vector<DeviceItem>& members, const QString& name, const WindowHandle& window,
    const std::function<void(const UploadReport&)>& decided)
{
    UploadReport report;
    std::vector<std::string> failedNames;
    for (const DeviceItem& member : members) {
        // A member at an address where its own display no longer answers gets nothing.
        if (const StoredDisplayCheck check = ConfirmStoredDisplay(FetchAddressPage, member.ip, member.sn);
            !check.confirmed()) {
            LogErr("upload of \"", ToUtf8(name), "\" to ", DisplayText(&member), ": ",
                ToUtf8(NotReachedText(check, member.ip)));
            report.memberAnswers.emplace_back(member.sn, false);
            report.failedMembers.push_back(member.sn);
            failedNames.push_back(member.name);
            continue;
        }
        // The terminal is bound to a copy, so the caller's members are left untouched.
        DeviceItem copy = member;
        CTerminalInterfaceEx terminal(&copy);
        UploadProgress progress;
        progress.window = window;
        progress.member = member.name;
        const DisplayUploadResult result
            = UploadProgramToDisplay(terminal, name, SendUploadProgress, &progress, [&window, &progress, &name] {
                  // The assets are there; the program file names what is going now.
                  progress.fileName = ToUtf8(name) + ".vsn";
                  progress.fileCount = 0;
                  SendProgress(window, 100, UploadStatusText(progress));
                  std::this_thread::sleep_for(kMemberProgramFilePause);
              });
        // An answer is recorded only when the program was read. It is true when no exchange on
        // this member's fresh terminal went unanswered.
        if (result.programRead)
            report.memberAnswers.emplace_back(member.sn, terminal.unansweredExchanges() == 0);
        if (result.arrived())
            continue;
        LogErr("upload of \"", ToUtf8(name), "\" to ", DisplayText(&member), ": ", ToUtf8(UploadFailureText(result)));
        report.failedMembers.push_back(member.sn);
        failedNames.push_back(member.name);
        // Without the program here no member can get it: one failure text says so.
        if (!result.programRead) {
            report.failureText = UploadFailureText(result);
            break;
        }
    }
    // An empty group is never a success, even with no failures.
    report.arrived = report.failedMembers.empty() && !members.empty();
    if (members.empty())
        report.failureText = QStringLiteral("The group has no displays; nothing was uploaded.");
    else if (!report.arrived && report.failureText.isEmpty())
        report.failureText = GroupUploadFailureText(failedNames, static_cast<int>(members.size()));
    Finish(report, window, decided);
    return report;
}

void SendUploadProgress(void* context, std::uint64_t total, std::uint64_t sent)
{
    const auto* progress = static_cast<const UploadProgress*>(context);
    // A null context sends nothing.
    if (progress)
        SendProgress(progress->window, UploadPercent(*progress, total, sent), UploadStatusText(*progress));
}

int UploadPercent(const UploadProgress& progress, std::uint64_t total, std::uint64_t sent)
{
    // A total of 0 counts as the whole file, which also keeps the division below from dividing by
    // zero.
    const bool whole = total == 0 || sent >= total;
    // In proportion to the file's own size: the callback's figures count the request's framing too.
    const double fileDone = whole ? 1.0 : static_cast<double>(sent) / static_cast<double>(total);
    // For example, bytesBefore 300 and fileBytes 200 with half the file sent gives done 400, which
    // is 40 when bytesTotal is 1000.
    const double done = static_cast<double>(progress.bytesBefore) + fileDone * static_cast<double>(progress.fileBytes);
    const bool last = progress.fileIndex + 1 >= progress.fileCount;
    // 100 only when the last file is whole; a finished earlier file stays at 99 at most.
    if (whole && last)
        return 100;
    if (progress.bytesTotal == 0)
        return 0;
    // Only the end counts as done: whatever is left of a rounding says 99.
    return std::min(99, static_cast<int>(100.0 * done / static_cast<double>(progress.bytesTotal)));
}

QString UploadStatusText(const UploadProgress& progress)
{
    QString text = QStringLiteral("Uploading ") + ToWide(progress.fileName);
    if (!progress.member.empty())
        text += QStringLiteral(" to '") + ToWide(progress.member) + u'\'';
    // The count shows only for more than one file; the zero-based fileIndex is shown one-based.
    if (progress.fileCount > 1)
        text += QStringLiteral(" (%1 of %2 files)").arg(progress.fileIndex + 1).arg(progress.fileCount);
    return text;
}
