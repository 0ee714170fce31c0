#pragma once

#include "CommandTable.h"

#include <vector>

// The commands that talk to displays: discovery and every display operation.
std::vector<Command> DisplayCommandTable();
