/*
 * Starts a MetricsServer on a loopback port chosen by the system and speaks raw HTTP to it through
 * QTcpSocket. Exchange connects, writes one request and gathers the reply as a single buffer. The
 * first test checks that only a GET of /metrics calls the page callback. The second checks that a
 * half-sent request is cut after the connection timeout and that later clients are still served.
 */
#include "watch/MetricsServer.h"

#include "TestEnv.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

// Sends the bytes and gathers what comes back until the server closes the connection.
QByteArray Exchange(quint16 port, const QByteArray& request, int waitMs = 3000)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    // A failed connect returns a marker text rather than an empty buffer. Otherwise a case that
    // expects no reply could pass without ever reaching the server.
    if (!WaitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }, waitMs))
        return "not connected";
    socket.write(request);
    QByteArray reply;
    WaitUntil(
        [&] {
            reply += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        waitMs);
    // A last read picks up bytes still buffered after the final poll of the wait loop.
    return reply + socket.readAll();
}

TEST(MetricsServerTest, ServesThePageAndNothingElse)
{
    int made = 0;
    MetricsServer server([&] {
        ++made;
        return std::string("lumaslab_display_up{serial=\"LX1\"} 1\n");
    });
    // Port 0 lets the system pick a free port, and listen returns an empty string when it
    // succeeds.
    ASSERT_EQ(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0), QString());
    const QByteArray page = Exchange(server.port(), "GET /metrics HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK\r\n")) << page.toStdString();
    EXPECT_TRUE(page.contains("Content-Type: text/plain; version=0.0.4; charset=utf-8\r\n")) << page.toStdString();
    EXPECT_TRUE(page.endsWith("\r\n\r\nlumaslab_display_up{serial=\"LX1\"} 1\n")) << page.toStdString();
    EXPECT_EQ(made, 1);

    const struct {
        QByteArray request;
        QByteArray status;
    } cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 404 "},
        {"POST /metrics HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "HTTP/1.1 405 "},
        {"\x16\x03\x01 hello\r\n\r\n", "HTTP/1.1 400 "},
        {QByteArray(9000, 'a'), ""}, // a head beyond bounds: cut without an answer
    };
    // The 9000-byte head has no line end and must be closed with an empty reply. Every other case
    // must start with the given status line.
    for (const auto& c : cases) {
        const QByteArray reply = Exchange(server.port(), c.request);
        if (c.status.isEmpty())
            EXPECT_TRUE(reply.isEmpty()) << reply.toStdString();
        else
            EXPECT_TRUE(reply.startsWith(c.status)) << reply.toStdString();
    }
    EXPECT_EQ(made, 1) << "the page is made only for the one request that asked for it";
}

TEST(MetricsServerTest, AConnectionThatSendsNothingIsCut)
{
    MetricsServer server([] { return std::string(); });
    // A 300 ms timeout keeps the test short, well inside the 3000 ms wait below.
    server.setConnectionTimeout(300);
    ASSERT_EQ(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0), QString());
    QTcpSocket idle;
    idle.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), server.port());
    ASSERT_TRUE(WaitUntil([&] { return idle.state() == QAbstractSocket::ConnectedState; }));
    // Only the request line goes out, without the blank line that ends the head, so the server
    // waits until its timeout.
    idle.write("GET /metrics HTTP/1.1\r\n");
    EXPECT_TRUE(WaitUntil([&] { return idle.state() == QAbstractSocket::UnconnectedState; }, 3000));
    // And the server goes on serving.
    EXPECT_TRUE(Exchange(server.port(), "GET /metrics HTTP/1.0\r\n\r\n").startsWith("HTTP/1.1 200 OK"));
}

} // namespace
