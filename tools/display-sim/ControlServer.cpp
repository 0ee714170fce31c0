/*
 * Serves the simulator's HTTP control routes over cpp-httplib: reading the fleet and the request
 * log, adding displays, changing a display's state or faults, clearing the log and quitting. The
 * constructor registers every route. start binds in the caller's thread, so a failed bind is
 * reported at once, and only then starts a thread that runs the accept loop. stop, which the
 * destructor also runs, stops the server and joins that thread. Handlers reach Fleet and
 * RequestLog through references, so both must outlive the server.
 */
#include "ControlServer.h"

#include "Fleet.h"
#include "RequestLog.h"
#include "shell/JsonUtil.h"

#include <httplib.h>

#include <csignal>
#include <unistd.h>

namespace {

constexpr char kJson[] = "application/json";

void Reply(httplib::Response& response, int status, const Json::Value& value)
{
    response.status = status;
    response.set_content(JsonToText(value), kJson);
}

void Fail(httplib::Response& response, int status, const std::string& reason)
{
    Json::Value value(Json::objectValue);
    value["error"] = reason;
    Reply(response, status, value);
}

// Runs `change` with the parsed JSON body of the request and answers 200 {} or the reason it failed.
template <typename Change> void WithBody(const httplib::Request& request, httplib::Response& response, Change change)
{
    Json::Value body;
    // Bodies are parsed under kFileJsonLimits; a body that does not parse gives 400, and change is
    // never called.
    if (!ParseJson(request.body, body, kFileJsonLimits)) {
        Fail(response, 400, "the body is not JSON");
        return;
    }
    std::string error;
    if (!change(body, error)) {
        // The status comes from the text of Fleet's error: one that begins with "no display" gives
        // 404 and any other gives 400.
        Fail(response, error.rfind("no display", 0) == 0 ? 404 : 400, error);
        return;
    }
    Reply(response, 200, Json::Value(Json::objectValue));
}

} // namespace

ControlServer::ControlServer(Fleet& fleet, RequestLog& log)
    : m_fleet(fleet),
      m_log(log),
      m_server(std::make_unique<httplib::Server>())
{
    addRoutes();
}

ControlServer::~ControlServer()
{
    stop();
}

bool ControlServer::start(const std::string& address, int port, std::string& error)
{
    if (port == 0) {
        // bind_to_any_port returns the port it chose, and a value below 1 on failure, which the
        // check below catches.
        m_port = m_server->bind_to_any_port(address);
    } else {
        m_port = m_server->bind_to_port(address, port) ? port : -1;
    }
    if (m_port <= 0) {
        error = "cannot listen for control on " + address + ":" + std::to_string(port);
        return false;
    }
    // listen_after_bind blocks until m_server->stop(), so it runs on its own thread, and stop()
    // joins that thread.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    return true;
}

void ControlServer::stop()
{
    if (m_server)
        m_server->stop();
    // The join happens only when start succeeded, so stop() is also harmless before start and when
    // called twice.
    if (m_thread.joinable())
        m_thread.join();
}

void ControlServer::addRoutes()
{
    httplib::Server& server = *m_server;
    server.Get("/health", [this](const httplib::Request&, httplib::Response& response) {
        Json::Value value(Json::objectValue);
        value["ready"] = true;
        value["displays"] = Json::UInt64(m_fleet.size());
        Reply(response, 200, value);
    });
    server.Get("/displays",
        [this](const httplib::Request&, httplib::Response& response) { Reply(response, 200, m_fleet.toJson()); });
    server.Post("/displays", [this](const httplib::Request& request, httplib::Response& response) {
        WithBody(request, response,
            [this](const Json::Value& body, std::string& error) { return m_fleet.addDisplay(body, error); });
    });
    // The pattern admits only digits and dots, so other paths never reach this handler; matches[1]
    // is the address text.
    server.Get(R"(/displays/([0-9.]+))", [this](const httplib::Request& request, httplib::Response& response) {
        const Json::Value display = m_fleet.displayJson(request.matches[1]);
        if (display.isNull())
            Fail(response, 404, "no display at " + std::string(request.matches[1]));
        else
            Reply(response, 200, display);
    });
    const auto changeState = [this](const httplib::Request& request, httplib::Response& response) {
        // The address is copied out of the match so that the inner lambda, which runs before
        // WithBody returns, can capture it by reference.
        const std::string address = request.matches[1];
        WithBody(request, response, [this, &address](const Json::Value& body, std::string& error) {
            return m_fleet.mergeState(address, body, error);
        });
    };
    server.Post(R"(/displays/([0-9.]+)/state)", changeState);
    // POST and PATCH are the same merge.
    server.Patch(R"(/displays/([0-9.]+)/state)", changeState);
    const auto changeFaults = [this](const httplib::Request& request, httplib::Response& response) {
        const std::string address = request.matches[1];
        WithBody(request, response, [this, &address](const Json::Value& body, std::string& error) {
            return m_fleet.setFaults(address, body, error);
        });
    };
    server.Post(R"(/displays/([0-9.]+)/faults)", changeFaults);
    // POST and PUT are the same replacement.
    server.Put(R"(/displays/([0-9.]+)/faults)", changeFaults);
    server.Get("/log", [this](const httplib::Request& request, httplib::Response& response) {
        unsigned long long since = 0;
        if (request.has_param("since"))
            since = std::strtoull(request.get_param_value("since").c_str(), nullptr, 10);
        response.set_content(m_log.linesSince(since), "application/x-ndjson");
    });
    server.Post("/log/clear", [this](const httplib::Request&, httplib::Response& response) {
        m_log.clear();
        Reply(response, 200, Json::Value(Json::objectValue));
    });
    server.Post("/quit", [](const httplib::Request&, httplib::Response& response) {
        Reply(response, 200, Json::Value(Json::objectValue));
        ::kill(::getpid(), SIGTERM); // to the process: main waits for it
    });
}
