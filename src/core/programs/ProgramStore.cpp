#include "ProgramStore.h"

#include "AssetCopies.h"
#include "ProgramFiles.h"
#include "shell/DataFolders.h"
#include "shell/FileUtil.h"
#include "shell/JsonMembers.h"
#include "shell/JsonUtil.h"
#include "shell/Log.h"
#include "shell/Md5.h"
#include "shell/NumberText.h"
#include "shell/StoreFile.h"
#include "shell/TextUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <functional>
#include <map>

namespace {

const char* const kIndexVersion = "2.0";

enum class IndexState { Missing, Read, Corrupt, TooOld };

IndexState ReadIndex(Json::Value& document)
{
    const QString path = ProgramIndexPath();
    if (!QFileInfo::exists(path))
        return IndexState::Missing;
    if (!ReadJsonFile(path, document))
        return IndexState::Corrupt;
    // Byte-wise comparison, a shorter prefix being smaller: "10.0" counts as older than "2.0".
    if (JsonGetString(document, "version", "1.0") < kIndexVersion)
        return IndexState::TooOld;
    return IndexState::Read;
}

void LogUnreadableIndex(IndexState state)
{
    if (state == IndexState::Corrupt)
        LogErr("Program files corrupted, will be deleted so it can be rebuilt.");
    else
        LogErr("Program version does not compatible, will be deleted so it can be rebuilt.");
}

// For the operations that rewrite the index: an unusable one is moved aside on its own, so that the
// program folders (and the assets a caller has just copied) stay where they are.
bool ReadIndexForChange(Json::Value& document)
{
    const IndexState state = ReadIndex(document);
    if (state == IndexState::Missing || state == IndexState::Read)
        return true;
    LogUnreadableIndex(state);
    const QString movedTo = MoveAside(ProgramIndexPath());
    if (movedTo.isEmpty()) {
        LogErr("Program index could not be moved aside; nothing is changed: ", ToUtf8(ProgramIndexPath()));
        return false;
    }
    LogErr("Program index moved aside to ", ToUtf8(movedTo));
    document = Json::Value(Json::objectValue);
    return true;
}

bool WriteIndex(const Json::Value& document)
{
    CreateFolderWithParents(ProgramsFolder());
    const std::string text = JsonToText(document);
    if (!WriteFileAtomically(ProgramIndexPath(), QByteArray::fromStdString(text))) {
        LogErr("Program index could not be written: ", ToUtf8(ProgramIndexPath()));
        return false;
    }
    return true;
}

// The store's lock is taken on the Programs folder, which moves aside as a whole when its index is unusable.
bool WithIndexLock(const std::function<bool()>& change)
{
    return WithStoreLock(ProgramsFolder(), change);
}

// Whether a change could go ahead: the index reads, or an unusable one was moved aside. Asked before the
// first file is touched; the change itself reads the index again under the lock.
bool IndexUsable()
{
    return WithIndexLock([] {
        Json::Value document;
        return ReadIndexForChange(document);
    });
}

// One change of the index under the lock: `change` gets the index as it is now and returns whether to write it.
bool ChangeIndex(const std::function<bool(Json::Value& document)>& change)
{
    return WithIndexLock([&] {
        Json::Value document;
        return ReadIndexForChange(document) && change(document) && WriteIndex(document);
    });
}

bool RefuseUnsafeName(const QString& name, const char* operation)
{
    if (IsSafeProgramName(name))
        return false;
    LogErr(operation, ": refused the program name \"", ToUtf8(name), "\"");
    return true;
}

Json::Value ItemEntry(const ProgramItem& item)
{
    Json::Value object(Json::objectValue);
    object["path"] = ToUtf8(AssetFileName(item.path));
    object["md5"] = item.md5;
    object["type"] = item.type;
    object["duration"] = item.duration;
    object["effect"] = item.effect;
    object["effectSpeed"] = item.effectSpeed;
    return object;
}

// The file an item stands for: a bare file name lives in the program's assets folder.
QString ItemSourceFile(const QString& assets, const QString& path)
{
    return AssetFileName(path) == path ? JoinPath(assets, path) : path;
}

} // namespace

QString ProgramsFolder()
{
    return DataFolderPath(DataFolderKind::Programs);
}

QString ProgramIndexPath()
{
    return JoinPath(ProgramsFolder(), QStringLiteral("defs.json"));
}

QString ProgramFolder(const QString& name)
{
    return JoinPath(ProgramsFolder(), name);
}

QString ProgramAssetsFolder(const QString& name)
{
    return JoinPath(ProgramFolder(name), QStringLiteral("assets"));
}

QString ProgramFilePath(const QString& name)
{
    return JoinPath(ProgramFolder(name), name + QStringLiteral(".vsn"));
}

bool IsSafeProgramName(const QString& name)
{
    return IsSafeFileName(name);
}

bool ProgramNameFits(const QString& name)
{
    return name.toUtf8().size() <= static_cast<qsizetype>(kMostProgramNameBytes);
}

