#include "DisplayAddressBook.h"

#include "DisplayAddressInput.h"
#include "shell/DataFolders.h"
#include "shell/FileUtil.h"
#include "shell/JsonUtil.h"
#include "shell/Log.h"
#include "shell/StoreFile.h"
#include "shell/TextUtil.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Far above what kMostDisplayAddresses entries take; anything bigger is not a file we wrote.
constexpr qint64 kMostFileBytes = 256 * 1024;
constexpr JsonLimits kBookJsonLimits{kMostFileBytes, 4, kMostDisplayAddresses + 8};

enum class BookState { Missing, Read, Damaged };

BookState ReadBook(std::vector<std::string>& addresses)
{
    addresses.clear();
    const QString path = DisplayAddressBookPath();
    const QFileInfo info(path);
    if (!info.exists())
        return BookState::Missing;
    Json::Value document;
    if (!ReadJsonFile(path, document, kBookJsonLimits) || !document.isObject() || !document["addresses"].isArray()
        || document["addresses"].size() > kMostDisplayAddresses)
        return BookState::Damaged;
    for (const Json::Value& entry : document["addresses"]) {
        if (!entry.isString() || !IsDisplayAddress(entry.asString())) {
            addresses.clear();
            return BookState::Damaged;
        }
        if (std::find(addresses.begin(), addresses.end(), entry.asString()) == addresses.end())
            addresses.push_back(entry.asString());
    }
    return BookState::Read;
}

bool MoveBookAside()
{
    const QString movedTo = MoveAside(DisplayAddressBookPath());
    if (movedTo.isEmpty()) {
        LogErr("Address book damaged and could not be moved aside: ", ToUtf8(DisplayAddressBookPath()));
        return false;
    }
    LogErr("Address book damaged, moved aside to ", ToUtf8(movedTo));
    return true;
}

// The addresses for a change; a damaged file is moved aside first so that the rewrite loses nothing.
bool ReadBookForChange(std::vector<std::string>& addresses)
{
    if (ReadBook(addresses) != BookState::Damaged)
        return true;
    return MoveBookAside();
}

bool WriteBook(const std::vector<std::string>& addresses)
{
    CreateFolderWithParents(DataFolderPath(DataFolderKind::Devices));
    Json::Value document(Json::objectValue);
    Json::Value& list = document["addresses"] = Json::Value(Json::arrayValue);
    for (const std::string& address : addresses)
        list.append(address);
    if (!WriteFileAtomically(DisplayAddressBookPath(), QByteArray::fromStdString(JsonToText(document)))) {
        LogErr("Address book could not be written: ", ToUtf8(DisplayAddressBookPath()));
        return false;
    }
    return true;
}

} // namespace

QString DisplayAddressBookPath()
{
    return JoinPath(DataFolderPath(DataFolderKind::Devices), QStringLiteral("addresses.json"));
}

std::vector<std::string> LoadDisplayAddresses()
{
    std::vector<std::string> addresses;
    if (ReadBook(addresses) == BookState::Damaged)
        MoveBookAside();
    return addresses;
}

bool RememberDisplayAddresses(const std::vector<std::string>& added)
{
    if (!std::all_of(added.begin(), added.end(), IsDisplayAddress)) {
        LogErr("Not remembering a text that is not a display address");
        return false;
    }
    std::vector<std::string> addresses;
    if (!ReadBookForChange(addresses))
        return false;
    for (const std::string& address : added) {
        if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
            addresses.push_back(address);
    }
    if (addresses.size() > kMostDisplayAddresses) {
        LogErr("Address book full: at most ", static_cast<unsigned long long>(kMostDisplayAddresses), " addresses");
        return false;
    }
    return WriteBook(addresses);
}

bool ForgetDisplayAddress(const std::string& address)
{
    std::vector<std::string> addresses;
    if (!ReadBookForChange(addresses))
        return false;
    addresses.erase(std::remove(addresses.begin(), addresses.end(), address), addresses.end());
    return WriteBook(addresses);
}
