#pragma once

#include "FleetStatus.h"

#include <QByteArray>
#include <QString>

#include <json/value.h>

#include <vector>

// The fleet's rows as files and as the command line prints them. Every form has the same fields under the
// same names: name, location, tags, model, sn, address, status, lastSeen, brightness, colorTemperature,
// input, playing, clockOffsetSeconds, readAt. Times are ISO 8601 with the computer's offset from UTC
// ("2024-02-20T10:00:00+01:00"); what is not known is null in JSON and an empty cell in CSV. readAt is the
// time of the read that gave brightness to clockOffsetSeconds; name, model and address are as of lastSeen.

// One row as a JSON object.
Json::Value FleetRowJson(const FleetRow& row);

// One CSV cell: quoted when it holds a comma, a quote or a line break, quotes doubled.
QByteArray CsvCell(const QString& text);

// A JSON array of the rows, one line.
QByteArray FleetJson(const std::vector<FleetRow>& rows);

// CSV as RFC 4180 has it, UTF-8 without a byte-order mark: a header line of the field names, one line per
// row, lines ended by CR LF; a cell holding a comma, a quote or a line break is quoted, quotes doubled. A
// display's tags share one cell, one tag per line, as no tag holds a line break.
QByteArray FleetCsv(const std::vector<FleetRow>& rows);

// Writes an export to a temporary file beside the target and renames it over the target, so that a folder
// that cannot be written leaves nothing behind. Empty when written, else a sentence naming the file.
QString WriteFleetExport(const QString& path, const QByteArray& bytes);