Json::Value ProgramEntryToJson(const ProgramRecord& record)
{
    Json::Value entry(Json::objectValue);
    entry["name"] = record.name;
    entry["resolution"] = ResolutionText(record.width, record.height);
    entry["size"] = std::to_string(record.size);
    entry["width"] = record.width;
    entry["height"] = record.height;
    Json::Value& items = entry["items"] = Json::Value(Json::arrayValue);
    for (const ProgramItem& item : record.items)
        items.append(ItemEntry(item));
    return entry;
}

ProgramRecord ProgramRecordFromEntry(const Json::Value& entry)
{
    ProgramRecord record;
    const std::string none;
    record.name = JsonGetString(entry, "name", none);
    record.resolution = JsonGetString(entry, "resolution", none);
    record.size = LeadingNumber(JsonGetString(entry, "size", none));
    record.width = JsonGetInt(entry, "width", 1920);
    record.height = JsonGetInt(entry, "height", 1080);
    const Json::Value& items = JsonArrayMember(entry, "items");
    record.items.reserve(items.size());
    for (const Json::Value& object : items) {
        ProgramItem item;
        // Only a file name belongs here; anything with folders in it is cut down to that.
        item.path = AssetFileName(ToWide(JsonGetString(object, "path", none)));
        item.md5 = JsonGetString(object, "md5", none);
        item.type = JsonGetInt(object, "type", 0);
        item.duration = JsonGetInt(object, "duration", kDefaultItemDuration);
        item.effect = JsonGetInt(object, "effect", 0);
        item.effectSpeed = JsonGetInt(object, "effectSpeed", 0);
        record.items.push_back(std::move(item));
    }
    return record;
}

std::vector<ProgramRecord> LoadPrograms()
{
    Json::Value document;
    const IndexState state = ReadIndex(document);
    if (state == IndexState::Missing)
        return {};
    if (state != IndexState::Read) {
        // Under the lock, and only when the index is still unusable then: another process may just have
        // replaced it.
        document = Json::Value();
        WithIndexLock([&] {
            const IndexState now = ReadIndex(document);
            if (now == IndexState::Missing || now == IndexState::Read)
                return true;
            document = Json::Value();
            LogUnreadableIndex(now);
            // Never deleted: the user's pictures and videos are in there.
            const QString movedTo = MoveAside(ProgramsFolder());
            if (movedTo.isEmpty())
                LogErr("Program store could not be moved aside: ", ToUtf8(ProgramsFolder()));
            else
                LogErr("Program store moved aside to ", ToUtf8(movedTo));
            return true;
        });
    }
    const Json::Value& data = JsonArrayMember(document, "data");
    std::vector<ProgramRecord> records;
    records.reserve(data.size());
    for (const Json::Value& entry : data)
        records.push_back(ProgramRecordFromEntry(entry));
    return records;
}

ProgramRecord FindProgram(const QString& name)
{
    if (RefuseUnsafeName(name, "FindProgram"))
        return {};
    const std::string wanted = ToUtf8(name);
    std::vector<ProgramRecord> records = LoadPrograms();
    for (ProgramRecord& record : records) {
        if (record.name == wanted)
            return std::move(record);
    }
    return {};
}

bool SaveProgram(const ProgramRecord& record)
{
    const QString name = ToWide(record.name);
    if (RefuseUnsafeName(name, "SaveProgram"))
        return false;
    // The index first: when it can be neither read nor moved aside, nothing is touched.
    if (!IndexUsable())
        return false;
    const QString assets = ProgramAssetsFolder(name);
    CreateFolderWithParents(assets);

    // Every item's file is in the assets folder before anything refers to it: a program never lists an
    // asset it does not hold.
    // Checked whole before the first copy, so a refused save changes no file the index refers to.
    QHash<QString, QString> sourceOfTarget;
    qint64 total = 0;
    for (const ProgramItem& item : record.items) {
        const QString source = ItemSourceFile(assets, item.path);
        const QString fileName = AssetFileName(item.path);
        const QString target = JoinPath(assets, fileName);
        if (!IsSafeFileName(fileName) || sourceOfTarget.value(target, source) != source
            || !QFileInfo(source).isFile()) {
            LogErr("SaveProgram: the asset \"", ToUtf8(item.path), "\" is missing or not storable; nothing saved");
            return false;
        }
        // The size is what the assets folder holds: a file two items show counts once.
        if (!sourceOfTarget.contains(target))
            total += FileSize(source);
        sourceOfTarget.insert(target, source);
    }
    for (auto copy = sourceOfTarget.cbegin(); copy != sourceOfTarget.cend(); ++copy) {
        if (!CopyFileOver(copy.value(), copy.key())) {
            LogErr("SaveProgram: the asset ", ToUtf8(copy.value()), " could not be copied; nothing saved");
            return false;
        }
    }

    const std::string programFile = BuildProgramFile(name, record.width, record.height, record.items);
    if (!WriteFileAtomically(ProgramFilePath(name), QByteArray::fromStdString(programFile))) {
        LogErr("Program file could not be written: ", ToUtf8(ProgramFilePath(name)));
        return false;
    }

    ProgramRecord stored = record;
    stored.size = total;
    const Json::Value entry = ProgramEntryToJson(stored);
    const bool indexed = ChangeIndex([&](Json::Value& old) {
        Json::Value document(Json::objectValue);
        document["version"] = kIndexVersion;
        Json::Value& data = document["data"] = Json::Value(Json::arrayValue);
        bool placed = false;
        for (const Json::Value& existing : JsonArrayMember(old, "data")) {
            if (JsonGetString(existing, "name", std::string()) == record.name) {
                data.append(entry);
                placed = true;
            } else {
                data.append(existing);
            }
        }
        if (!placed)
            data.append(entry);
        old = std::move(document);
        return true;
    });
    if (!indexed)
        return false;

    // Only once the index no longer lists them: assets the program does not use any more go; compared
    // with where each item's copy lives, so items given by their original path keep their copies.
    const QStringList present = ListFiles(assets, QStringLiteral("*"));
    for (const QString& file : present) {
        const QString path = JoinPath(assets, file);
        if (!sourceOfTarget.contains(path))
            DeletePath(path);
    }
    return true;
}

