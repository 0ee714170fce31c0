/*
 * Turns device records, program entries, network interfaces and removable drives into JSON objects
 * for printing, one function per kind. Each builds a fresh object field by field, leaving out or
 * masking what should not be shown.
 */
#include "JsonRecords.h"

#include "shell/TextUtil.h"

// Fills the object through the record's own ToJson, then always drops missingHeartBeatCount, and
// drops action unless withAction is set.
Json::Value DisplayRecordJson(const DeviceInfo& record, bool withAction)
{
    Json::Value value(Json::objectValue);
    record.ToJson(value);
    value.removeMember("missingHeartBeatCount");
    if (!withAction)
        value.removeMember("action");
    return value;
}

// Copies each field under its member name, with no renaming or filtering.
Json::Value DeviceProgramJson(const DeviceProgram& program)
{
    Json::Value value(Json::objectValue);
    value["storageType"] = program.storageType;
    value["name"] = program.name;
    value["filename"] = program.filename;
    value["size"] = program.size;
    value["md5"] = program.md5;
    value["isPlaying"] = program.isPlaying;
    value["isReserved"] = program.isReserved;
    return value;
}

// Copies every field as it stands except the password, which is masked below.
Json::Value NetworkInterfaceJson(const NetworkInterface& entry)
{
    Json::Value value(Json::objectValue);
    value["mode"] = entry.mode;
    value["enabled"] = entry.enabled;
    value["type"] = entry.type;
    value["status"] = entry.status;
    value["ip"] = entry.ip;
    value["mask"] = entry.mask;
    value["gateway"] = entry.gateway;
    value["broadcast"] = entry.broadcast;
    value["mac"] = entry.mac;
    value["SSID"] = entry.SSID;
    // Printed output ends up in terminals, logs and cron mail: show only that a password is set.
    value["password"] = entry.password.empty() ? "" : "***";
    value["band"] = entry.band;
    value["channel"] = entry.channel;
    return value;
}

Json::Value RemovableDriveJson(const RemovableDrive& drive)
{
    Json::Value value(Json::objectValue);
    // Root and label are converted to UTF-8 before they go into the object.
    value["root"] = ToUtf8(drive.root);
    value["label"] = ToUtf8(drive.label);
    return value;
}
