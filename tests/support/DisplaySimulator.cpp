/*
 * Runs the display simulator as a child process, with its fleet written to a per-instance file in
 * the test work folder. It waits for the "ready control=" line to learn the control port, then
 * drives the simulator over plain HTTP on 127.0.0.1. Every control call goes through
 * RawHttpExchange, which sends one request with Connection: close and reads until Content-Length
 * is met, the peer closes, or time runs out. The request log comes from the control endpoint or,
 * when a launcher wraps the simulator, straight from the log file. In the file case, clearing only
 * moves m_clearedFrom forward.
 */
#include "DisplaySimulator.h"

#include "TestEnv.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>

#include <atomic>

#ifndef LUMASLAB_DISPLAY_SIM_PATH
#error "the test build passes the simulator's path"
#endif

namespace {

// The simulator gets up to 15 s to print its ready line; each control exchange gets 10 s.
constexpr int kStartMs = 15000;
constexpr int kControlMs = 10000;

// Shared by every simulator in the process, so two in one test write separate files, for example
// sim-fleet-0.json and sim-fleet-1.json.
std::atomic<int> g_instance{0};

// Maps one JSON line of the request log to a SimRequest. Head and body arrive base64-encoded,
// headers as ordered [name, value] pairs, and a missing bodyComplete counts as true.
SimRequest RequestFromJson(const QJsonObject& entry)
{
    SimRequest request;
    request.seq = entry.value(u"seq").toInteger();
    request.time = QDateTime::fromString(entry.value(u"time").toString(), Qt::ISODateWithMs);
    request.display = entry.value(u"display").toString();
    request.method = entry.value(u"method").toString();
    request.path = entry.value(u"path").toString();
    request.version = entry.value(u"version").toString();
    request.peer = entry.value(u"peer").toString();
    for (const QJsonValue& pair : entry.value(u"headers").toArray()) {
        const QJsonArray nameValue = pair.toArray();
        request.headers.append({nameValue.at(0).toString().toUtf8(), nameValue.at(1).toString().toUtf8()});
    }
    request.head = QByteArray::fromBase64(entry.value(u"head").toString().toLatin1());
    request.body = QByteArray::fromBase64(entry.value(u"body").toString().toLatin1());
    request.bodySize = entry.value(u"bodySize").toInteger();
    request.bodyMd5 = entry.value(u"bodyMd5").toString();
    request.bodyComplete = entry.value(u"bodyComplete").toBool(true);
    for (const QJsonValue& address : entry.value(u"answeredBy").toArray())
        request.answeredBy << address.toString();
    return request;
}

} // namespace

// Returns the first case-insensitive match. Both a missing header and an empty value give an empty
// array, which is why hasHeader exists.
QByteArray SimRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool SimRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& entry : headers) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString DisplaySimulator::ProgramPath()
{
    return QStringLiteral(LUMASLAB_DISPLAY_SIM_PATH);
}

DisplaySimulator::DisplaySimulator(
    const QByteArray& fleetJson, const QStringList& extraArguments, const QStringList& launcher)
    : m_logFileOnly(!launcher.isEmpty())
{
    // fetch_add returns the value before the increment, so the first simulator is instance 0.
    const int instance = g_instance.fetch_add(1);
    const QDir work(TestWorkFolder());
    const QString fleetPath = work.filePath(QStringLiteral("sim-fleet-%1.json").arg(instance));
    m_logPath = work.filePath(QStringLiteral("sim-requests-%1.jsonl").arg(instance));
    if (!WriteFile(fleetPath, fleetJson)) {
        m_error = QStringLiteral("cannot write ") + fleetPath;
        return;
    }
    // A test that dies must not leave its displays running.
    QStringList arguments{
        QStringLiteral("--fleet"), fleetPath, QStringLiteral("--log"), m_logPath, QStringLiteral("--exit-with-parent")};
    arguments << extraArguments;
    // With a launcher, its first entry is the program run, followed by the launcher's other
    // entries, the simulator's path and the arguments.
    const bool launched = m_logFileOnly
        ? m_process.start(launcher.first(), launcher.mid(1) << ProgramPath() << arguments)
        : m_process.start(ProgramPath(), arguments);
    if (!launched) {
        m_error = m_process.error();
        return;
    }
    static const QRegularExpression ready(QStringLiteral(R"(ready control=http://[0-9.]+:(\d+))"));
    quint16 port = 0;
    // port is reset on every check, so only a matching output leaves it nonzero.
    const auto isReady = [&port](const QByteArray& output) {
        const QRegularExpressionMatch match = ready.match(QString::fromUtf8(output));
        port = match.hasMatch() ? static_cast<quint16>(match.captured(1).toUInt()) : 0;
        return match.hasMatch();
    };
    // Without the ready line m_controlPort stays 0, and control() then returns 0 for every call.
    if (m_process.waitForOutput(isReady, kStartMs)) {
        m_controlPort = port;
        return;
    }
    // A short grace time, then the output gathered so far goes into the error for diagnosis.
    m_process.stop(1000);
    m_error = QStringLiteral("the simulator did not get ready: ") + QString::fromUtf8(m_process.output()).trimmed();
}

DisplaySimulator::~DisplaySimulator()
{
    m_process.stop();
}

