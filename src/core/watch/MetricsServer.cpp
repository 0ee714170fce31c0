/*
 * Serves one metrics page per connection over a small HTTP/1.x exchange. accept takes each waiting
 * connection, turns away any beyond the cap, and starts a timer that aborts the socket after
 * m_timeoutMs whatever it is doing. read collects the request head over several readyRead signals,
 * keeping it in a property on the socket until a blank line ends it. answer then writes a whole
 * response and closes the connection. The open count falls when a socket is destroyed, so it stays
 * right however the connection ended. m_page runs only for a well-formed GET of /metrics.
 */
#include "MetricsServer.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

MetricsServer::MetricsServer(std::function<std::string()> page, QObject* parent)
    : QObject(parent),
      m_page(std::move(page)),
      m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &MetricsServer::accept);
}

MetricsServer::~MetricsServer() = default;

QString MetricsServer::listen(const QHostAddress& address, quint16 port)
{
    // Closing first lets listen be called again to move to another address or port.
    if (m_server->isListening())
        m_server->close();
    if (!m_server->listen(address, port))
        return m_server->errorString();
    return {};
}

quint16 MetricsServer::port() const
{
    return m_server->serverPort();
}

void MetricsServer::accept()
{
    // Drains every waiting connection on each signal, not just one.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        // Over the cap, the connection is still taken off the queue and dropped at once, so it is
        // neither served nor left waiting.
        if (m_open >= kMostConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++m_open;
        // Every path that ends a connection (disconnect, timeout, oversized head) deletes the
        // socket, and this decrement runs on destruction, so each increment is matched once.
        connect(socket, &QObject::destroyed, this, [this] { --m_open; });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        // Whatever it is doing, a connection ends once the head has had its time.
        QTimer::singleShot(m_timeoutMs, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
    }
}

void MetricsServer::read(QTcpSocket* socket)
{
    // Once a response has been written, any further bytes are read and thrown away so they do not
    // pile up in the buffer.
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    QByteArray head = socket->property("head").toByteArray();
    // Reads at most one byte past the limit. A head of exactly kMostHeadBytes is accepted, and a
    // longer one shows as too long without reading the rest: with 8190 bytes held, at most 3 more
    // are read.
    head += socket->read(kMostHeadBytes + 1 - head.size());
    if (head.size() > kMostHeadBytes) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    // The head ends at the first blank line; anything after it is ignored.
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("head", head);
        return;
    }
    // Marked before answering, so bytes that arrive later go to the discard branch above.
    socket->setProperty("answered", true);
    // "GET /metrics HTTP/1.1" splits into three parts. A target containing a space, or doubled
    // spaces, gives another count and a 400.
    const QList<QByteArray> request = head.left(head.indexOf("\r\n")).split(' ');
    if (request.size() != 3 || !request[2].startsWith("HTTP/1.")) {
        answer(socket, "400 Bad Request", "text/plain", "Bad request\n");
        return;
    }
    // The query is dropped, so "/metrics?x=1" still matches.
    const QByteArray path = request[1].left(request[1].indexOf('?') < 0 ? request[1].size() : request[1].indexOf('?'));
    if (request[0] != "GET")
        answer(socket, "405 Method Not Allowed", "text/plain", "Only GET\n");
    else if (path != "/metrics")
        answer(socket, "404 Not Found", "text/plain", "Not found: the metrics are at /metrics\n");
    else
        answer(socket, "200 OK", "text/plain; version=0.0.4; charset=utf-8", m_page());
}

void MetricsServer::answer(QTcpSocket* socket, const char* status, const std::string& type, const std::string& body)
{
    const std::string head = std::string("HTTP/1.1 ") + status + "\r\nContent-Type: " + type
        + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head.data(), static_cast<qint64>(head.size()));
    socket->write(body.data(), static_cast<qint64>(body.size()));
    // disconnectFromHost lets the written bytes go out before closing. The disconnected signal
    // then deletes the socket.
    socket->disconnectFromHost();
}
