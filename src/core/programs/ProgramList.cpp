/*
 * Builds the program list rows and the checks and texts around them: listing, default names,
 * resolutions, import and export. BuildProgramListRows merges the stored records with what a
 * display reports and hides system and wallpaper programs. Import runs in two steps.
 * CheckProgramFileForImport validates the file and its name without writing anything.
 * ImportProgramFile then vets each entry in the neighbouring assets folder before ImportProgram
 * gets the list. ExportProgram copies a stored program's .vsn files and assets into a folder named
 * after it.
 */
#include "ProgramList.h"

#include "ProgramEditor.h"
#include "ProgramStore.h"
#include "shell/FileUtil.h"
#include "shell/FormatText.h"
#include "shell/JsonMembers.h"
#include "shell/JsonUtil.h"
#include "shell/Log.h"
#include "shell/NumberText.h"
#include "shell/StoreFile.h"
#include "shell/TextUtil.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <map>

namespace {

// Shown as the resolution of programs known only from the display.
const QString kUnknownResolution = QStringLiteral("unknown");

// A program counts as stored when its folder exists or any record has its name. A folder left
// without a record still blocks the name.
bool ProgramIsStored(const QString& name)
{
    if (IsFolder(ProgramFolder(name)))
        return true;
    const std::string wanted = ToUtf8(name);
    const std::vector<ProgramRecord> records = LoadPrograms();
    return std::any_of(
        records.begin(), records.end(), [&wanted](const ProgramRecord& record) { return record.name == wanted; });
}

} // namespace

// rfind at position 0 is a prefix test. Any name starting with kSystemProgramPrefix is hidden, and
// so is the exact wallpaper name.
bool IsHiddenProgramName(const std::string& name)
{
    return name.rfind(kSystemProgramPrefix, 0) == 0 || name == kWallpaperProgramName;
}

std::vector<ProgramListRow> BuildProgramListRows(
    const std::vector<ProgramRecord>& stored, const std::vector<DeviceProgram>* devicePrograms)
{
    std::vector<ProgramListRow> rows;
    // Maps each name to its row, so that a device program marks the stored row instead of adding a
    // second one. emplace keeps the first index when a name repeats.
    std::map<std::string, size_t> rowOfName;
    for (const ProgramRecord& record : stored) {
        if (IsHiddenProgramName(record.name))
            continue;
        rowOfName.emplace(record.name, rows.size());
        // Stored rows come first, in stored order, and start out not on the device.
        rows.push_back({ToWide(record.name), ToWide(record.resolution), SizeText(record.size), false});
    }
    if (!devicePrograms)
        return rows;
    for (const DeviceProgram& program : *devicePrograms) {
        // The same rule as for stored programs: a "$SYS$" text program sent to the display stays hidden.
        if (program.isReserved || program.storageType != "lan" || IsHiddenProgramName(program.name))
            continue;
        const auto found = rowOfName.find(program.name);
        if (found != rowOfName.end()) {
            rows[found->second].onDevice = true;
            continue;
        }
        // A device-only program is appended with an unknown resolution. A later device entry with
        // the same name only marks this row.
        rowOfName.emplace(program.name, rows.size());
        rows.push_back({ToWide(program.name), kUnknownResolution, SizeText(program.size), true});
    }
    return rows;
}

// Takes the largest number after a leading "program", in any case, and adds one. Rows "Program 3"
// and "program 12" give "Program 13", and no match gives "Program 1". mid(8) skips "program" and
// the character after it.
QString DefaultNewProgramName(const QStringList& rowNames)
{
    qint64 largest = 0;
    for (const QString& name : rowNames) {
        const QString lower = name.toLower();
        if (lower.startsWith(u"program"))
            largest = std::max(largest, LeadingNumber(lower.mid(8)));
    }
    // Capped so that adding one stays within int.
    largest = std::min<qint64>(largest, std::numeric_limits<int>::max() - 1);
    return QStringLiteral("Program %1").arg(largest + 1);
}

// Splits at the first lowercase x: "1920x1080" gives 1920 and 1080. Without an x, both stay 0 and
// the result is false.
bool ParseResolutionText(const QString& resolution, int& width, int& height)
{
    width = 0;
    height = 0;
    const qsizetype x = resolution.indexOf(u'x');
    if (x < 0)
        return false;
    width = LeadingInt(resolution.left(x).trimmed());
    height = LeadingInt(resolution.mid(x + 1).trimmed());
    return true;
}

QString CannotEditDeviceProgramMessage()
{
    return QStringLiteral(
        "This program is on the device and there is no image/video on this computer, so it cannot be edited.");
}

QString ProgramDeletedMessage()
{
    return QStringLiteral("Program deleted successfully!");
}

// With here true and a display name "D1", the places read "from this computer and from the display
// D1".
QString DeleteProgramQuestion(const QString& name, bool here, const QString& displayName)
{
    QString places;
    if (here)
        places = QStringLiteral("from this computer");
    if (!displayName.isEmpty()) {
        places += (here ? QStringLiteral(" and from the display ") : QStringLiteral("from the display ")) + displayName;
    }
    return QStringLiteral("Delete the program '") + name + QStringLiteral("' ") + places + u'?';
}

QString ProgramUploadedMessage()
{
    return QStringLiteral("Program uploaded successfully!");
}

QString ProgramExportedMessage(const QString& name, const QString& where)
{
    return QStringLiteral("Program \"") + name + QStringLiteral("\" was successfully exported to ") + where;
}

