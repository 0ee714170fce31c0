#pragma once

#include "comm/DeviceProgram.h"
#include "comm/NetworkInterface.h"
#include "shell/RemovableDrives.h"

#include <json/value.h>

// The records the command line prints that have no JSON form of their own elsewhere. Member names are the
// displays' own where a display reports the record, else the field names.
Json::Value DeviceProgramJson(const DeviceProgram& program);
Json::Value NetworkInterfaceJson(const NetworkInterface& entry);
Json::Value RemovableDriveJson(const RemovableDrive& drive);
