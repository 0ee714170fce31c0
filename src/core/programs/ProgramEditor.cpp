/*
 * Turns chosen files and stored items into editor rows, checks a typed program name and saves the
 * rows as a stored program. SaveEditedProgram checks the name first. It then copies each row's
 * file into the program's assets folder through AssetCopies, turns each copied row into a
 * ProgramItem with ItemFromRow and hands the record to SaveProgram. RowForStoredItem goes the
 * other way: milliseconds become seconds text on loading, and ItemFromRow turns seconds back into
 * milliseconds on saving.
 */
#include "ProgramEditor.h"

#include "AssetCopies.h"
#include "DisplayTime.h"
#include "ProgramStore.h"
#include "TransitionTables.h"
#include "shell/FileUtil.h"
#include "shell/Md5.h"
#include "shell/TextUtil.h"

QString ItemTypeTextForPath(const QString& path)
{
    const QString extension = AssetExtension(path);
    if (extension == u".jpg" || extension == u".png" || extension == u".bmp")
        return kImageTypeText;
    return kVideoTypeText;
}

EditorRow NewPictureRow(const QString& path)
{
    // A new picture starts with the default duration in whole seconds, effect 0 and speed 0. It
    // keeps the chosen file's path for the copy made on saving.
    return {AssetFileName(path), kImageTypeText, DisplayTimeText(kDefaultItemDuration / 1000), EffectName(0),
        SpeedName(0), path};
}

EditorRow NewVideoRow(const QString& path)
{
    const QString none = QStringLiteral("N/A");
    // A video row has no time text, and ItemFromRow stores 0 for videos whatever that text holds.
    return {AssetFileName(path), kVideoTypeText, QString(), none, none, path};
}

EditorRow RowForStoredItem(const QString& programName, const ProgramItem& item)
{
    const QString typeText = ItemTypeTextForPath(item.path);
    // Videos are stored with no display time; their row shows none, as when they were added.
    const bool noTime = typeText == kVideoTypeText && item.duration == 0;
    // Durations are kept in milliseconds: 5000 shows as 5 seconds, and 1500 shows as 1 second
    // because the division truncates. The full path points into this program's assets folder,
    // where item.path names the stored copy.
    return {AssetFileName(item.path), typeText, noTime ? QString() : DisplayTimeText(item.duration / 1000),
        EffectName(item.effect), SpeedName(item.effectSpeed), JoinPath(ProgramAssetsFolder(programName), item.path)};
}

std::vector<EditorRow> RowsForStoredProgram(const QString& programName)
{
    const ProgramRecord record = FindProgram(programName);
    std::vector<EditorRow> rows;
    for (const ProgramItem& item : record.items)
        rows.push_back(RowForStoredItem(programName, item));
    return rows;
}

// Each outcome maps to one fixed text. For NameTooLong, both %1 markers are filled with
// kMostProgramNameBytes.
QString ProgramEditMessage(ProgramEditOutcome outcome)
{
    switch (outcome) {
    case ProgramEditOutcome::Saved:
        return {};
    case ProgramEditOutcome::EmptyName:
        return QStringLiteral("Program Name cannot be empty.");
    case ProgramEditOutcome::UnsafeName:
        return QStringLiteral("Program Name cannot contain any of these characters: \\ / : * ? \" < > |");
    case ProgramEditOutcome::NameTooLong:
        return QStringLiteral("Program Name is too long: at most %1 bytes (%1 plain letters or digits; accented "
                              "letters and other scripts take two to four bytes each).")
            .arg(kMostProgramNameBytes);
    case ProgramEditOutcome::NameTaken:
        return QStringLiteral("Program Name is already taken, please use a different name.");
    case ProgramEditOutcome::WriteFailed:
        return QStringLiteral("The program could not be saved.");
    case ProgramEditOutcome::AssetNotStored:
        return QStringLiteral("A file could not be read or copied into the program. The program was not saved.");
    }
    return {};
}

QString DiscardChangesQuestion(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("Discard the new program?");
    return QStringLiteral("Discard the changes to '") + name + QStringLiteral("'?");
}

