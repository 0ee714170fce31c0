#pragma once

#include "CommandTable.h"

#include <QStringList>

#include <vector>

// The fleet's commands: "status" (every known display at a glance) and "tag" (a display's tags and location).
std::vector<Command> FleetCommandTable();

// "tag:NAME" where a command takes one display's ADDRESS: every display with that tag.
bool IsTagTarget(const QString& word);

// Runs the command (one that acts on one display) once for each display with the tag, side by side: each
// display's address is found (a discovery round, else a group's stored address) and its serial number
// confirmed there before anything is sent. One JSON line per display: "sn", "address", "tag", "outcome"
// ("ok", "failed", "not found", "not reached: ..."), "records" (the lines the command printed for it) and,
// when it failed, "message". Throws CliError: a usage error when any run was one or no display has the tag;
// else a local error when one was; else exit code 1 when any display did not succeed.
void RunOnTaggedDisplays(const Command& command, const QStringList& words);
