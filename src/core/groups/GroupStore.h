#pragma once

#include "GroupItem.h"

#include <QString>

#include <functional>
#include <map>
#include <string>

// The group store "groups.json" in the Devices data folder: {"data":[record, ...]}. No cache: every call
// reads the file afresh, and every change is a read-modify-write of the whole file under its lock, replaced
// atomically, so that changes the window and the command line make at once all stay. A file that does not
// parse is moved aside (never deleted) before it would be replaced.
//
// Every record keeps a serial number of its own: of two records that share one (a hand-edited or merged
// file), the later is given a new one as a new record would get ("_2", "_3", ... added), with an Err record,
// and the file is written so. A member whose address is not a plain IPv4 address keeps its place without
// one (Err record): nothing is ever sent to it there.

QString GroupStorePath();

// Every stored group and cascade by sn.
std::map<std::string, GroupItem> LoadGroups();

// Stores a new record: its sn gets "_2", "_3"... when a stored record holds it already, so that none is
// replaced. The record's sn is then the one stored. False when not written.
bool AddGroup(GroupItem& group);

// Changes the stored record of that sn as it is now. False when there is none (it was dismissed meanwhile:
// nothing is written) or it was not written.
bool UpdateGroup(const std::string& sn, const std::function<void(GroupItem& group)>& change);

// Replaces the stored record of the same sn at its position, or appends it. False when not written.
bool SaveGroup(GroupItem group);

// Removes every record of that sn; the file is written even when there was none. False when not written.
bool RemoveGroup(const std::string& sn);