// Returns the default-constructed reply when the connection fails or the answer does not begin
// with an HTTP status line and a complete head.
RawHttpReply RawHttpExchange(const QString& host, quint16 port, const QByteArray& method, const QByteArray& target,
    const QByteArray& body, int timeoutMs)
{
    RawHttpReply reply;
    QTcpSocket socket;
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(timeoutMs))
        return reply;
    socket.write(method + ' ' + target + " HTTP/1.1\r\nHost: " + host.toLatin1() + "\r\nConnection: close\r\n"
        + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray answer;
    qsizetype headEnd = -1;
    qsizetype wanted = -1; // head and body, once the head tells the body's length
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        answer += socket.readAll();
        // The head end is searched for only until found. For example, a head ending at index 100
        // with Content-Length 12 gives wanted = 100 + 4 + 12 = 116.
        if (headEnd < 0 && (headEnd = answer.indexOf("\r\n\r\n")) >= 0) {
            static const QRegularExpression length(QStringLiteral("(?i)\r\ncontent-length: *(\\d+)"));
            const QRegularExpressionMatch match = length.match(QString::fromLatin1(answer.left(headEnd)));
            if (match.hasMatch())
                wanted = headEnd + 4 + match.captured(1).toLongLong();
        }
        if (wanted >= 0 && answer.size() >= wanted)
            break;
        // Without a Content-Length, reading stops once the peer has closed and nothing is left
        // buffered.
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        socket.waitForReadyRead(50);
    }
    if (!answer.startsWith("HTTP/1.") || headEnd < 0)
        return reply;
    // The status digits sit at offsets 9 to 11, after "HTTP/1.1 ".
    reply.status = answer.mid(9, 3).toInt();
    reply.head = answer.left(headEnd + 4);
    // Everything after the head counts as body, which may be cut short if the deadline passed.
    reply.body = answer.mid(headEnd + 4);
    return reply;
}

int DisplaySimulator::control(
    const QByteArray& method, const QByteArray& path, const QByteArray& body, QByteArray* reply)
{
    // Callers compare the result with 200, so 0 reads as failure.
    if (m_controlPort == 0)
        return 0;
    const RawHttpReply answer
        = RawHttpExchange(QStringLiteral("127.0.0.1"), m_controlPort, method, path, body, kControlMs);
    if (reply)
        *reply = answer.body;
    return answer.status;
}

// Entries with seq below m_clearedFrom are dropped. Only the log-file form of clearRequests moves
// that mark.
QList<SimRequest> DisplaySimulator::requests()
{
    QByteArray lines;
    QList<SimRequest> result;
    if (m_logFileOnly)
        lines = ReadFile(m_logPath);
    else if (control("GET", "/log", {}, &lines) != 200)
        return result;
    for (const QByteArray& line : lines.split('\n')) {
        if (line.isEmpty())
            continue;
        // A malformed line parses to an empty object and becomes a request with default fields.
        SimRequest request = RequestFromJson(QJsonDocument::fromJson(line).object());
        if (request.seq >= m_clearedFrom)
            result.append(std::move(request));
    }
    return result;
}

QList<SimRequest> DisplaySimulator::httpRequests()
{
    QList<SimRequest> result;
    for (SimRequest& request : requests()) {
        // Entries the log marks with method "UDP" are left out.
        if (request.method != u"UDP")
            result.append(std::move(request));
    }
    return result;
}

QList<SimRequest> DisplaySimulator::takeHttpRequests()
{
    QList<SimRequest> requests = httpRequests();
    // A failed clear is reported as a test failure, but the requests are still returned.
    EXPECT_TRUE(clearRequests());
    return requests;
}

std::vector<std::string> DisplaySimulator::takeRequestLines()
{
    std::vector<std::string> lines;
    for (const SimRequest& request : takeHttpRequests())
        lines.push_back(RequestLine(request));
    return lines;
}

std::string RequestLine(const SimRequest& request)
{
    // Gives "METHOD path body", for example "POST /x {}".
    return QString(request.method + u' ' + request.path + u' ').toStdString() + request.body.toStdString();
}

bool DisplaySimulator::clearRequests()
{
    // The log file cannot be cleared, so later reads skip everything seen so far. For example, a
    // last seq of 7 keeps only entries from 8 on; an empty log leaves the mark unchanged.
    if (m_logFileOnly) {
        const QList<SimRequest> seen = requests();
        if (!seen.isEmpty())
            m_clearedFrom = seen.last().seq + 1;
        return true;
    }
    return control("POST", "/log/clear") == 200;
}

// Polls every 20 ms and checks at least once, even with a timeout of 0.
bool DisplaySimulator::waitForHttpRequests(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    do {
        if (httpRequests().size() >= count)
            return true;
        QThread::msleep(20);
    } while (!deadline.hasExpired());
    return false;
}

// The faults JSON is posted as given; true only on a 200 answer.
bool DisplaySimulator::setFaults(const QString& address, const QByteArray& faultsJson)
{
    return control("POST", "/displays/" + address.toLatin1() + "/faults", faultsJson) == 200;
}

bool DisplaySimulator::setState(const QString& address, const QByteArray& stateJson)
{
    return control("POST", "/displays/" + address.toLatin1() + "/state", stateJson) == 200;
}

// An empty object on any non-200 answer or an unparsable body.
QJsonObject DisplaySimulator::display(const QString& address)
{
    QByteArray reply;
    if (control("GET", "/displays/" + address.toLatin1(), {}, &reply) != 200)
        return {};
    return QJsonDocument::fromJson(reply).object();
}

bool DisplaySimulator::addDisplay(const QByteArray& entryJson)
{
    return control("POST", "/displays", entryJson) == 200;
}
