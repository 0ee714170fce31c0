#pragma once

#include "comm/DeviceProgram.h"
#include "comm/NetworkInterface.h"
#include "devices/DeviceInfo.h"
#include "shell/RemovableDrives.h"

#include <json/value.h>

// The records the command line prints that have no JSON form of their own elsewhere. Member names are the
// displays' own where a display reports the record, else the field names.
// A display's record as "info" and "discover" print it: without the missed-round count only the discovery
// loop reads; "action" (1 found, 2 lost) only where a discovery round gives it.
Json::Value DisplayRecordJson(const DeviceInfo& record, bool withAction);
Json::Value DeviceProgramJson(const DeviceProgram& program);
Json::Value NetworkInterfaceJson(const NetworkInterface& entry);
Json::Value RemovableDriveJson(const RemovableDrive& drive);
