#pragma once

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QTcpServer;
class QTcpSocket;

// Serves the metrics page at /metrics over plain HTTP, for a monitoring system to scrape. Anything else
// gets 404, a request that is not GET 405, one that is not HTTP 400; a request head beyond 8 KiB, or a
// connection still open after 5 s, is cut, and at most 16 connections are served at once, so a peer that
// misbehaves costs little and holds up nobody else. The page is made when asked for.
class MetricsServer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MetricsServer)

public:
    static constexpr int kMostHeadBytes = 8 * 1024;
    static constexpr int kHeadTimeoutMs = 5000;
    static constexpr int kMostConnections = 16;

    explicit MetricsServer(std::function<std::string()> page, QObject* parent = nullptr);
    ~MetricsServer() override;

    // Empty when listening; otherwise why not. Port 0 takes a free port.
    QString listen(const QHostAddress& address, quint16 port);
    quint16 port() const;
    void setConnectionTimeout(int ms) { m_timeoutMs = ms; }

private:
    void accept();
    void read(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const char* status, const std::string& type, const std::string& body);

    std::function<std::string()> m_page;
    QTcpServer* m_server = nullptr;
    int m_open = 0;
    int m_timeoutMs = kHeadTimeoutMs;
};
