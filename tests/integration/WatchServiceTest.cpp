/*
 * Runs the watcher program as a child process against one simulated display on a private veth
 * network, with a local HTTP receiver standing in for the webhook and a metrics address set in a
 * temporary config file. The test polls the metrics page until the display shows as up, and checks
 * that a second watcher refuses to run. It then silences the display and waits for the up gauge to
 * drop to 0 and for the webhook post, which must come no earlier than the 30-second threshold.
 * Finally it stops the watcher with SIGTERM, times the exit, and reads the history oldest first.
 */
#include "ChildProcess.h"
#include "DisplayNetwork.h"
#include "RawServer.h"
#include "TestEnv.h"
#include "comm/CHttpClient.h"
#include "shell/Clock.h"
#include "watch/HistoryStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>
#include <sys/socket.h>

namespace {

// The webhook's receiver: every POST body, as it came.
class Receiver {
public:
    // The handler gets the connection's fd and the head read so far. It reads the rest of the body
    // from the fd until Content-Length bytes are in, records the body, and answers 204 with
    // Connection: close.
    Receiver()
        : m_server([this](RawServer&, int fd, const std::string& head) {
              const auto at = head.find("Content-Length: ");
              // "Content-Length: " is 16 characters, so the substring starts at the digits, and
              // stoul stops at the following "\r". The match is case-sensitive; without the header
              // the length is 0 and only the bytes already read count as body.
              const std::size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 16));
              // Body bytes that arrived together with the head are kept as the start of the body.
              std::string body = head.substr(std::min(head.size(), head.find("\r\n\r\n") + 4));
              char buffer[4096];
              while (body.size() < length) {
                  const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
                  // A closed or failed connection ends the loop early, and the short body is
                  // recorded as it is.
                  if (got <= 0)
                      break;
                  body.append(buffer, static_cast<std::size_t>(got));
              }
              {
                  // The handler may run on the server's thread while the test calls bodies(), so
                  // m_bodies is touched only under m_mutex.
                  const std::lock_guard hold(m_mutex);
                  m_bodies.push_back(body);
              }
              RawServer::Send(fd, "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
          })
    {
    }
    int port() const { return m_server.port(); }
    // Returns a copy taken under the lock, so the caller can inspect it while further posts
    // arrive.
    std::vector<std::string> bodies() const
    {
        const std::lock_guard hold(m_mutex);
        return m_bodies;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_bodies;
    // Declared after the mutex and vector its handler uses, so it is constructed after them and
    // destroyed before them.
    RawServer m_server;
};

// The watcher itself against a simulated display on the test's own network: found, gone silent, lost after
// the threshold → one webhook post and the history; the metrics page says so; one watcher per user;
// SIGTERM ends it at once.
TEST(WatchServiceTest, ADisplayGoingSilentIsWrittenAlertedAndShown)
{
    LUMASLAB_REQUIRE_NETNS();
    DisplayNetwork network({QStringLiteral("192.168.77.10/24")},
        R"({"displays":[{"ip":"192.168.77.10","sn":"LX31000901","name":"Lobby","model":"LX-C1"}]})");
    ASSERT_TRUE(network.ok()) << network.error().toStdString();
    Receiver receiver;
    QTemporaryDir data;
    // The watcher child inherits this environment, so its history lands in the temporary folder.
    // The history read at the end is looked up in this same process with the variable still set.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const int metricsPort = 19464;
    QTemporaryDir settings;
    const QString config = settings.filePath(QStringLiteral("watch.json"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // lostAfterSeconds 30 is the threshold checked below with EXPECT_GE(..., 30000). The token in
    // the hook URL is later searched for in the watcher's log.
    file.write(QStringLiteral("{\"lostAfterSeconds\": 30, \"notifications\": false, \"webhook\": {\"url\": "
                              "\"http://127.0.0.1:%1/hooks/T0K3N\"}, \"metrics\": \"127.0.0.1:%2\"}\n")
                   .arg(receiver.port())
                   .arg(metricsPort)
                   .toUtf8());
    file.close();

    ChildProcess watcher;
    ASSERT_TRUE(watcher.start(QStringLiteral(LUMASLAB_WATCH_PATH),
        {QStringLiteral("--foreground"), QStringLiteral("--config"), config, QStringLiteral("--log-level"),
            QStringLiteral("3")}));
    const CHttpClient client;
    const auto metrics
        = [&] { return client.GetPageDirect(QStringLiteral("http://127.0.0.1:%1/metrics").arg(metricsPort), 2000); };
    const std::string up = "lumaslab_display_up{serial=\"LX31000901\",name=\"Lobby\",address=\"192.168.77.10\","
                           "model=\"LX-C1\"} ";
    // The gauge line with its labels and trailing space, followed by "1", means the display was
    // found. First discovery gets up to 20 s.
    ASSERT_TRUE(WaitUntil([&] { return metrics().find(up + "1") != std::string::npos; }, 20000))
        << metrics() << watcher.output().toStdString();

    // Started without --config; the test expects exit code 1 and "runs already" in its output
    // while the first watcher runs.
    ChildProcess second;
    ASSERT_TRUE(second.start(QStringLiteral(LUMASLAB_WATCH_PATH), {QStringLiteral("--foreground")}));
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.output().contains("runs already")) << second.output().toStdString();

    // Makes the display both silent and unanswering, so the watcher stops hearing from it.
    ASSERT_TRUE(network.sim().setFaults(QStringLiteral("192.168.77.10"), R"({"silent":true,"noAnswer":true})"));
    QElapsedTimer silent;
    silent.start();
    // The gauge drops to 0 first; the next line then checks that no webhook post has been made
    // yet, since the loss threshold has not passed.
    ASSERT_TRUE(WaitUntil([&] { return metrics().find(up + "0") != std::string::npos; }, 40000)) << metrics();
    EXPECT_TRUE(receiver.bodies().empty()) << "not before the threshold";
    ASSERT_TRUE(WaitUntil([&] { return !receiver.bodies().empty(); }, 60000)) << watcher.output().toStdString();
    // Measured from the moment the fault was set, so a post sent before the 30 s threshold fails
    // here.
    EXPECT_GE(silent.elapsed(), 30000);
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(receiver.bodies().front())).object();
    EXPECT_EQ(body.value(QStringLiteral("event")).toString(), QStringLiteral("lost"));
    EXPECT_EQ(body.value(QStringLiteral("sn")).toString(), QStringLiteral("LX31000901"));
    EXPECT_EQ(body.value(QStringLiteral("name")).toString(), QStringLiteral("Lobby"));
    EXPECT_FALSE(body.value(QStringLiteral("since")).toString().isEmpty());
    EXPECT_FALSE(watcher.output().contains("T0K3N")) << "the hook's token stays out of the log";
    ASSERT_TRUE(WaitUntil([&] {
        // The alert counter for the webhook channel must reach exactly 1 sent.
        return metrics().find("lumaslab_alerts_total{channel=\"webhook\",result=\"sent\"} 1") != std::string::npos;
    }));

    QElapsedTimer ending;
    ending.start();
    // stop() sends SIGTERM and waits up to 5 s. Under 1000 ms with exit code 0 shows a prompt
    // clean exit, because a SIGKILL after the grace time would give -1.
    watcher.stop(5000);
    EXPECT_LT(ending.elapsed(), 1000);
    EXPECT_EQ(watcher.exitCode(), 0);

    // Opened read-only after the watcher has exited.
    HistoryStore history(WatchHistoryPath(), HistoryStore::Mode::ReadOnly, SystemClock());
    HistoryQuery query;
    // Oldest first, so the expected order below is found, lost, alert sent.
    query.newestFirst = false;
    std::vector<std::string> events;
    for (const HistoryEvent& event : history.events(query))
        events.push_back(WatchEventText(event.event).toStdString() + " " + event.sn);
    EXPECT_EQ(events, (std::vector<std::string>{"found LX31000901", "lost LX31000901", "alert sent LX31000901"}));
}

} // namespace
