/*
 * Reads and changes a JSON file store shared between processes. ReadJsonStore only looks;
 * LoadJsonStore, after a damaged read, reads again under the lock and moves a still-damaged file
 * aside; UpdateJsonStore runs read, change and atomic write in one WithStoreLock. ReadForChange is
 * the shared step and belongs under that lock.
 */
#include "JsonStore.h"

#include "Log.h"
#include "StoreFile.h"
#include "TextUtil.h"

#include <QFileInfo>

namespace {

// Under the lock: the document, with a damaged file moved aside. False when it could not be moved.
bool ReadForChange(const JsonStoreFile& store, Json::Value& document)
{
    // Cleared first because ReadJsonStore leaves the document untouched when the file is missing,
    // and callers take null as no file.
    document = Json::Value();
    if (ReadJsonStore(store, document) != JsonStoreState::Damaged)
        return true;
    document = Json::Value();
    const QString movedTo = MoveAside(store.path);
    if (movedTo.isEmpty()) {
        LogErr(store.title, " damaged and could not be moved aside: ", ToUtf8(store.path));
        return false;
    }
    LogErr(store.title, " damaged, moved aside to ", ToUtf8(movedTo));
    return true;
}

} // namespace

JsonStoreState ReadJsonStore(const JsonStoreFile& store, Json::Value& document)
{
    const QFileInfo info(store.path);
    // A dangling link counts as present, so it fails to read and is treated as damaged rather than
    // missing.
    if (!info.exists() && !info.isSymLink())
        return JsonStoreState::Missing;
    Json::Value read;
    if (!ReadJsonFile(store.path, read, store.limits) || (store.accepts && !store.accepts(read)))
        return JsonStoreState::Damaged;
    document = std::move(read);
    return JsonStoreState::Read;
}

JsonStoreState LoadJsonStore(const JsonStoreFile& store, Json::Value& document)
{
    const JsonStoreState state = ReadJsonStore(store, document);
    if (state != JsonStoreState::Damaged)
        return state;
    Json::Value again;
    JsonStoreState now = JsonStoreState::Missing;
    // The lock's result is not looked at: now stays Missing when the lock or the move fails.
    WithStoreLock(store.path, [&] {
        if (!ReadForChange(store, again))
            return false;
        // Null means no file is left; anything else another process wrote intact meanwhile.
        now = again.isNull() ? JsonStoreState::Missing : JsonStoreState::Read;
        return true;
    });
    if (now == JsonStoreState::Read)
        document = std::move(again);
    return now;
}

bool UpdateJsonStore(const JsonStoreFile& store, const std::function<bool(Json::Value& document)>& change)
{
    return WithStoreLock(store.path, [&] {
        Json::Value document;
        if (!ReadForChange(store, document) || !change(document))
            return false;
        if (!WriteFileAtomically(store.path, QByteArray::fromStdString(JsonToText(document)))) {
            LogErr(store.title, " could not be written: ", ToUtf8(store.path));
            return false;
        }
        return true;
    });
}
