/*
 * Implements the commands that work on this computer's program store, removable drives and group
 * store: list, show, create, remove, import, export and build programs, write a program or network
 * settings to a USB drive, list drives, and list or remove groups. Each handler reads its words
 * from Arguments in order, calls finish() once no more words are expected, and checks a program
 * name with StoredProgram before acting on it. Handlers report through PrintRecord, PrintText or
 * Say. They stop through UsageError for a malformed command or LocalError for the state of this
 * computer; neither comes back, as EffectArgument's missing return after UsageError shows.
 * StoreCommandTable ties each handler to its command words, usage line, help texts and example.
 */
#include "StoreCommands.h"

#include "CliOutput.h"
#include "JsonRecords.h"
#include "config/NetworkUsbDrive.h"
#include "groups/GroupStore.h"
#include "programs/DisplayTime.h"
#include "programs/ProgramEditor.h"
#include "programs/ProgramFiles.h"
#include "programs/ProgramList.h"
#include "programs/ProgramStore.h"
#include "programs/TransitionTables.h"
#include "programs/UsbExport.h"
#include "shell/FileUtil.h"
#include "shell/RemovableDrives.h"
#include "shell/TextUtil.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// A name the store refuses is the caller's mistake.
bool IsNameProblem(ProgramEditOutcome outcome)
{
    // Only these three outcomes count; any other outcome, Saved included, gives false, so
    // ProgramCreate sends every remaining failure to LocalError instead of UsageError.
    return outcome == ProgramEditOutcome::EmptyName || outcome == ProgramEditOutcome::UnsafeName
        || outcome == ProgramEditOutcome::NameTooLong;
}

ProgramRecord StoredProgram(const QString& name)
{
    // A name that fails IsSafeProgramName is never looked up; it gets the same empty record, and
    // so the same not-stored error, as a name the store lacks.
    ProgramRecord record = IsSafeProgramName(name) ? FindProgram(name) : ProgramRecord();
    // An empty name in the record means not found, so the record reaches the caller only for a
    // stored program. ProgramRemove and others call this only for the check and drop the result.
    if (record.name.empty())
        LocalError(QStringLiteral("No program named \"") + name + QStringLiteral("\" is stored here."));
    return record;
}

// A removable drive's root, as the drive lists of the dialogs offer it.
QString DriveArgument(Arguments& arguments, const QString& notADrive)
{
    // The root is read and finish() is called here, so callers must read every other word before
    // calling this: UsbExport reads NAME first, and UsbNetwork reads mode, SSID and PASSWORD
    // first.
    const QString root = arguments.next("DRIVE_ROOT");
    arguments.finish();
    // The returned drive's root, not the typed text, is what callers go on to use; an empty root
    // means the text named no removable drive.
    const RemovableDrive drive = FindRemovableDrive(root);
    if (drive.root.isEmpty())
        LocalError(
            notADrive + QStringLiteral(" (\"") + root + QStringLiteral("\" is not a removable drive; see \"drives\")"));
    return drive.root;
}

// --- programs ---------------------------------------------------------------------------------------

void Programs(Arguments& arguments)
{
    const bool all = arguments.flag("--all");
    arguments.finish();
    // Records print in LoadPrograms' order, one JSON line each; hidden names are skipped unless
    // --all was given.
    for (const ProgramRecord& record : LoadPrograms()) {
        if (all || !IsHiddenProgramName(record.name))
            PrintRecord(ProgramEntryToJson(record));
    }
}

void ProgramShow(Arguments& arguments)
{
    const QString name = arguments.next("NAME");
    arguments.finish();
    PrintRecord(ProgramEntryToJson(StoredProgram(name)));
}

// "WxH" within what the editor's width and height boxes offer.
void ReadSize(const QString& text, int& width, int& height)
{
    // The text must be digits, one lowercase x and digits, with nothing around them, so "
    // 348x1044", "348X1044" and "-1x5" all fail the match before any range check.
    static const QRegularExpression form(QStringLiteral("^(\\d+)x(\\d+)$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        UsageError(QStringLiteral("--size must read WxH, for example 348x1044, not \"") + text + u'"');
    // Ranges are checked after the match, width 1 to 1920 and height 1 to 1080: "348x1044" gives
    // width 348 and height 1044, while "2000x10" fails on the width.
    width = Arguments::Number(match.captured(1), "the width", 1, 1920);
    height = Arguments::Number(match.captured(2), "the height", 1, 1080);
}

