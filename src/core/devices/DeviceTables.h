#pragma once

#include "DeviceInfo.h"
#include "DeviceItem.h"

#include <QString>

#include <map>
#include <string>

// Discovery's own table of displays, keyed by the serial number each is reported under.
using DiscoveryTable = std::map<std::string, DeviceInfo>;

// The main window's table of every display, group and cascade, keyed by sn. Entries are never erased,
// so pointers to them stay valid for the life of the window.
using DeviceTable = std::map<QString, DeviceItem>;
