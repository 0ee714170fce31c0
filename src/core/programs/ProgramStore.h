#pragma once

#include "ProgramRecord.h"

#include <json/value.h>

#include <QString>
#include <QStringList>

#include <vector>

// The program store: one folder per program (its ".vsn" file and its "assets" folder) and the index
// "defs.json", all under the Programs data folder. No cache: every call reads the index afresh and every
// change rewrites it whole (atomically). Names that are not one safe path component are refused by every
// operation with an Err record.

QString ProgramsFolder();
QString ProgramIndexPath();
QString ProgramFolder(const QString& name);
QString ProgramAssetsFolder(const QString& name);
QString ProgramFilePath(const QString& name); // <folder>/<name>.vsn

// A program name that can be a folder and file name of the store.
bool IsSafeProgramName(const QString& name);
// The longest program name a display takes in its one-name requests (play, delete), in UTF-8 bytes; a safe
// name needs no escaping there.
inline constexpr std::size_t kMostProgramNameBytes = 116;
// A safe name no longer than that.
bool ProgramNameFits(const QString& name);

// Every stored program in index order. An index that does not parse, or is older than "2.0", moves the
// whole Programs folder aside (never deleted) and gives an empty list.
std::vector<ProgramRecord> LoadPrograms();

// The first stored program of that name (exact UTF-8 bytes), else an empty record.
ProgramRecord FindProgram(const QString& name);

// Writes the program file, copies the items into the assets folder, deletes the assets no item uses and
// inserts or replaces the index entry at its position. The resolution and size are recomputed; items that
// hold only a file name are taken from the assets folder. False when refused or a file could not be written.
bool SaveProgram(const ProgramRecord& record);

// Deletes the program's folder and its index entry. False when refused or the index could not be written.
bool RemoveProgram(const QString& name);

// Copies an exported program file and its assets into the store and appends an index entry; items whose
// digest none of the assets has are dropped. The caller refuses names that are already stored.
bool ImportProgram(const QString& programFile, const QStringList& assetFiles);

// An index entry and back, with the index's reading rules and defaults.
Json::Value ProgramEntryToJson(const ProgramRecord& record);
ProgramRecord ProgramRecordFromEntry(const Json::Value& entry);