const QString kEffectWording
    = QStringLiteral("EFFECT must be a transition's code 0 to 48 or its name as the editor lists it "
                     "(see \"program effects\"), not \"");
const QString kSpeedWording
    = QStringLiteral("SPEED must be slow or 1, normal or 2, fast or 3, and only with an effect; not \"");

// The editor's text for the effect ("2: Left Unveil") given by its code or by its name in any case.
QString EffectArgument(const QString& text)
{
    bool isNumber = false;
    const int code = text.toInt(&isNumber, 10);
    // A number counts as a code only from 0 to kEffectCount - 1. A number out of range, such as
    // 99, falls through to the name match and fails there unless some effect's name is that text.
    if (isNumber && code >= 0 && code < kEffectCount)
        return EffectName(code);
    for (const QString& effect : EffectNames()) {
        // Each listed effect reads "code: name", and only the part after ": " is compared. For "2:
        // Left Unveil", the text "left unveil" matches and the whole "2: Left Unveil" is returned,
        // the form the editor row stores.
        if (text.compare(effect.mid(effect.indexOf(u':') + 2), Qt::CaseInsensitive) == 0)
            return effect;
    }
    UsageError(kEffectWording + text + u'"');
}

// The speed by its name in any case or by the code the store keeps for it (1 slow, 2 normal, 3 fast), if the
// speed box offers it for this effect.
QString SpeedArgument(const QString& text, const QString& effectText)
{
    bool isNumber = false;
    const int code = text.toInt(&isNumber, 10);
    const QStringList names = SpeedNames();
    QString speed;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // A number picks the entry at that index of SpeedNames, so "2" picks names[2]. A word must
        // equal a name apart from case. A number outside the list leaves speed empty.
        if (isNumber ? code == i : text.compare(names[i], Qt::CaseInsensitive) == 0)
            speed = names[i];
    }
    // An unknown speed and a speed that SpeedChoicesForEffect does not offer for this row's effect
    // give the same usage error.
    if (speed.isEmpty() || !SpeedChoicesForEffect(effectText).contains(speed))
        UsageError(kSpeedWording + text + u'"');
    return speed;
}

// FILE[:SECONDS[:EFFECT[:SPEED]]] as the row the editor would hold: a picture (".jpg", ".png", ".bmp")
// with a display time of the editor's choices, an effect code and a speed, or a video without them.
EditorRow ReadItem(const QString& text)
{
    QString path = text;
    QStringList options;
    // A path that exists as typed is taken whole, so a file whose name holds a colon needs no
    // options to be used.
    if (!QFileInfo::exists(text)) {
        // The search starts after the last '/', so colons in folder names are kept:
        // "dir:x/photo.jpg:10:2" gives path "dir:x/photo.jpg" and options "10" and "2".
        const qsizetype colon = text.indexOf(u':', text.lastIndexOf(u'/') + 1);
        // A colon at index 0 is not taken as a separator, so the path never ends up empty; -1
        // means no options at all.
        if (colon > 0) {
            path = text.left(colon);
            options = text.mid(colon + 1).split(u':');
        }
    }
    // The file check comes after the split, so a missing file that was given options is reported
    // by its path alone.
    if (!QFileInfo(path).isFile())
        LocalError(path + QStringLiteral(": no such file"));
    // Any path that ItemTypeTextForPath does not report as an image becomes a video row, and a
    // video row with any options is refused.
    if (ItemTypeTextForPath(path) != kImageTypeText) {
        if (!options.isEmpty())
            UsageError(text + QStringLiteral(": a video takes no display time, effect or speed"));
        return NewVideoRow(path);
    }
    // There are at most three options, SECONDS, EFFECT and SPEED; "a.jpg:5:2:fast:x" has four and
    // fails.
    if (options.size() > 3)
        UsageError(text + QStringLiteral(": too many options"));
    EditorRow row = NewPictureRow(path);
    if (options.size() > 0) {
        // First the range, 1 up to the last of kDisplayTimeChoices, then membership in the list:
        // 11 passes the range but is not one of the choices.
        const int seconds = Arguments::Number(options[0], "SECONDS", 1, kDisplayTimeChoices.back());
        if (std::find(kDisplayTimeChoices.begin(), kDisplayTimeChoices.end(), seconds) == kDisplayTimeChoices.end())
            UsageError(QStringLiteral("SECONDS must be one of the editor's display times: 1-10, 15, 30, 45, 60, 120, "
                                      "300, 600, 3600, 7200, 14400, 21600, 43200"));
        // Without SECONDS the row keeps the display time that NewPictureRow gave it.
        row.durationText = DisplayTimeText(seconds);
    }
    if (options.size() > 1)
        row.effectText = EffectArgument(options[1]);
    // This runs after the effect is set, so both branches see the chosen effect. An explicit SPEED
    // is checked against that effect; without one, SpeedTextForEffect recomputes the speed from
    // the effect and the row's current speed.
    row.speedText = options.size() > 2 ? SpeedArgument(options[2], row.effectText)
                                       : SpeedTextForEffect(row.effectText, row.speedText);
    return row;
}

