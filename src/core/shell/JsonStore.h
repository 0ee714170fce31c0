#pragma once

#include "JsonUtil.h"

#include <QString>

#include <json/value.h>

#include <functional>

// A store kept as one JSON file that the window, the command line and the watch service all change
// (groups.json, addresses.json, ...). Reads take the file as it is; every change is a read-modify-write
// under the store's lock (WithStoreLock), replaced atomically. A file that is not one this program wrote is
// damaged: it is moved aside to "<path>.corrupt-<time>", never deleted, and the store counts as empty.
struct JsonStoreFile {
    QString path;
    const char* title = ""; // how the log names it: "Group store"
    JsonLimits limits = kFileJsonLimits;
    // Whether a parsed document is one this program wrote; when it is not, the file is damaged.
    std::function<bool(const Json::Value& document)> accepts;
};

enum class JsonStoreState { Missing, Read, Damaged };

// The document as the file holds it now, without changing anything.
JsonStoreState ReadJsonStore(const JsonStoreFile& store, Json::Value& document);

// The same for a reader that goes on without the damaged file: it is moved aside first (under the lock, and
// only when it is still damaged then, so that a file another process has just written stays), and the store
// reads as missing.
JsonStoreState LoadJsonStore(const JsonStoreFile& store, Json::Value& document);

// One change under the store's lock: `change` gets the document as the file holds it at that moment (a null
// value when there is none, or when it was damaged and has just been moved aside) and returns whether to
// write it. False (Err record) when the lock could not be had, a damaged file could not be moved aside,
// `change` declined or the file could not be written.
bool UpdateJsonStore(const JsonStoreFile& store, const std::function<bool(Json::Value& document)>& change);
