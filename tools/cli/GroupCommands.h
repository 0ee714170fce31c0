#pragma once

#include "CommandTable.h"

#include <vector>

// The commands on stored groups and cascades that talk to their displays.
std::vector<Command> GroupCommandTable();