void ProgramCreate(Arguments& arguments)
{
    ProgramEditRequest request;
    // The size option is taken before NAME, and every word left after NAME is an item file.
    const std::optional<QString> size = arguments.option("--size");
    request.nameText = arguments.next("NAME");
    if (!size)
        UsageError(QStringLiteral("missing --size WxH"));
    ReadSize(*size, request.width, request.height);
    const QStringList files = arguments.rest();
    if (files.isEmpty())
        UsageError(QStringLiteral("missing FILE: a program holds at least one picture or video"));
    // The trimmed name is checked before any item is read, so a bad name fails as a usage error
    // before any file is looked at.
    const ProgramEditOutcome named = CheckProgramName(request.nameText.trimmed(), {});
    if (IsNameProblem(named))
        UsageError(ProgramEditMessage(named));
    for (const QString& file : files)
        request.rows.push_back(ReadItem(file));
    // The save can still refuse the name; those refusals stay usage errors carrying the save's
    // message, and any other outcome but Saved is a local error.
    const ProgramEditResult saved = SaveEditedProgram(request);
    if (IsNameProblem(saved.outcome))
        UsageError(saved.message);
    if (saved.outcome != ProgramEditOutcome::Saved)
        LocalError(saved.message);
}

void ProgramEffects(Arguments& arguments)
{
    arguments.finish();
    // Each line holds the code and the name after "code: ", the same part EffectArgument matches,
    // so every printed code or name is accepted back as EFFECT.
    for (int code = 0; code < kEffectCount; ++code) {
        const QString effect = EffectName(code);
        Json::Value record(Json::objectValue);
        record["effect"] = code;
        record["name"] = ToUtf8(effect.mid(effect.indexOf(u':') + 2));
        PrintRecord(record);
    }
}

void ProgramRemove(Arguments& arguments)
{
    const QString name = arguments.next("NAME");
    arguments.finish();
    // The existence check comes first, so an unknown or unsafe name gets the not-stored error and
    // never reaches RemoveProgram.
    StoredProgram(name);
    // A false return from RemoveProgram is reported as a failed write of the store.
    if (!RemoveProgram(name))
        LocalError(QStringLiteral("The program store could not be written."));
    Say(ProgramDeletedMessage());
}

void ProgramImport(Arguments& arguments)
{
    const QString file = arguments.next("FILE.vsn");
    arguments.finish();
    const ImportResult imported = ImportProgramFile(file);
    // On failure an empty message is replaced by a general one; on success the import's own
    // message is said.
    if (imported.outcome != ImportOutcome::Imported)
        LocalError(
            imported.message.isEmpty() ? QStringLiteral("The program could not be imported.") : imported.message);
    Say(imported.message);
}

