#pragma once

#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
} // namespace httplib

class Fleet;
class RequestLog;

// The loopback endpoint through which tests and people read the request log and change a display's
// state and faults while the fleet runs. Plain HTTP with JSON bodies:
//   GET  /health                      {"ready":true,"displays":N}
//   GET  /displays                    every display: address, state, stored files, faults
//   POST /displays                    add a display (a fleet entry)
//   GET  /displays/<ip>               one display
//   POST /displays/<ip>/state         change state members (the rest stays)
//   POST /displays/<ip>/faults        replace the display's faults ({} clears them)
//   GET  /log?since=N                 request log lines with sequence number N or above
//   POST /log/clear                   forget the kept log lines (the log file keeps them)
//   POST /quit                        stop the simulator
class ControlServer final {
public:
    ControlServer(Fleet& fleet, RequestLog& log);
    ~ControlServer();
    ControlServer(const ControlServer&) = delete;
    ControlServer& operator=(const ControlServer&) = delete;

    // Port 0 takes any free port; port() tells which.
    bool start(const std::string& address, int port, std::string& error);
    int port() const { return m_port; }
    void stop();

private:
    void addRoutes();

    Fleet& m_fleet;
    RequestLog& m_log;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
};
