/*
 * Turns fleet rows into JSON and CSV text and writes either one to a file. FleetRowJson alone
 * decides each field's value. FleetCsv builds the same JSON object for each row and reads its
 * fields by name in kFields order, flattening each through CellText and CsvCell, so both forms
 * carry identical values.
 */
#include "FleetExport.h"

#include "shell/JsonUtil.h"
#include "shell/StoreFile.h"
#include "shell/TextUtil.h"

#include <QDir>

namespace {

// The CSV column order. Each name must match a key FleetRowJson sets, since a missing key reads as
// null and gives an empty cell.
const char* const kFields[] = {"name", "location", "tags", "model", "sn", "address", "status", "lastSeen", "brightness",
    "colorTemperature", "input", "playing", "clockOffsetSeconds", "readAt"};

// An invalid time becomes null. Converting to a fixed offset equal to its own keeps the wall-clock
// time and makes the offset part of the ISO text.
Json::Value TimeJson(const QDateTime& time)
{
    if (!time.isValid())
        return Json::Value();
    return ToUtf8(time.toOffsetFromUtc(time.offsetFromUtc()).toString(Qt::ISODate));
}

template <typename T> Json::Value Optional(const std::optional<T>& value)
{
    return value ? Json::Value(*value) : Json::Value();
}

// Null gives an empty cell. An array, such as the tags, is joined one item per line, which CsvCell
// then quotes; other values go through asString.
QString CellText(const Json::Value& value)
{
    if (value.isNull())
        return {};
    if (value.isString())
        return ToWide(value.asString());
    if (value.isArray()) {
        QStringList items;
        for (const Json::Value& item : value)
            items << ToWide(item.asString());
        return items.join(u'\n');
    }
    return ToWide(value.asString());
}

} // namespace

Json::Value FleetRowJson(const FleetRow& row)
{
    Json::Value json(Json::objectValue);
    json["name"] = row.name;
    json["location"] = ToUtf8(row.labels.location);
    Json::Value& tags = json["tags"] = Json::Value(Json::arrayValue);
    for (const QString& tag : row.labels.tags)
        tags.append(ToUtf8(tag));
    json["model"] = row.model;
    json["sn"] = row.sn;
    json["address"] = row.address;
    json["status"] = ToUtf8(FleetStateKey(row.state));
    json["lastSeen"] = TimeJson(row.lastSeen);
    json["brightness"] = Optional(row.brightness);
    json["colorTemperature"] = Optional(row.colorTemperature);
    json["input"] = row.input ? Json::Value(ToUtf8(FleetInputKey(*row.input))) : Json::Value();
    json["playing"] = Optional(row.playing);
    // Stored as a 64-bit JSON integer so the long long offset keeps its range.
    json["clockOffsetSeconds"]
        = row.clockOffsetSeconds ? Json::Value(static_cast<Json::Int64>(*row.clockOffsetSeconds)) : Json::Value();
    json["readAt"] = TimeJson(row.readAt);
    return json;
}

QByteArray FleetJson(const std::vector<FleetRow>& rows)
{
    Json::Value all(Json::arrayValue);
    for (const FleetRow& row : rows)
        all.append(FleetRowJson(row));
    return QByteArray::fromStdString(JsonToText(all));
}

QByteArray CsvCell(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Example: the text a"b is written as "a""b", wrapped in quotes with the inner quote doubled;
    // text without these characters is written as it is.
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r'))
        return bytes;
    return '"' + QByteArray(bytes).replace("\"", "\"\"") + '"';
}

QByteArray FleetCsv(const std::vector<FleetRow>& rows)
{
    QByteArray csv;
    for (const char* field : kFields)
        csv += (field == kFields[0] ? "" : ",") + QByteArray(field);
    csv += "\r\n";
    for (const FleetRow& row : rows) {
        const Json::Value json = FleetRowJson(row);
        for (const char* field : kFields)
            csv += (field == kFields[0] ? QByteArray() : QByteArray(",")) + CsvCell(CellText(json[field]));
        csv += "\r\n";
    }
    return csv;
}

QString WriteFleetExport(const QString& path, const QByteArray& bytes)
{
    if (WriteFileAtomically(path, bytes))
        return {};
    return QStringLiteral("The fleet status could not be written to %1; nothing was written there.")
        .arg(QDir::toNativeSeparators(path));
}
