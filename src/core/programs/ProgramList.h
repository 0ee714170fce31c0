#pragma once

#include "ProgramRecord.h"
#include "comm/DeviceProgram.h"

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// What the program management list does besides drawing: which programs it lists, its row texts, the
// default name of a new program, and importing and exporting program folders.

struct ProgramListRow {
    QString name;
    QString resolution; // "unknown" for a program that is only on the display
    QString sizeText; // "1,465 KB"
    bool onDevice = false; // the display holds it (device mode)
};

// System programs ("$SYS$..." names) and the wallpaper program are never listed.
bool IsHiddenProgramName(const std::string& name);

// The rows in index order, then the display's own "lan" programs that are not stored here. devicePrograms
// is null unless the list is for one display; reserved and hidden ones are left out.
std::vector<ProgramListRow> BuildProgramListRows(
    const std::vector<ProgramRecord>& stored, const std::vector<DeviceProgram>* devicePrograms);

// "Program N", N one more than the largest number after "program" (any case) among the row names.
QString DefaultNewProgramName(const QStringList& rowNames);

// Width and height from a resolution text "348 x 1044"; false (both 0) without an "x".
bool ParseResolutionText(const QString& resolution, int& width, int& height);

// Texts of the list dialog's messages (caption "Lumaslab", except "info" after an upload).
QString CannotEditDeviceProgramMessage();
QString ProgramDeletedMessage();
// The question before a delete, naming where the program goes from: this computer (`here`), the display
// of that name (not empty), or both.
QString DeleteProgramQuestion(const QString& name, bool here, const QString& displayName);
QString ProgramUploadedMessage();
// "Program \"N\" was successfully exported to <where>", after an export to a folder or a USB drive.
QString ProgramExportedMessage(const QString& name, const QString& where);

enum class ImportOutcome {
    Imported,
    NotProgramFile,
    EmptyOrInvalid,
    NoPageName,
    AlreadyExists,
    UnsafeName,
    NameTooLong,
    Failed,
    LinksOutside, // the program file, its assets folder or an asset is a link to something outside the folder
    NotAFile, // the assets folder holds a device, a pipe or a socket
};

struct ImportResult {
    ImportOutcome outcome = ImportOutcome::Imported;
    QString message;
    QString name; // the program's name, from the file name
};

QString ImportMessage(ImportOutcome outcome);

// The checks on a chosen program file, in order; Imported when it may be imported.
ImportResult CheckProgramFileForImport(const QString& programFile);

// Checks the file and imports it with the files of the "assets" folder beside it. Nothing is taken through a
// symbolic link that leads out of the program file's folder, and only regular files are read.
ImportResult ImportProgramFile(const QString& programFile);

struct ExportResult {
    bool exported = false;
    QString target; // <folder>/<name>
    QString message; // for the message box; empty when nothing was exported
};

// Copies the program's ".vsn" file into <folder>/<name> and its assets into <folder>/<name>/assets.
// Nothing is written for a refused name or a program that is not stored.
ExportResult ExportProgram(const QString& name, const QString& folder);
