#pragma once

// The application object: prepares the process-wide services, runs the main window until it
// closes, then tears the services down.
class CWinLumaslabApp final {
public:
    int run(int argc, char** argv);
};
