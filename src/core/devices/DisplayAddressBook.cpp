/*
 * Keeps the hand-added display addresses as a JSON list in one file handled by JsonStore. BookFile
 * pairs the path with size limits and with IsBook, which judges whether the file is an address
 * book. LoadDisplayAddresses reads the list and drops repeats. RememberDisplayAddresses and
 * ForgetDisplayAddress each do a read-modify-write through UpdateJsonStore: they rebuild the list
 * with AddressesOf and write it back whole with PutAddresses.
 */
#include "DisplayAddressBook.h"

#include "DeviceDiscover.h"
#include "DisplayAddressInput.h"
#include "shell/DataFolders.h"
#include "shell/FileUtil.h"
#include "shell/JsonStore.h"
#include "shell/Log.h"

#include <algorithm>

namespace {

// Far above what kMostDisplayAddresses entries take; anything bigger is not a file we wrote.
constexpr qint64 kMostFileBytes = 256 * 1024;
constexpr JsonLimits kBookJsonLimits{kMostFileBytes, 4, kMostDisplayAddresses + 8};

// A list of display addresses and nothing else: one entry that is not makes the whole book damaged.
bool IsBook(const Json::Value& document)
{
    // A list longer than the cap fails here even when every entry is valid, so the whole file
    // counts as damaged.
    if (!document.isObject() || !document["addresses"].isArray()
        || document["addresses"].size() > kMostDisplayAddresses)
        return false;
    const Json::Value& list = document["addresses"];
    return std::all_of(list.begin(), list.end(),
        [](const Json::Value& entry) { return entry.isString() && IsDisplayAddress(entry.asString()); });
}

JsonStoreFile BookFile()
{
    return {DisplayAddressBookPath(), "Address book", kBookJsonLimits, IsBook};
}

// The addresses of a book document in their order, each once; none for a missing one.
std::vector<std::string> AddressesOf(const Json::Value& document)
{
    std::vector<std::string> addresses;
    // A document that is not an object, such as a null one, gives no addresses.
    if (!document.isObject())
        return addresses;
    for (const Json::Value& entry : document["addresses"]) {
        // Only the first copy of a repeated address is kept, so the list stays in the order
        // addresses were first added.
        if (std::find(addresses.begin(), addresses.end(), entry.asString()) == addresses.end())
            addresses.push_back(entry.asString());
    }
    return addresses;
}

void PutAddresses(Json::Value& document, const std::vector<std::string>& addresses)
{
    // The whole document is replaced, so any members other than "addresses" are dropped on the
    // next write.
    document = Json::Value(Json::objectValue);
    Json::Value& list = document["addresses"] = Json::Value(Json::arrayValue);
    for (const std::string& address : addresses)
        list.append(address);
}

} // namespace

QString DisplayAddressBookPath()
{
    return JoinPath(DataFolderPath(DataFolderKind::Devices), QStringLiteral("addresses.json"));
}

std::vector<std::string> LoadDisplayAddresses()
{
    Json::Value document;
    // Any load state other than Read gives an empty list.
    if (LoadJsonStore(BookFile(), document) != JsonStoreState::Read)
        return {};
    return AddressesOf(document);
}

bool RememberDisplayAddresses(const std::vector<std::string>& added)
{
    // Every address is checked against the computer's current networks before anything is written,
    // so one bad entry refuses the whole batch.
    const std::vector<InterfaceAddress> local = SystemInterfaceAddresses();
    for (const std::string& address : added) {
        const DisplayAddressInput input = ParseDisplayAddressInput(address, local);
        if (input.kind != DisplayAddressInput::Kind::Address || input.text() != address) {
            LogErr(
                "Not remembering \"", address, "\": ", input.error.empty() ? "not one display's address" : input.error);
            return false;
        }
    }
    return UpdateJsonStore(BookFile(), [&](Json::Value& document) {
        std::vector<std::string> addresses = AddressesOf(document);
        for (const std::string& address : added) {
            if (std::find(addresses.begin(), addresses.end(), address) == addresses.end())
                addresses.push_back(address);
        }
        // The cap is checked after merging, so adding 10 new addresses to a book of 4090 is
        // refused as a whole, since 4100 is more than 4096.
        if (addresses.size() > kMostDisplayAddresses) {
            LogErr("Address book full: at most ", static_cast<unsigned long long>(kMostDisplayAddresses), " addresses");
            return false;
        }
        PutAddresses(document, addresses);
        return true;
    });
}

bool ForgetDisplayAddress(const std::string& address)
{
    return UpdateJsonStore(BookFile(), [&](Json::Value& document) {
        std::vector<std::string> addresses = AddressesOf(document);
        // Only exact text matches are removed. An address that is not in the list still leads to a
        // rewrite, because this updater always reports success.
        addresses.erase(std::remove(addresses.begin(), addresses.end(), address), addresses.end());
        PutAddresses(document, addresses);
        return true;
    });
}
