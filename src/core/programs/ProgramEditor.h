#pragma once

#include "ProgramRecord.h"

#include <QString>

#include <vector>

// What the program editor does besides drawing: its rows, the checks on saving and the save itself, so
// that the dialog and the command line behave the same.

// One row of the editor's item list. The texts are the editor's whole state of an item.
struct EditorRow {
    QString fileName;
    QString typeText; // "Image" or "Video"
    QString durationText; // "5 seconds"; empty for a video
    QString effectText; // "0: No Effect"
    QString speedText; // "N/A"
    QString fullPath;
};

enum class ProgramEditOutcome { Saved, EmptyName, UnsafeName, NameTooLong, NameTaken, WriteFailed, AssetNotStored };

struct ProgramEditRequest {
    QString nameText; // as typed; white space around it is dropped
    QString editedName; // the stored program being edited; empty for a new program
    int width = 0;
    int height = 0;
    std::vector<EditorRow> rows;
};

struct ProgramEditResult {
    ProgramEditOutcome outcome = ProgramEditOutcome::Saved;
    QString message; // for the message box (caption "Lumaslab"); empty when saved
    QString name; // the saved name
};

inline const QString kImageTypeText = QStringLiteral("Image");
inline const QString kVideoTypeText = QStringLiteral("Video");

// "Image" when the path's extension is .jpg, .png or .bmp in any case, else "Video".
QString ItemTypeTextForPath(const QString& path);

// The rows that "Picture" and "Video" add for a chosen file.
EditorRow NewPictureRow(const QString& path);
EditorRow NewVideoRow(const QString& path);

// The row of a stored item, its full path in the program's assets folder.
EditorRow RowForStoredItem(const QString& programName, const ProgramItem& item);
std::vector<EditorRow> RowsForStoredProgram(const QString& programName);

// The message box text of an outcome; empty for Saved.
QString ProgramEditMessage(ProgramEditOutcome outcome);
// "Discard the changes to 'Promo'?" (a program without a name: "Discard the new program?"), before the
// editor closes without saving what was changed.
QString DiscardChangesQuestion(const QString& name);
// The message when a chosen file cannot be stored with the program.
QString AssetNotStoredMessage(const QString& path);

// The checks on a name before anything is written: empty, not a safe folder name, or (unless it is the
// edited program's own name) already stored.
ProgramEditOutcome CheckProgramName(const QString& trimmedName, const QString& editedName);

// The item a row stands for, once its file is in the assets folder.
ProgramItem ItemFromRow(const EditorRow& row, const QString& storedPath);

// Saving: checks the name, copies the rows' files into the program's assets folder (AssetCopies), builds
// the items (duration, effect, speed, digest) and stores the program. Nothing is stored when a check
// fails or a file cannot be copied.
ProgramEditResult SaveEditedProgram(const ProgramEditRequest& request);
