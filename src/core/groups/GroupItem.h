#pragma once

#include "devices/DeviceInfo.h"
#include "devices/DeviceItem.h"

#include <QDateTime>

#include <functional>
#include <string>
#include <vector>

// Record kinds of a group store entry: 1 group, 2 cascade (0 would be a display).
using GroupKind = DeviceRecordType;

// A group or cascade of displays. Of the inherited fields only sn ("G…"/"C…" and the creation time),
// name, model ("Group"/"Cascade"), ip (empty), type and action are stored.
class GroupItem : public DeviceInfo {
public:
    // name, sn, model, ip, type, action, "settings" and "devices" (each member's name, sn, model, ip).
    void ToJson(Json::Value& value) const override;
    // The inherited fields with DeviceInfo's rules, then the settings and the members; 0 for a null value.
    int FromJson(const Json::Value& value) override;

    std::vector<DeviceItem> members; // JSON "devices"; for a cascade left to right, the leader first
    int brightness = 0;
    int colorTemp = 0;
    int priotize_hdmi = 0;
    int inputMode = 0; // 0 internal media, 1 USB drive, 2 neither
    std::string program;
};

// A new group (RecordGroup) or cascade (RecordCascade) made at the given local time: sn "G…"/"C…" with
// the time as yyyyMMdd_HH_mm_ss, model "Group"/"Cascade", brightness 20/50, colour temperature 6500,
// HDMI priority 0/1, internal media, no program, action 0.
GroupItem NewGroupItem(GroupKind kind, const std::string& name, const QDateTime& created);

// The sn itself when no record holds it (`taken` says), else the sn with "_2", "_3", ... added: how a new
// record, or the later of two records that share one, gets a serial number of its own.
std::string FreeSerial(const std::string& sn, const std::function<bool(const std::string&)>& taken);
