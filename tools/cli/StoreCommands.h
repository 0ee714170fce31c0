#pragma once

#include "CommandTable.h"

#include <vector>

// The commands on this computer's stores and drives: programs, USB drives and groups.
std::vector<Command> StoreCommandTable();
