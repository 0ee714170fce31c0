#pragma once

#include "ChildProcess.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

// One request the simulator received, as its request log has it. Discovery datagrams come as
// method "UDP" with the address they were sent to as path and the displays that answered.
struct SimRequest {
    qint64 seq = 0; // order of arrival
    QDateTime time; // when the whole request had arrived (UTC, milliseconds)
    QString display; // the display's own address ("" for datagrams)
    QString method;
    QString path; // path and query as sent
    QString version;
    QString peer; // sender address:port
    QList<QPair<QByteArray, QByteArray>> headers; // in the order and spelling sent
    QByteArray head; // request line and header lines up to the empty line, byte for byte
    QByteArray body; // whole, unless bodyComplete is false (uploads keep the first MiB)
    qint64 bodySize = 0;
    QString bodyMd5;
    bool bodyComplete = true;
    QStringList answeredBy;

    // First header of that name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
};

// "METHOD path body" of one request.
std::string RequestLine(const SimRequest& request);

// A plain HTTP/1.1 exchange on a fresh connection, for checks that must not go through the client
// under test. Status 0 when nothing (or no HTTP) came back within the time.
struct RawHttpReply {
    int status = 0;
    QByteArray head;
    QByteArray body;
};
RawHttpReply RawHttpExchange(const QString& host, quint16 port, const QByteArray& method, const QByteArray& target,
    const QByteArray& body = {}, int timeoutMs = 10000);

// Runs lumaslab-display-sim inside the test's own network namespace: the display addresses must be
// on an interface there already (VethPair). Starts it with a fleet document, waits until every
// display is up, and stops it again when the object goes.
//
//   VethPair veth("lmh0", {"192.168.77.1/24"}, "lmd0", {"192.168.77.10/24"});
//   DisplaySimulator sim(R"({"displays":[{"ip":"192.168.77.10","name":"Lobby"}]})");
//   ASSERT_TRUE(sim.ok()) << sim.error().toStdString();
//   ... exercise the code under test against http://192.168.77.10/ ...
//   const QList<SimRequest> seen = sim.requests();
class DisplaySimulator final {
public:
    // `launcher`: words run in front of the simulator, e.g. nsenter into a namespace of the test's own
    // making. Its control endpoint is out of reach then: requests are read from the log file, and the
    // calls that change displays fail.
    explicit DisplaySimulator(
        const QByteArray& fleetJson, const QStringList& extraArguments = {}, const QStringList& launcher = {});
    ~DisplaySimulator();
    DisplaySimulator(const DisplaySimulator&) = delete;
    DisplaySimulator& operator=(const DisplaySimulator&) = delete;

    // The simulator executable of this build.
    static QString ProgramPath();

    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }
    quint16 controlPort() const { return m_controlPort; }
    QString logPath() const { return m_logPath; }

    // Requests since the start or the last clearRequests(), HTTP and discovery alike, oldest first.
    QList<SimRequest> requests();
    QList<SimRequest> httpRequests();
    bool clearRequests();
    // The HTTP requests, then clears them (a failed clear fails the test).
    QList<SimRequest> takeHttpRequests();
    // The same as RequestLine texts.
    std::vector<std::string> takeRequestLines();
    // Waits until at least `count` HTTP requests have arrived (since the last clear).
    bool waitForHttpRequests(int count, int timeoutMs);

    // Replaces the display's faults, e.g. R"({"delayMs":2000})"; "{}" clears them.
    bool setFaults(const QString& address, const QByteArray& faultsJson);
    // Changes state members, e.g. R"({"brightness":30})".
    bool setState(const QString& address, const QByteArray& stateJson);
    // Address, state, stored files and faults of one display; empty when there is none.
    QJsonObject display(const QString& address);
    // One more display from a fleet entry, served at once.
    bool addDisplay(const QByteArray& entryJson);

    // One request to the control endpoint; the HTTP status, 0 when it did not answer.
    int control(
        const QByteArray& method, const QByteArray& path, const QByteArray& body = {}, QByteArray* reply = nullptr);

private:
    ChildProcess m_process;
    QString m_error;
    QString m_logPath;
    quint16 m_controlPort = 0;
    bool m_logFileOnly = false;
    qint64 m_clearedFrom = 0; // with m_logFileOnly: the first request not cleared
};
