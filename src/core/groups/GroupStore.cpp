#include "GroupStore.h"

#include "shell/DataFolders.h"
#include "shell/FileUtil.h"
#include "shell/JsonUtil.h"
#include "shell/Log.h"
#include "shell/StoreFile.h"
#include "shell/TextUtil.h"

#include <QFileInfo>

namespace {

enum class StoreState { Missing, Read, Corrupt };

// "data" must be an array: anything else is a file this program did not write.
StoreState ReadStore(Json::Value& data)
{
    const QString path = GroupStorePath();
    if (!QFileInfo::exists(path))
        return StoreState::Missing;
    Json::Value document;
    if (!ReadJsonFile(path, document) || !document.isObject() || !document["data"].isArray())
        return StoreState::Corrupt;
    data = document["data"];
    return StoreState::Read;
}

bool MoveStoreAside()
{
    const QString movedTo = MoveAside(GroupStorePath());
    if (movedTo.isEmpty()) {
        LogErr("Group store corrupted and could not be moved aside: ", ToUtf8(GroupStorePath()));
        return false;
    }
    LogErr("Group store corrupted, moved aside to ", ToUtf8(movedTo));
    return true;
}

// The records for a change; an unreadable file is moved aside first so that the rewrite loses nothing.
bool ReadStoreForChange(Json::Value& data)
{
    data = Json::Value(Json::arrayValue);
    if (ReadStore(data) != StoreState::Corrupt)
        return true;
    data = Json::Value(Json::arrayValue);
    return MoveStoreAside();
}

bool WriteStore(Json::Value data)
{
    CreateFolderWithParents(DataFolderPath(DataFolderKind::Devices));
    Json::Value document(Json::objectValue);
    document["data"] = std::move(data);
    if (!WriteFileAtomically(GroupStorePath(), QByteArray::fromStdString(JsonToText(document)))) {
        LogErr("Group store could not be written: ", ToUtf8(GroupStorePath()));
        return false;
    }
    return true;
}

std::string SnOf(const Json::Value& element)
{
    return JsonGetString(element, "sn", std::string());
}

} // namespace

QString GroupStorePath()
{
    return JoinPath(DataFolderPath(DataFolderKind::Devices), QStringLiteral("groups.json"));
}

std::map<std::string, GroupItem> LoadGroups()
{
    std::map<std::string, GroupItem> groups;
    Json::Value data;
    const StoreState state = ReadStore(data);
    if (state == StoreState::Corrupt)
        MoveStoreAside();
    if (state != StoreState::Read)
        return groups;
    for (const Json::Value& element : data) {
        const auto [entry, inserted] = groups.try_emplace(SnOf(element));
        if (inserted)
            entry->second.FromJson(element);
    }
    return groups;
}

bool SaveGroup(GroupItem group)
{
    Json::Value old;
    if (!ReadStoreForChange(old))
        return false;
    Json::Value record(Json::objectValue);
    group.ToJson(record);
    Json::Value data(Json::arrayValue);
    bool placed = false;
    for (const Json::Value& element : old) {
        if (SnOf(element) == group.sn) {
            data.append(record);
            placed = true;
        } else {
            data.append(element);
        }
    }
    if (!placed)
        data.append(std::move(record));
    return WriteStore(std::move(data));
}

bool RemoveGroup(const std::string& sn)
{
    Json::Value old;
    if (!ReadStoreForChange(old))
        return false;
    Json::Value data(Json::arrayValue);
    for (const Json::Value& element : old) {
        if (SnOf(element) != sn)
            data.append(element);
    }
    return WriteStore(std::move(data));
}
