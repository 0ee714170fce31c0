#pragma once

#include "ProgramRecord.h"

#include <json/value.h>

#include <QString>

#include <string>
#include <string_view>
#include <vector>

// The JSON program file (the ".vsn" of the store and the body of a program upload), one line and a line
// feed. FilePath names each asset by its AssetDeviceName whenever its digest is known.
std::string BuildProgramFile(const QString& name, int width, int height, const std::vector<ProgramItem>& items);

// The items of a program file in BuildProgramFile's form (its first page's first region), in order: type,
// display time, effect and speed, digest, and the file name its FilePath ends in. Values the editor could
// not have made are read as the editor's defaults (an unknown effect as none, a picture without a time as
// the default time); an item without a type is left out. For every item the editor makes, reading back
// what BuildProgramFile wrote gives the same item.
std::vector<ProgramItem> ReadProgramFileItems(const Json::Value& program);

// The XML program file that a USB drive carries, for the stored program of that name; the digests are
// taken afresh from the asset files. Empty when the name is refused or no such program is stored.
std::string BuildUsbProgramFile(const QString& name);

// The one-item text program that shows a line of text on a display. The text is JSON-escaped; a text
// whose result would not fit 512 bytes with its terminating zero gives an empty result (Err record).
std::string BuildTextProgram(std::string_view text);

// The longest start of the text, cut at a UTF-8 character boundary, that BuildTextProgram accepts.
std::string FitTextProgramText(std::string_view text);
