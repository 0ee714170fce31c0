/*
 * Drives CHttpClient against RawServer, a socket server whose script is given the connection's
 * socket and writes whatever bytes the test chooses. The tests check how the client ends exchanges
 * that go wrong: malformed or cut replies, endless or oversized bodies, stalled writes and
 * uploads, trickled bytes, NULs in a body, redirects and port 443. The fixture's client uses
 * ShortLimits, and LogCapture gathers the Err records that most tests count. Each case builds its
 * own server, and calling m_log.clear() before the calls keeps records from earlier cases out of
 * the count.
 */
#include "comm/CHttpClient.h"

#include "LogCapture.h"
#include "RawServer.h"
#include "TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Sends 'x' until the peer goes away.
void SendForever(RawServer& server, int fd)
{
    // Sends 64 KiB blocks. The loop ends when Send fails because the peer has gone, or when the
    // server is stopping.
    const std::string block(64 * 1024, 'x');
    while (!server.stopping() && RawServer::Send(fd, block)) { }
}

QString Url(const RawServer& server, const char* path = "/api/x")
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server.port()).arg(QString::fromLatin1(path));
}

CHttpClient::Limits ShortLimits()
{
    // Only the write stall (1000 ms) and the reply cap (1 MiB) are shortened; other limits keep
    // their defaults. Tests compare result sizes against this same cap.
    CHttpClient::Limits limits;
    limits.writeStallMs = 1000;
    limits.maxReplyBytes = 1024 * 1024;
    return limits;
}

class HttpClientRobustnessTest : public testing::Test {
protected:
    void SetUp() override { LUMASLAB_REQUIRE_NETNS(); }

    QStringList errors() const { return m_log.messages(QStringLiteral("Err")); }

    LogCapture m_log;
    CHttpClient m_client{ShortLimits()};
};