bool RemoveProgram(const QString& name)
{
    if (RefuseUnsafeName(name, "RemoveProgram"))
        return false;
    return ChangeIndex([&](Json::Value& old) {
        const QString folder = ProgramFolder(name);
        if (IsFolder(folder))
            DeletePath(folder);

        const std::string removed = ToUtf8(name);
        Json::Value document(Json::objectValue);
        document["version"] = kIndexVersion;
        Json::Value data(Json::arrayValue);
        for (const Json::Value& existing : JsonArrayMember(old, "data")) {
            if (JsonGetString(existing, "name", std::string()) != removed)
                data.append(existing);
        }
        if (!data.empty())
            document["data"] = std::move(data);
        old = std::move(document);
        return true;
    });
}

bool ImportProgram(const QString& programFile, const QStringList& assetFiles)
{
    const QString fileName = AssetFileName(programFile);
    const QString name = fileName.left(fileName.size() - 4);
    if (RefuseUnsafeName(name, "ImportProgram"))
        return false;
    Json::Value program;
    if (!ReadJsonFile(programFile, program)) {
        LogErr("ImportProgram: the program file does not parse: ", ToUtf8(programFile));
        return false;
    }
    if (!IndexUsable())
        return false;
    const QString folder = ProgramFolder(name);
    const QString assets = ProgramAssetsFolder(name);
    const bool newFolder = !IsFolder(folder);
    CreateFolderWithParents(assets);
    // Whatever the file was called ("Show.VSN"), the store keeps it where the upload reads it.
    bool stored = CopyFileOver(programFile, ProgramFilePath(name));

    qint64 total = 0;
    std::map<std::string, QString> fileOfDigest;
    AssetCopies copies(assets, {});
    for (const QString& asset : assetFiles) {
        const QString copy = copies.copy(asset);
        stored = stored && !copy.isEmpty();
        if (!stored)
            break;
        total += FileSize(asset);
        fileOfDigest[Md5OfFile(copy)] = AssetFileName(copy);
    }
    if (!stored) {
        LogErr("ImportProgram: ", ToUtf8(programFile), " could not be copied into the store; nothing imported");
        if (newFolder)
            DeletePath(folder);
        return false;
    }

    const Json::Value& page = JsonArrayMember(JsonMember(JsonMember(program, "Programs"), "Program"), "Pages")[0];
    const Json::Value& region = JsonArrayMember(page, "Regions")[0];
    const Json::Value& rect = JsonMember(region, "Rect");
    const std::string width = JsonGetString(rect, "Width", "0");
    const std::string height = JsonGetString(rect, "Height", "0");
    Json::Value entry(Json::objectValue);
    entry["name"] = ToUtf8(name);
    entry["resolution"] = width + " x " + height;
    entry["size"] = std::to_string(total);
    entry["width"] = LeadingInt(width);
    entry["height"] = LeadingInt(height);
    Json::Value& items = entry["items"] = Json::Value(Json::arrayValue);
    // Every item keeps what its program file says of it: its time, effect and speed play as exported.
    for (ProgramItem& item : ReadProgramFileItems(program)) {
        const auto found = fileOfDigest.find(item.md5);
        if (found == fileOfDigest.end())
            continue;
        item.path = found->second;
        items.append(ItemEntry(item));
    }
    const bool indexed = ChangeIndex([&](Json::Value& document) {
        if (!document.isObject()) {
            document = Json::Value(Json::objectValue);
            document["version"] = kIndexVersion;
        }
        if (!document["data"].isArray())
            document["data"] = Json::Value(Json::arrayValue);
        document["data"].append(entry);
        return true;
    });
    if (indexed)
        return true;
    if (newFolder)
        DeletePath(folder);
    return false;
}
