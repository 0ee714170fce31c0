/*
 * Keeps group and cascade records in one JSON file, {"data": [...]}, read afresh on each call.
 * Every change goes through ChangeRecords, which hands the change the file's record array through
 * UpdateJsonStore after DataOf has repaired the shape and renamed repeated serial numbers; the
 * change's return says whether to write. LoadGroups renames repeats in its own copy and, when it
 * finds any, forces one empty change so the renaming is stored and logged.
 */
#include "GroupStore.h"

#include "shell/DataFolders.h"
#include "shell/FileUtil.h"
#include "shell/JsonStore.h"
#include "shell/JsonUtil.h"
#include "shell/Log.h"

#include <set>

namespace {

// "data" must be an array: anything else is a file this program did not write.
JsonStoreFile GroupStoreFile()
{
    return {GroupStorePath(), "Group store", kFileJsonLimits,
        [](const Json::Value& document) { return document.isObject() && document["data"].isArray(); }};
}

std::string SnOf(const Json::Value& element)
{
    return JsonGetString(element, "sn", std::string());
}

std::string FreeSn(const std::string& sn, const std::set<std::string>& taken)
{
    return FreeSerial(sn, [&taken](const std::string& candidate) { return taken.count(candidate) != 0; });
}

// Gives each later record that repeats an earlier one's sn a new one; true when any was renamed. The same
// file always gives the same new serial numbers.
bool RenameRepeatedSerials(Json::Value& data, bool quiet)
{
    // All serial numbers are gathered first, so a new one never takes the sn of a record further
    // down: G1, G1, G1_2 gives the second G1 the name G1_3.
    std::set<std::string> taken;
    for (const Json::Value& element : data)
        taken.insert(SnOf(element));
    std::set<std::string> seen;
    bool renamed = false;
    for (Json::Value& element : data) {
        const std::string sn = SnOf(element);
        // Non-objects are passed over before their sn is marked seen; the first record with each
        // sn keeps it.
        if (!element.isObject() || seen.insert(sn).second)
            continue;
        const std::string fresh = FreeSn(sn, taken);
        taken.insert(fresh);
        seen.insert(fresh);
        element["sn"] = fresh;
        renamed = true;
        if (!quiet)
            LogErr("Group store: two records with the serial number \"", sn, "\"; the later one is kept as \"", fresh,
                "\"");
    }
    return renamed;
}

// The records of the file as it is now, for a change: none when it is missing or was moved aside.
Json::Value& DataOf(Json::Value& document)
{
    // A missing or reset document starts as an empty object with an empty array, so a change can
    // always append.
    if (!document.isObject())
        document = Json::Value(Json::objectValue);
    if (!document["data"].isArray())
        document["data"] = Json::Value(Json::arrayValue);
    // Not quiet here: this is the pass that gets written, so its renames are the ones logged.
    RenameRepeatedSerials(document["data"], false);
    return document["data"];
}

bool ChangeRecords(const std::function<bool(Json::Value& data)>& change)
{
    return UpdateJsonStore(GroupStoreFile(), [&](Json::Value& document) { return change(DataOf(document)); });
}

GroupItem RecordOf(const Json::Value& element)
{
    GroupItem group;
    group.FromJson(element);
    return group;
}

Json::Value JsonOf(const GroupItem& group)
{
    Json::Value record(Json::objectValue);
    group.ToJson(record);
    return record;
}

} // namespace

QString GroupStorePath()
{
    return JoinPath(DataFolderPath(DataFolderKind::Devices), QStringLiteral("groups.json"));
}

std::map<std::string, GroupItem> LoadGroups()
{
    std::map<std::string, GroupItem> groups;
    Json::Value document;
    if (LoadJsonStore(GroupStoreFile(), document) != JsonStoreState::Read)
        return groups;
    Json::Value& data = document["data"];
    // Written back at once (and logged then), so that the new serial numbers hold for every later reader.
    if (RenameRepeatedSerials(data, true))
        ChangeRecords([](Json::Value&) { return true; });
    for (const Json::Value& element : data)
        groups.try_emplace(SnOf(element), RecordOf(element));
    return groups;
}

bool AddGroup(GroupItem& group)
{
    // The change works on a copy, so the caller's sn changes only once the write has happened.
    GroupItem added = group;
    const bool written = ChangeRecords([&](Json::Value& data) {
        std::set<std::string> taken;
        for (const Json::Value& element : data)
            taken.insert(SnOf(element));
        // The free sn is chosen against the file as read for this change, not against an earlier
        // load.
        added.sn = FreeSn(group.sn, taken);
        data.append(JsonOf(added));
        return true;
    });
    if (written)
        group.sn = added.sn;
    return written;
}

bool UpdateGroup(const std::string& sn, const std::function<void(GroupItem& group)>& change)
{
    return ChangeRecords([&](Json::Value& data) {
        for (Json::Value& element : data) {
            if (SnOf(element) != sn)
                continue;
            GroupItem group = RecordOf(element);
            change(group);
            // Restoring the sn keeps `change` from moving the record to another serial number.
            group.sn = sn;
            element = JsonOf(group);
            return true;
        }
        LogErr("Group store: no record \"", sn, "\" to change; nothing written");
        return false;
    });
}

bool SaveGroup(GroupItem group)
{
    return ChangeRecords([&](Json::Value& data) {
        bool placed = false;
        for (Json::Value& element : data) {
            // Every record with this sn is replaced, not only the first.
            if (SnOf(element) == group.sn) {
                element = JsonOf(group);
                placed = true;
            }
        }
        if (!placed)
            data.append(JsonOf(group));
        return true;
    });
}

bool RemoveGroup(const std::string& sn)
{
    return ChangeRecords([&](Json::Value& data) {
        Json::Value kept(Json::arrayValue);
        for (const Json::Value& element : data) {
            if (SnOf(element) != sn)
                kept.append(element);
        }
        data = std::move(kept);
        return true;
    });
}