QString ImportMessage(ImportOutcome outcome)
{
    switch (outcome) {
    case ImportOutcome::Imported:
        return QStringLiteral("Program imported successfully!");
    case ImportOutcome::NotProgramFile:
        return QStringLiteral("The selected file is not a program file.");
    case ImportOutcome::EmptyOrInvalid:
        return QStringLiteral("The selected program file is empty or in an invalid format.");
    case ImportOutcome::NoPageName:
        return QStringLiteral("The selected program file is in an invalid format.");
    case ImportOutcome::AlreadyExists:
        return QStringLiteral("A program with the same name already exists.");
    case ImportOutcome::UnsafeName:
        return ProgramEditMessage(ProgramEditOutcome::UnsafeName);
    case ImportOutcome::NameTooLong:
        return ProgramEditMessage(ProgramEditOutcome::NameTooLong);
    case ImportOutcome::Failed:
        return QStringLiteral("The program could not be imported.");
    case ImportOutcome::LinksOutside:
        return QStringLiteral("The program's folder links to files outside it; nothing was imported.");
    case ImportOutcome::NotAFile:
        return QStringLiteral("The program's assets folder holds something that is not a file (a device or a pipe); "
                              "nothing was imported.");
    }
    return {};
}

// The name is the file name minus its last four characters, the length of ".vsn": "Promo.vsn"
// gives "Promo". The first failing check wins. Passing every check returns the result untouched,
// with no message.
ImportResult CheckProgramFileForImport(const QString& programFile)
{
    ImportResult result;
    const QString fileName = AssetFileName(programFile);
    result.name = fileName.left(std::max<qsizetype>(0, fileName.size() - 4));
    Json::Value program;
    // The link check needs the file to exist. A missing file falls through to the read and is
    // reported as not a program file.
    if (QFileInfo(programFile).exists() && !StaysInsideFolder(programFile, QFileInfo(programFile).absolutePath()))
        result.outcome = ImportOutcome::LinksOutside;
    else if (!ReadJsonFile(programFile, program))
        result.outcome = ImportOutcome::NotProgramFile;
    else if (const Json::Value& pages = JsonMember(JsonMember(JsonMember(program, "Programs"), "Program"), "Pages");
             !pages.isArray() || pages.empty())
        result.outcome = ImportOutcome::EmptyOrInvalid;
    else if (JsonGetString(pages[0], "Name", std::string()).empty())
        result.outcome = ImportOutcome::NoPageName;
    else if (!IsSafeProgramName(result.name))
        result.outcome = ImportOutcome::UnsafeName;
    else if (!ProgramNameFits(result.name))
        result.outcome = ImportOutcome::NameTooLong;
    else if (ProgramIsStored(result.name))
        result.outcome = ImportOutcome::AlreadyExists;
    else
        return result;
    result.message = ImportMessage(result.outcome);
    return result;
}

// Repeats the checks, then vets the "assets" folder beside the program file. The folder itself may
// not be a link leading outside, and each entry must stay inside and be a regular file.
ImportResult ImportProgramFile(const QString& programFile)
{
    ImportResult result = CheckProgramFileForImport(programFile);
    if (result.outcome != ImportOutcome::Imported)
        return result;
    const QString folder = QFileInfo(programFile).absolutePath();
    const QString assets = JoinPath(folder, QStringLiteral("assets"));
    QStringList assetFiles;
    if (QFileInfo(assets).isSymLink() && !StaysInsideFolder(assets, folder))
        result.outcome = ImportOutcome::LinksOutside;
    for (const QString& file : ListFiles(assets, QStringLiteral("*"))) {
        const QString path = JoinPath(assets, file);
        // The outcome is tested at the top, so the loop stops at the entry after the first
        // failure. The early return below then discards the gathered paths.
        if (result.outcome != ImportOutcome::Imported)
            break;
        if (!StaysInsideFolder(path, folder))
            result.outcome = ImportOutcome::LinksOutside;
        else if (!QFileInfo(path).isFile())
            result.outcome = ImportOutcome::NotAFile;
        assetFiles.append(path);
    }
    if (result.outcome != ImportOutcome::Imported) {
        LogErr("Import of ", ToUtf8(programFile), " refused: ", ToUtf8(ImportMessage(result.outcome)));
        result.message = ImportMessage(result.outcome);
        return result;
    }
    // Only a fully vetted list reaches ImportProgram; if it fails, the outcome becomes Failed.
    if (!ImportProgram(programFile, assetFiles))
        result.outcome = ImportOutcome::Failed;
    result.message = ImportMessage(result.outcome);
    return result;
}

// A refused name or a missing program folder returns the default result with only a log record.
// Otherwise the .vsn files go to the top of folder/name and the assets into its assets folder,
// which is created first along with its parents.
ExportResult ExportProgram(const QString& name, const QString& folder)
{
    ExportResult result;
    if (!IsSafeProgramName(name)) {
        LogErr("ExportProgram: refused the program name \"", ToUtf8(name), "\"");
        return result;
    }
    const QString source = ProgramFolder(name);
    if (!IsFolder(source)) {
        LogErr("ExportProgram: no stored program \"", ToUtf8(name), "\"");
        return result;
    }
    result.target = JoinPath(folder, name);
    const QString targetAssets = JoinPath(result.target, QStringLiteral("assets"));
    CreateFolderWithParents(targetAssets);
    for (const QString& file : ListFiles(source, QStringLiteral("*.vsn")))
        CopyFileOver(JoinPath(source, file), JoinPath(result.target, file));
    const QString sourceAssets = ProgramAssetsFolder(name);
    for (const QString& file : ListFiles(sourceAssets, QStringLiteral("*")))
        CopyFileOver(JoinPath(sourceAssets, file), JoinPath(targetAssets, file));
    result.exported = true;
    result.message = ProgramExportedMessage(name, result.target);
    return result;
}