void ProgramExport(Arguments& arguments)
{
    const QString name = arguments.next("NAME");
    const QString folder = arguments.next("FOLDER");
    arguments.finish();
    // The program is checked before the folder, so a missing program is reported even when the
    // folder is missing too.
    StoredProgram(name);
    if (!IsFolder(folder))
        LocalError(folder + QStringLiteral(": no such folder"));
    const ExportResult exported = ExportProgram(name, folder);
    if (!exported.exported)
        LocalError(QStringLiteral("The program could not be exported."));
    Say(exported.message);
}

void ProgramBuildJson(Arguments& arguments)
{
    const QString name = arguments.next("NAME");
    arguments.finish();
    const ProgramRecord record = StoredProgram(name);
    // The file is built from the stored record's width, height and items under the typed name, and
    // printed as plain text, not as a JSON record.
    PrintText(BuildProgramFile(name, record.width, record.height, record.items));
}

void ProgramBuildXml(Arguments& arguments)
{
    const QString name = arguments.next("NAME");
    arguments.finish();
    StoredProgram(name);
    PrintText(BuildUsbProgramFile(name));
}

// --- USB drives -------------------------------------------------------------------------------------

void UsbExport(Arguments& arguments)
{
    const QString name = arguments.next("NAME");
    // The drive is resolved, and the arguments finished, before the program is checked, so a bad
    // drive root is reported before an unknown program.
    const QString root = DriveArgument(arguments, SelectUsbDriveMessage());
    StoredProgram(name);
    const UsbExportResult exported = ExportProgramToUsb(name, root);
    if (exported.outcome != UsbExportOutcome::Exported)
        LocalError(
            exported.message.isEmpty() ? QStringLiteral("The program could not be exported.") : exported.message);
    Say(exported.message);
}

void UsbNetwork(Arguments& arguments)
{
    // Only "wifi" and "hotspot" pass OneOf. "wifi" becomes WifiClient and the other becomes
    // Hotspot.
    const QString mode = Arguments::OneOf(
        arguments.next("the network mode"), "the network mode", {QStringLiteral("wifi"), QStringLiteral("hotspot")});
    const QString ssid = arguments.next("SSID");
    const QString password = arguments.next("PASSWORD");
    // The checks of the typed texts come first, as in the dialog; the drive's own check follows.
    const NetworkUsbOutcome checked = CheckNetworkUsbInput(ssid, password, QStringLiteral("drive"));
    // Any outcome but Written from the typed-text check is a usage error, given before the drive
    // root is even read.
    if (checked != NetworkUsbOutcome::Written)
        UsageError(NetworkUsbMessage(checked, {}));
    // A root that is not a removable drive reports the message for the NoDrive outcome.
    const QString root = DriveArgument(arguments, NetworkUsbMessage(NetworkUsbOutcome::NoDrive, {}));
    const NetworkUsbResult written = WriteNetworkUsbDrive(
        mode == u"wifi" ? NetworkUsbMode::WifiClient : NetworkUsbMode::Hotspot, ssid, password, root);
    // A failed write is a local error carrying the write's own message.
    if (written.outcome != NetworkUsbOutcome::Written)
        LocalError(written.message);
    Say(written.message);
}

void Drives(Arguments& arguments)
{
    arguments.finish();
    for (const RemovableDrive& drive : ListRemovableDrives())
        PrintRecord(RemovableDriveJson(drive));
}

// --- groups -----------------------------------------------------------------------------------------

void Groups(Arguments& arguments)
{
    arguments.finish();
    // Groups are keyed by SN, and each group fills a fresh object that prints as one line.
    for (const auto& [sn, group] : LoadGroups()) {
        Json::Value record(Json::objectValue);
        group.ToJson(record);
        PrintRecord(record);
    }
}

void GroupRemove(Arguments& arguments)
{
    const std::string sn = ToUtf8(arguments.next("SN"));
    arguments.finish();
    // The SN is checked against a fresh load, so an unknown SN is told apart from a store that
    // could not be written.
    if (LoadGroups().count(sn) == 0)
        LocalError(QStringLiteral("No group or cascade \"") + ToWide(sn) + QStringLiteral("\" is stored here."));
    if (!RemoveGroup(sn))
        LocalError(QStringLiteral("The group store could not be written."));
}

} // namespace

