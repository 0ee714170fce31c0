#pragma once

#include "DeviceProgram.h"
#include "NetworkInterface.h"

#include <json/value.h>

#include <string>
#include <string_view>
#include <vector>

// Reading what a display answers, and the few request texts that are not templates.

// The programs of a program list reply, in order; unnamed entries are dropped. Flags count only when
// they are JSON booleans. `readable` (when given) says whether the reply was JSON within the limits.
std::vector<DeviceProgram> ReadProgramList(std::string_view reply, bool* readable = nullptr);

// One interface per element of a network status reply's "types", in order. An unknown type gets mode -1;
// members that are absent keep the values of an empty record. `readable` as above.
std::vector<NetworkInterface> ReadNetworkInterfaces(std::string_view reply, bool* readable = nullptr);

// The network configuration to send, made from the display's current configuration reply: every
// "wifi ap", "wifi" or "lan" entry of a type other than the new entry's switched off (an empty "ips" added
// where it has none), every other entry and every member beside "types" as the display gave them, then the
// new entry. False (nothing to send) when the reply is not a configuration that can be read: not a JSON
// object with a "types" array, or more interfaces than any display has (Err record); what would be sent
// then would wipe the interfaces the display did not list.
bool BuildNetworkConfiguration(std::string_view currentReply, const Json::Value& entry, Json::Value& document);

// The program name as the upload path carries it: a few characters dropped, letters, digits, '-' and '_'
// kept, every other byte as %XX ("Spring Sale 2.0" → "Spring%20Sale%2020").
std::string EncodeProgramFileName(std::string_view name);

// The reset request: {}, {"keep-network-setting": true}, {"use-custom-wallpaper": true} or both.
std::string ResetBody(bool keepNetwork, bool useCustomWallpaper);
