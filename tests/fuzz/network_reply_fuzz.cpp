// A display's network status reply (read into interfaces and the network dialog's state) and its network
// configuration reply (the base of the configuration sent back). Both come from the same display, in the
// same shape, so one target serves both; they are also what the log's password masking sees most.
#include "FuzzSupport.h"
#include "comm/DeviceReplies.h"
#include "comm/LogRedaction.h"
#include "config/NetworkSettings.h"
#include "shell/JsonUtil.h"

#include <cstdlib>

namespace {

// A "pass" member anywhere whose value was not masked.
bool HoldsPassword(const Json::Value& value)
{
    if (value.isObject()) {
        for (const std::string& key : value.getMemberNames()) {
            if (key == "pass" ? value[key] != Json::Value("***") : HoldsPassword(value[key]))
                return true;
        }
    } else if (value.isArray()) {
        for (const Json::Value& element : value) {
            if (HoldsPassword(element))
                return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view reply = AsText(data, size);
    // Whatever the reply, the log's copy holds no password a reader could find in it.
    Json::Value logged;
    if (ParseJson(RedactPasswords(reply), logged) && HoldsPassword(logged))
        std::abort();

    bool readable = false;
    const std::vector<NetworkInterface> interfaces = ReadNetworkInterfaces(reply, &readable);
    NetworkDialogStateFrom(interfaces);
    ShownConnection(interfaces);

    Json::Value entry(Json::objectValue);
    entry["type"] = "wifi";
    entry["enabled"] = 1;
    entry["isstatic"] = 0;
    entry["ips"] = Json::Value(Json::objectValue);
    entry["SSID"] = "Office";
    entry["pass"] = "correct horse";
    entry["channel"] = 0;
    Json::Value document;
    if (!BuildNetworkConfiguration(reply, entry, document))
        return 0;
    // Built only on a readable configuration, which always ends with the new entry and is sent as text.
    const Json::Value& types = document["types"];
    if (!readable || !types.isArray() || types.empty() || types[types.size() - 1] != entry)
        std::abort();
    JsonToText(document);
    return 0;
}
