#pragma once

#include "CliArguments.h"

#include <QStringList>

#include <vector>

// One command of the command line: its name (one or two words), its usage lines, a summary for the
// general help, what "--help" adds, one invocation that can be pasted, the function that runs it, and
// whether it runs on every display of a tag.
struct Command {
    const char* name; // "discover", "program create"
    const char* usage; // one or more lines after "lumaslab-cli ", separated by "\n"
    const char* summary;
    const char* details; // may be empty
    const char* example; // after "lumaslab-cli ", valid for the usage: "play 192.168.77.10 \"Spring Sale\""
    void (*run)(Arguments& arguments);
    bool takesTag = false; // acts on one display, whose ADDRESS may be "tag:NAME" (every display with the tag)
};

// The whole command line: options, the command, its help and its exit code.
int RunCommandLine(const QStringList& arguments);