QString AssetNotStoredMessage(const QString& path)
{
    return QStringLiteral("The file \"") + AssetFileName(path)
        + QStringLiteral("\" could not be read or copied into the program. The program was not saved.");
}

// Emptiness and unsafe characters are checked for every name. The length and taken checks are
// skipped when the name equals the edited program's own name, so a stored name can be saved again
// unchanged. The taken check compares exact UTF-8 bytes, so names that differ only in case count
// as different.
ProgramEditOutcome CheckProgramName(const QString& trimmedName, const QString& editedName)
{
    if (trimmedName.isEmpty())
        return ProgramEditOutcome::EmptyName;
    if (!IsSafeProgramName(trimmedName))
        return ProgramEditOutcome::UnsafeName;
    // Editing may keep the program's own name, but never take over another stored program's; a new name
    // must be one a display can be told to play.
    if (trimmedName == editedName)
        return ProgramEditOutcome::Saved;
    if (!ProgramNameFits(trimmedName))
        return ProgramEditOutcome::NameTooLong;
    const std::string wanted = ToUtf8(trimmedName);
    for (const ProgramRecord& record : LoadPrograms()) {
        if (record.name == wanted)
            return ProgramEditOutcome::NameTaken;
    }
    return ProgramEditOutcome::Saved;
}

// Only picture rows get a time. ReadDisplayTime caps seconds at 2147483, so multiplying by 1000
// stays within int; "5 seconds" gives 5000. The digest is taken from the stored copy, not from the
// chosen source.
ProgramItem ItemFromRow(const EditorRow& row, const QString& storedPath)
{
    ProgramItem item;
    item.path = storedPath;
    if (row.typeText == kImageTypeText) {
        item.type = ItemPicture;
        item.duration = ReadDisplayTime(row.durationText) * 1000;
    } else {
        item.type = ItemVideo;
        item.duration = 0; // a video plays to its end
    }
    item.effect = EffectCodeFromText(row.effectText);
    item.effectSpeed = SpeedCodeFromText(row.speedText);
    item.md5 = Md5OfFile(storedPath);
    return item;
}

ProgramEditResult SaveEditedProgram(const ProgramEditRequest& request)
{
    ProgramEditResult result;
    result.name = request.nameText.trimmed();
    result.outcome = CheckProgramName(result.name, request.editedName);
    if (result.outcome != ProgramEditOutcome::Saved) {
        result.message = ProgramEditMessage(result.outcome);
        return result;
    }
    // newFolder is read before the assets folder is created. A failed save therefore removes the
    // folder only when this call made it, and an existing program's files stay.
    const QString folder = ProgramFolder(result.name);
    const bool newFolder = !IsFolder(folder);
    const QString assets = ProgramAssetsFolder(result.name);
    CreateFolderWithParents(assets);

    ProgramRecord record;
    record.name = ToUtf8(result.name);
    record.width = request.width;
    record.height = request.height;
    // Every row's source path, empty ones included, is given to AssetCopies before any copy is
    // made.
    std::vector<QString> held;
    for (const EditorRow& row : request.rows)
        held.push_back(row.fullPath);
    AssetCopies copies(assets, held);
    for (const EditorRow& row : request.rows) {
        // A row without a path yields no item.
        if (row.fullPath.isEmpty())
            continue;
        const QString stored = copies.copy(row.fullPath);
        // An empty stored path means the copy failed. The loop stops at the first such row, and
        // the partly built record is never saved.
        if (stored.isEmpty()) {
            result.outcome = ProgramEditOutcome::AssetNotStored;
            result.message = AssetNotStoredMessage(row.fullPath);
            break;
        }
        record.items.push_back(ItemFromRow(row, stored));
    }
    // SaveProgram runs only when every row was copied.
    if (result.outcome == ProgramEditOutcome::Saved && !SaveProgram(record)) {
        result.outcome = ProgramEditOutcome::WriteFailed;
        result.message = ProgramEditMessage(result.outcome);
    }
    // A program that was never stored leaves nothing behind.
    if (result.outcome != ProgramEditOutcome::Saved && newFolder)
        DeletePath(folder);
    return result;
}