std::vector<Command> StoreCommandTable()
{
    // As the entries read, each one gives the command words, the usage line, a one-line summary,
    // longer help that may be empty, an example and the handler. The help of "program create"
    // restates the limits that ReadSize, ReadItem, EffectArgument and SpeedArgument enforce, so
    // changing those needs the text changed too.
    return {
        {"programs", "programs [--all]",
            "stored programs, one JSON line each (hidden system and wallpaper ones too with --all)",
            "Each line is the program's entry in the store's index (defs.json).", "programs --all", Programs},
        {"program show", "program show NAME", "one stored program (JSON)", "", "program show \"Spring Sale\"",
            ProgramShow},
        {"program create", "program create NAME --size WxH FILE[:SECONDS[:EFFECT[:SPEED]]]...",
            "store a new program, with the same rules as the editor's save",
            "Pictures (.jpg, .png, .bmp) show 5 seconds unless SECONDS names another of the editor's display\n"
            "times (1-10, 15, 30, 45, 60, 120, 300, 600, 3600, 7200, 14400, 21600, 43200).\n"
            "EFFECT is a transition's code 0 to 48 or its name as the editor lists it, in any case:\n"
            "0 \"No Effect\" (the default), 1 \"Random Effect\", 2 \"Left Unveil\", 14 \"Horizontal Shutter\",\n"
            "28 \"Mosaic (small)\", 31 \"Gradual Change\", ...; \"program effects\" lists all 49.\n"
            "SPEED, only with an effect: slow or 1, normal or 2 (the default), fast or 3 (as the store keeps\n"
            "them).\n"
            "Other files are videos and take no options. The files are copied into the store; W 1 to 1920,\n"
            "H 1 to 1080.",
            "program create Promo --size 348x1044 \"photo.jpg:10:Left Unveil:fast\" clip.mp4", ProgramCreate},
        {"program effects", "program effects", "the transition effects, one JSON line each (code and name)",
            "\"program create\" takes either for EFFECT.", "program effects", ProgramEffects},
        {"program remove", "program remove NAME", "delete a stored program and its files", "",
            "program remove \"Spring Sale\"", ProgramRemove},
        {"program import", "program import FILE.vsn",
            "store an exported program (the .vsn file and the \"assets\" folder beside it)", "",
            "program import exported/Promo/Promo.vsn", ProgramImport},
        {"program export", "program export NAME FOLDER", "copy a stored program into FOLDER/NAME", "",
            "program export Promo exported", ProgramExport},
        {"program build-json", "program build-json NAME", "print the program file sent to displays", "",
            "program build-json Promo", ProgramBuildJson},
        {"program build-xml", "program build-xml NAME", "print the program file written to USB drives", "",
            "program build-xml Promo > Promo.vsn", ProgramBuildXml},
        {"usb-export", "usb-export NAME DRIVE_ROOT", "write a stored program to a USB drive for a display to play",
            "DRIVE_ROOT is one of the removable drives that \"drives\" lists.", "usb-export Promo /media/stick",
            UsbExport},
        {"usb-network", "usb-network wifi|hotspot SSID PASSWORD DRIVE_ROOT",
            "write network settings (config.txt) to a USB drive",
            "The display takes the settings when the drive is plugged in. Passwords have at least 8 characters;\n"
            "a hotspot uses channel 1.",
            "usb-network hotspot Showroom \"correct horse\" /media/stick", UsbNetwork},
        {"drives", "drives", "removable drives, one JSON line each",
            "Mounted removable volumes and the folders listed in LUMASLAB_REMOVABLE_ROOTS.", "drives", Drives},
        {"groups", "groups", "stored groups and cascades, one JSON line each", "", "groups", Groups},
        {"group remove", "group remove SN", "forget a stored group or cascade", "", "group remove G20240218_07_30_00",
            GroupRemove},
    };
}
