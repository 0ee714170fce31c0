// A display's network status reply (read into interfaces and the network dialog's state) and its network
// configuration reply (the base of the configuration sent back). Both come from the same display, in the
// same shape, so one target serves both.
#include "FuzzSupport.h"
#include "comm/DeviceReplies.h"
#include "config/NetworkSettings.h"
#include "shell/JsonUtil.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view reply = AsText(data, size);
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
