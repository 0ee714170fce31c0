#pragma once

#include <json/value.h>

#include <string>

// The simulator's command line and fleet file.
struct SimOptions {
    Json::Value displays{Json::arrayValue}; // fleet entries, from the file and from --display
    int port = 80;
    int discoveryPort = 9041;
    std::string controlAddress = "127.0.0.1";
    int controlPort = 0;
    std::string logPath;
    std::string storagePath; // empty: a temporary folder removed at exit
    bool exitWithParent = false; // for test harnesses: never outlive the process that started us
    bool help = false;

    // False with a reason; `help` is set for --help.
    bool parse(int argc, char** argv, std::string& error);
    static const char* Usage();

private:
    bool readFleetFile(const std::string& path, std::string& error);
    bool addDisplayOption(const std::string& text, std::string& error);
};
