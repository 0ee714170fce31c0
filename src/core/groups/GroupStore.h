#pragma once

#include "GroupItem.h"

#include <QString>

#include <map>
#include <string>

// The group store "groups.json" in the Devices data folder: {"data":[record, ...]}. No cache: every call
// reads the file afresh and every change rewrites it whole (atomically). A file that does not parse is
// moved aside (never deleted) before it would be replaced.

QString GroupStorePath();

// Every stored group and cascade by sn. With two records of one sn (only in a hand-edited file) the first wins.
std::map<std::string, GroupItem> LoadGroups();

// Replaces the stored record of the same sn at its position, or appends it. False when not written.
bool SaveGroup(GroupItem group);

// Removes every record of that sn; the file is written even when there was none. False when not written.
bool RemoveGroup(const std::string& sn);