TEST_F(HttpClientRobustnessTest, BadRepliesEndInAnEmptyTextAndOneErrRecord)
{
    struct Case {
        const char* name;
        RawServer::Script script;
    };
    // Each script answers wrongly or not at all. The client must return an empty text and log one
    // Err per call, so three per case.
    const std::vector<Case> cases = {
        {"garbage status line",
            [](RawServer&, int fd, const std::string&) { RawServer::Send(fd, "SOMETHING WEIRD\r\n\r\n{}\n"); }},
        {"reset after the request",
            [](RawServer&, int fd, const std::string&) {
                // SO_LINGER on with a zero timeout makes the close send a reset instead of an
                // orderly shutdown.
                const linger abortive{1, 0};
                setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            }},
        {"closed without a word", [](RawServer&, int, const std::string&) {}},
        {"cut short inside the body",
            [](RawServer&, int fd, const std::string&) {
                // Declares 100 bytes of body but sends only 11 before the connection closes.
                RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"partial\":");
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server(c.script);
        m_log.clear();
        EXPECT_EQ(m_client.SendPostRequest(Url(server), {}, "{}"), "");
        EXPECT_EQ(m_client.SendPutRequest(Url(server), {}, "{}"), "");
        // A read may keep the 11 bytes that arrived before the cut; a post or a put must not.
        const std::string read = m_client.GetPageDirect(Url(server), 3000);
        EXPECT_TRUE(read.empty() || read == "{\"partial\":") << read;
        const QStringList records = errors();
        // Exactly one record per call, and each starts with the network-error prefix followed by
        // the URL.
        ASSERT_EQ(records.size(), 3) << records.join(u'\n').toStdString();
        for (const QString& record : records)
            EXPECT_TRUE(record.startsWith(QStringLiteral("Network error:") + Url(server))) << record.toStdString();
    }
}

TEST_F(HttpClientRobustnessTest, EndlessOrHugeBodiesAreCutOffAtTheLimit)
{
    struct Case {
        const char* name;
        std::string head;
    };
    // One head has no length and closes at the end; the other declares 100 GiB (107374182400
    // bytes). After the head, both stream forever.
    const std::vector<Case> cases = {
        {"no length, never ends", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n"},
        {"declares 100 GiB", "HTTP/1.1 200 OK\r\nContent-Length: 107374182400\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server([&c](RawServer& self, int fd, const std::string&) {
            if (RawServer::Send(fd, c.head))
                SendForever(self, fd);
        });
        m_log.clear();
        // The client keeps exactly maxReplyBytes and stops there, so GET and POST both return
        // 1048576 bytes.
        EXPECT_EQ(m_client.GetPageDirect(Url(server), 20000).size(), ShortLimits().maxReplyBytes);
        EXPECT_EQ(m_client.SendPostRequest(Url(server), {}, "{}").size(), ShortLimits().maxReplyBytes);
        const QStringList records = errors();
        // Two calls give two records; only the first is checked for the cut-off wording.
        ASSERT_EQ(records.size(), 2) << records.join(u'\n').toStdString();
        EXPECT_TRUE(records.front().contains(u"cut off")) << records.front().toStdString();
    }
}

TEST_F(HttpClientRobustnessTest, ErrorStatusIsNotReadOnEvenWhenItsBodyNeverEnds)
{
    RawServer server([](RawServer& self, int fd, const std::string&) {
        if (RawServer::Send(fd, "HTTP/1.1 404 Not Found\r\nConnection: close\r\n\r\n"))
            SendForever(self, fd);
    });
    // A 404 gives an empty text at once and, unlike a network failure, no Err record, even though
    // its body never ends.
    EXPECT_EQ(m_client.GetPageDirect(Url(server), 20000), "");
    EXPECT_EQ(m_client.SendPostRequest(Url(server), {}, "{}"), "");
    EXPECT_TRUE(errors().isEmpty()) << errors().join(u'\n').toStdString();
}

TEST_F(HttpClientRobustnessTest, WriteThatIsNeverAnsweredGivesUpWhenNothingMoves)
{
    // The script neither reads nor answers, so once the request is in the socket buffers nothing
    // moves.
    RawServer server([](RawServer& self, int fd, const std::string&) { self.waitForPeer(fd); });
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(m_client.SendPostRequest(Url(server), {}, "{\"percent\":5}"), "");
    EXPECT_EQ(m_client.SendPutRequest(Url(server), {}, "{}"), "");
    // Each write gives up after writeStallMs (1000 ms) with no progress; the 15000 ms bound leaves
    // room for both writes plus connecting.
    EXPECT_LT(timer.elapsed(), 15000) << "two writes, each given up after a second without progress";
    const QStringList records = errors();
    ASSERT_EQ(records.size(), 2);
    EXPECT_TRUE(records.front().contains(u"no data moved")) << records.front().toStdString();
}

TEST_F(HttpClientRobustnessTest, UploadToADisplayThatStopsReadingGivesUp)
{
    // A small receive window and a body far larger than what the socket buffers can take.
    RawServer server(
        [](RawServer& self, int, const std::string&) {
            // The script never reads. With port 0 and a 4096-byte receive buffer, the 64 MiB
            // upload soon fills the buffers and then stalls.
            while (!self.stopping())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        },
        0, 4096);
    const QString path = QDir(TestWorkFolder()).filePath(QStringLiteral("sparse.bin"));
    QFile file(path);
    // Resizing a new, empty file gives 64 MiB of zero bytes without writing any data.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.resize(64 * 1024 * 1024));
    file.close();
    bool complete = false;
    // Sets complete once any progress call reports sent == total; the OR keeps it set after that.
    const auto record = [](void* context, std::uint64_t total, std::uint64_t sent) {
        *static_cast<bool*>(context) = *static_cast<bool*>(context) || sent == total;
    };
    EXPECT_EQ(m_client.UploadFile(Url(server), path, "big.bin", {}, record, &complete), 0);
    EXPECT_FALSE(complete) << "never reported as complete";
    const QStringList records = errors();
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(records.front().contains(u"no data moved")) << records.front().toStdString();
}

TEST_F(HttpClientRobustnessTest, ReadKeepsTheCallersTimeoutWhileBytesTrickleIn)
{
    // One byte every 100 ms with no end. Bytes keep arriving, so only the caller's 700 ms timeout
    // can end the read.
    RawServer server([](RawServer& self, int fd, const std::string&) {
        RawServer::Send(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        while (!self.stopping() && RawServer::Send(fd, "x"))
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    });
    QElapsedTimer timer;
    timer.start();
    const std::string partial = m_client.GetPageDirect(Url(server), 700);
    EXPECT_LT(timer.elapsed(), 5000);
    // Whatever arrived before the timeout is returned. It must be x bytes only, which means no
    // part of the head is in it.
    EXPECT_EQ(partial, std::string(partial.size(), 'x')) << "what came before the timeout";
    // The timeout is logged as one Err record.
    EXPECT_EQ(errors().size(), 1);
}

TEST_F(HttpClientRobustnessTest, ReadKeepsInEachPieceOnlyTheTextBeforeItsFirstNul)
{
    using namespace std::string_literals;
    struct Case {
        std::string body;
        std::string expected;
    };
    // The body is read in pieces, and each piece keeps only the text before its first NUL. In the
    // third case, piece one is 10 A, a NUL and 1012 B (1023 bytes) and yields 10 A; piece two is 5
    // C, a NUL and D and yields 5 C. In the fourth case, the NUL sits alone in the second piece
    // and adds nothing.
    const std::vector<Case> cases = {
        {"{\"name\":\"A\"}\0garbage"s, "{\"name\":\"A\"}"},
        {"\0abc"s, ""},
        // The cut ends with the 1023-byte piece; the next piece counts again.
        {std::string(10, 'A') + '\0' + std::string(1012, 'B') + std::string(5, 'C') + '\0' + 'D',
            std::string(10, 'A') + std::string(5, 'C')},
        {std::string(1023, 'A') + '\0', std::string(1023, 'A')},
    };
    for (const Case& c : cases) {
        RawServer server([&c](RawServer&, int fd, const std::string&) {
            RawServer::Send(
                fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(c.body.size()) + "\r\n\r\n" + c.body);
        });
        EXPECT_EQ(m_client.GetPageDirect(Url(server), 3000), c.expected);
    }
    // A NUL in a body ends the kept text but logs no error.
    EXPECT_TRUE(errors().isEmpty());
}

TEST_F(HttpClientRobustnessTest, WriteReplyIsReadWholeWhenItArrivesInParts)
{
    const std::string first(3000, 'a');
    const std::string second(5000, 'b');
    // The reply comes in two sends 200 ms apart. The POST must keep reading until the declared
    // 8000 bytes (3000 + 5000) are in.
    RawServer server([&](RawServer&, int fd, const std::string&) {
        RawServer::Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 8000\r\n\r\n" + first);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        RawServer::Send(fd, second);
    });
    EXPECT_EQ(m_client.SendPostRequest(Url(server), {}, "{}"), first + second);
}

// A redirect says the display did not do what was asked here, even when its body looks like the
// acknowledgement; following it would send the request to wherever the display points.
TEST_F(HttpClientRobustnessTest, RedirectIsARefusalAndNeverFollowed)
{
    // elsewhere is the Location target. Its connection count stays zero only if no call followed a
    // redirect.
    RawServer elsewhere(RawServer::Answer("{}\n"));
    const QString file = QDir(TestWorkFolder()).filePath(QStringLiteral("redirected.bin"));
    ASSERT_TRUE(WriteFile(file, "1"));
    for (const char* status : {"301 Moved Permanently", "302 Found", "307 Temporary Redirect"}) {
        SCOPED_TRACE(status);
        // The body is the same 3-byte {} line an acknowledgement carries, so only the status tells
        // the answer apart.
        const std::string reply = std::string("HTTP/1.1 ") + status + "\r\nLocation: " + Url(elsewhere).toStdString()
            + "\r\nContent-Length: 3\r\n\r\n{}\n";
        RawServer server([&reply](RawServer&, int fd, const std::string&) { RawServer::Send(fd, reply); });
        HttpOutcome read = HttpOutcome::Answered;
        HttpOutcome post = HttpOutcome::Answered;
        HttpOutcome put = HttpOutcome::Answered;
        HttpOutcome upload = HttpOutcome::Answered;
        EXPECT_EQ(m_client.GetPageDirect(Url(server), 3000, &read), "");
        EXPECT_EQ(m_client.SendPostRequest(Url(server), {}, "{}", &post), "");
        EXPECT_EQ(m_client.SendPutRequest(Url(server), {}, "{}", &put), "");
        EXPECT_EQ(m_client.UploadFile(Url(server), file, "f", {}, nullptr, nullptr, &upload), 0);
        EXPECT_EQ(read, HttpOutcome::Refused);
        EXPECT_EQ(post, HttpOutcome::Refused);
        EXPECT_EQ(put, HttpOutcome::Refused);
        EXPECT_EQ(upload, HttpOutcome::Refused);
        // One connection per call for each status: four in all.
        EXPECT_EQ(server.connections(), 4);
    }
    EXPECT_EQ(elsewhere.connections(), 0);
}

TEST_F(HttpClientRobustnessTest, PortFourFourThreeIsSpokenOverTls)
{
    RawServer server([](RawServer& self, int fd, const std::string&) { self.waitForPeer(fd); }, 443);
    ASSERT_EQ(server.port(), 443);
    // The handshake never completes here; what matters is that it was begun.
    EXPECT_EQ(m_client.GetPageDirect(QStringLiteral("http://127.0.0.1:443/api/info.json"), 500), "");
    const std::string first = server.firstBytes();
    ASSERT_GE(first.size(), 2u);
    // 0x16 is the TLS record type for a handshake, and 0x03 is the record's major version byte.
    EXPECT_EQ(first[0], '\x16') << "a TLS handshake record";
    EXPECT_EQ(first[1], '\x03');
}

} // namespace
