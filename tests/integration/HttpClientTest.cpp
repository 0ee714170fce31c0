/*
 * Runs CHttpClient against a DisplaySimulator on a veth pair of its own. One end holds the host
 * side and the other the display's address, and the simulator records each HTTP request's head and
 * body. The tests compare the exact head each operation sends and read the simulator's state after
 * writes and uploads. They also follow upload progress and cover error statuses, absent listeners,
 * timeouts and deadlines, the HttpOutcome each call reports, log masking and concurrent calls.
 * SetUp must succeed before any test runs, and onlyRequest expects exactly one request since the
 * last clearRequests or since SetUp.
 */
#include "comm/CHttpClient.h"

#include "DisplaySimulator.h"
#include "LogCapture.h"
#include "TestEnv.h"
#include "VethPair.h"
#include "shell/Md5.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QRandomGenerator>

#include <algorithm>
#include <functional>
#include <thread>
#include <utility>
#include <vector>

namespace {

const QString kDisplay = QStringLiteral("192.168.77.10");
const QString kBase = QStringLiteral("http://192.168.77.10");

QString Url(const char* path)
{
    return kBase + QString::fromLatin1(path);
}

std::string Text(const QByteArray& bytes)
{
    return bytes.toStdString();
}

// The client against one simulated display on a test network of its own.
class HttpClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        LUMASLAB_REQUIRE_NETNS();
        // lmh0 is the client's side and lmd0 the display's, both in one /24, so the client reaches
        // the display directly.
        m_veth = std::make_unique<VethPair>(QStringLiteral("lmh0"), QStringList{QStringLiteral("192.168.77.1/24")},
            QStringLiteral("lmd0"), QStringList{QStringLiteral("192.168.77.10/24")});
        ASSERT_TRUE(m_veth->ok()) << m_veth->error().toStdString();
        // The display starts with name Lobby and brightness 55; the tests below read these back or
        // change them.
        m_sim = std::make_unique<DisplaySimulator>(
            R"({"displays":[{"ip":"192.168.77.10","name":"Lobby","brightness":55}]})");
        ASSERT_TRUE(m_sim->ok()) << m_sim->error().toStdString();
    }

    // The only HTTP request the simulator saw since the last clear.
    SimRequest onlyRequest()
    {
        const QList<SimRequest> seen = m_sim->httpRequests();
        EXPECT_EQ(seen.size(), 1);
        // On a count mismatch the check fails, but an empty SimRequest is still returned so the
        // rest of the test can run.
        return seen.isEmpty() ? SimRequest() : seen.front();
    }

    std::unique_ptr<VethPair> m_veth;
    std::unique_ptr<DisplaySimulator> m_sim;
    LogCapture m_log;
    CHttpClient m_client;
};

TEST_F(HttpClientTest, GetSendsTheReadHeadAndReturnsTheBody)
{
    // The reply keeps the simulator's trailing line feed.
    const std::string reply = m_client.GetPageDirect(Url("/lumaslab_api/api/get-brightness"), 3000);
    EXPECT_EQ(reply, "{\"percent\":55}\n");
    const SimRequest request = onlyRequest();
    EXPECT_EQ(Text(request.head),
        "GET /lumaslab_api/api/get-brightness HTTP/1.1\r\n"
        "Host: 192.168.77.10\r\n"
        "User-Agent: MySessionDirect\r\n"
        "Accept: text/*\r\n"
        "\r\n");
    EXPECT_EQ(request.bodySize, 0);
    EXPECT_TRUE(m_log.messages(QStringLiteral("Err")).isEmpty());
    // The reply's own line feed ends the record's line.
    EXPECT_EQ(m_log.messages(QStringLiteral("Trace")).join(u'|').toStdString(),
        "GetPageDirect http://192.168.77.10/lumaslab_api/api/get-brightness|response: {\"percent\":55}");
}

TEST_F(HttpClientTest, WritesSendTheirHeadAndBodyAndTheDisplaySeesThem)
{
    struct Case {
        const char* verb;
        const char* path;
        QString headers;
        std::string body;
        std::string expectedHead;
    };
    // Each case sends one write and compares the whole head. Content-Length is the body's byte
    // count, for example 14 for the brightness body and 20 for the input-mode body.
    const std::vector<Case> cases = {
        {"POST", "/lumaslab_api/api/set-brightness", {}, "{\"percent\":42}",
            "POST /lumaslab_api/api/set-brightness HTTP/1.1\r\nHost: 192.168.77.10\r\nUser-Agent: MySession\r\n"
            "Accept: */*\r\nContent-Length: 14\r\n\r\n"},
        {"PUT", "/api/terminal", {}, "{\"name\": \"Hall\",\"leddescription\" : \"\"}",
            "PUT /api/terminal HTTP/1.1\r\nHost: 192.168.77.10\r\nUser-Agent: MySession\r\nAccept: */*\r\n"
            "Content-Length: 38\r\n\r\n"},
        // Caller's lines come after ours; a header already there is not added again.
        {"PUT", "/api/inputmode", QStringLiteral("Content-Type: application/json\r\nAccept: text/html\r\nX-Empty:\r\n"),
            "{\"inputmode\":\"hdmi\"}",
            "PUT /api/inputmode HTTP/1.1\r\nHost: 192.168.77.10\r\nUser-Agent: MySession\r\nAccept: */*\r\n"
            "Content-Type: application/json\r\nX-Empty:\r\nContent-Length: 20\r\n\r\n"},
        // An empty body is sent as no body at all.
        {"POST", "/lumaslab_api/api/set-test-rotate-color-program", {}, {},
            "POST /lumaslab_api/api/set-test-rotate-color-program HTTP/1.1\r\nHost: 192.168.77.10\r\n"
            "User-Agent: MySession\r\nAccept: */*\r\nContent-Length: 0\r\n\r\n"},
        {"PUT", "/api/savebrightnessandcolortemp", {}, {},
            "PUT /api/savebrightnessandcolortemp HTTP/1.1\r\nHost: 192.168.77.10\r\nUser-Agent: MySession\r\n"
            "Accept: */*\r\nContent-Length: 0\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_TRUE(m_sim->clearRequests());
        const QString url = kBase + QString::fromLatin1(c.path);
        // The verb picks the call. Every write here is answered with {} and a line feed.
        const std::string reply = std::string(c.verb) == "POST" ? m_client.SendPostRequest(url, c.headers, c.body)
                                                                : m_client.SendPutRequest(url, c.headers, c.body);
        EXPECT_EQ(reply, "{}\n");
        const SimRequest request = onlyRequest();
        EXPECT_EQ(Text(request.head), c.expectedHead);
        EXPECT_EQ(Text(request.body), c.body);
    }
    // The state after all cases shows the simulator applied brightness 42, name Hall and input
    // mode hdmi.
    const QJsonObject state = m_sim->display(kDisplay);
    EXPECT_EQ(state.value(u"brightness").toInt(), 42);
    EXPECT_EQ(state.value(u"name").toString(), QStringLiteral("Hall"));
    EXPECT_EQ(state.value(u"inputMode").toString(), QStringLiteral("hdmi"));
    // The name comes back in the simulator's own form: other key order, no spaces.
    EXPECT_EQ(m_client.GetPageDirect(Url("/api/terminal.json"), 3000), "{\"leddescription\":\"\",\"name\":\"Hall\"}\n");
}

// Keeps each progress callback's (total, sent) pair and the time it came, for tests that check
// order and pacing.
struct ProgressLog {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
    std::vector<qint64> msecs; // since the log was made
    QElapsedTimer clock;
    ProgressLog() { clock.start(); }
    // Matches UploadFile's callback signature; context must point to a ProgressLog.
    static void Record(void* context, std::uint64_t total, std::uint64_t sent)
    {
        auto* log = static_cast<ProgressLog*>(context);
        log->calls.emplace_back(total, sent);
        log->msecs.push_back(log->clock.elapsed());
    }
};

// A random file of that size in the test's folder.
QString RandomFile(const char* name, qint64 size)
{
    // The fixed seed 7 gives the same bytes on every run.
    QByteArray content(size, Qt::Uninitialized);
    QRandomGenerator generator(7);
    generator.fillRange(reinterpret_cast<quint32*>(content.data()), size / 4);
    const QString path = QDir(TestWorkFolder()).filePath(QString::fromLatin1(name));
    EXPECT_TRUE(WriteFile(path, content));
    return path;
}

TEST_F(HttpClientTest, UploadOfAnEmptyFileSendsFieldsInNameOrderThenTheFilePart)
{
    const QString path = QDir(TestWorkFolder()).filePath(QStringLiteral("empty.bin"));
    ASSERT_TRUE(WriteFile(path, {}));
    ProgressLog progress;
    // Fields are passed with program-name first, but the body must list them sorted by name. The
    // file part comes after them, with its name and its filename both set to the remote name.
    const int result
        = m_client.UploadFile(Url("/lumaslab_api/api/upload-asset"), path, "d41d8cd98f00b204e9800998ecf8427e.png",
            {{"program-name", "Spring"}, {"file-name", "d41d8cd98f00b204e9800998ecf8427e.png"}}, &ProgressLog::Record,
            &progress);
    EXPECT_EQ(result, 0);

    // The client's boundary is fixed, so the expected body can be rebuilt byte for byte.
    const std::string boundary = "--------------------------283300815043599001326552";
    const std::string expectedBody = "--" + boundary + "\r\n"
        + "Content-Disposition: form-data; name=\"file-name\"\r\n\r\nd41d8cd98f00b204e9800998ecf8427e.png\r\n" + "--"
        + boundary + "\r\n" + "Content-Disposition: form-data; name=\"program-name\"\r\n\r\nSpring\r\n" + "--"
        + boundary + "\r\n"
        + "Content-Disposition: form-data; name=\"d41d8cd98f00b204e9800998ecf8427e.png\"; "
          "filename=\"d41d8cd98f00b204e9800998ecf8427e.png\"\r\n"
        + "Content-Type: application/octet-stream\r\n\r\n" + "\r\n--" + boundary + "--\r\n";
    const SimRequest request = onlyRequest();
    // An upload's head has no Accept line, unlike the other writes.
    EXPECT_EQ(Text(request.head),
        "POST /lumaslab_api/api/upload-asset HTTP/1.1\r\nHost: 192.168.77.10\r\nUser-Agent: MySession\r\n"
        "Content-Type: multipart/form-data; boundary="
            + boundary + "\r\nContent-Length: " + std::to_string(expectedBody.size()) + "\r\n\r\n");
    EXPECT_EQ(Text(request.body), expectedBody);
    // Even an empty file gets one progress call. Its total and sent are both the whole body size,
    // not the file size of zero.
    const std::vector<std::pair<std::uint64_t, std::uint64_t>> once = {{expectedBody.size(), expectedBody.size()}};
    EXPECT_EQ(progress.calls, once);

    const QJsonObject asset = m_sim->display(kDisplay)
                                  .value(u"assets")
                                  .toObject()
                                  .value(u"d41d8cd98f00b204e9800998ecf8427e.png")
                                  .toObject();
    // The simulator stores the file as an asset, with its size and the program-name field.
    EXPECT_EQ(asset.value(u"size").toInteger(), 0);
    EXPECT_EQ(asset.value(u"programName").toString(), QStringLiteral("Spring"));
}

TEST_F(HttpClientTest, LargeUploadArrivesIntactWithRisingProgress)
{
    // 5 MiB plus 12345 bytes, so the file does not end on a 32 KiB piece.
    const qint64 size = 5 * 1024 * 1024 + 12345;
    const QString path = RandomFile("big.mp4", size);
    // The file's MD5 names the asset and must match the digest the simulator computed.
    const std::string digest = Md5OfFile(path);

    ProgressLog progress;
    ASSERT_EQ(m_client.UploadFile(Url("/lumaslab_api/api/upload-asset"), path, digest + ".mp4",
                  {{"file-name", digest + ".mp4"}, {"program-name", "Big"}}, &ProgressLog::Record, &progress),
        0);

    const QJsonObject asset = m_sim->display(kDisplay)
                                  .value(u"assets")
                                  .toObject()
                                  .value(QString::fromStdString(digest + ".mp4"))
                                  .toObject();
    EXPECT_EQ(asset.value(u"size").toInteger(), size);
    EXPECT_EQ(asset.value(u"md5").toString().toStdString(), digest);

    const SimRequest request = onlyRequest();
    EXPECT_FALSE(request.hasHeader("Expect")) << "the body follows the head at once";
    // total is the whole multipart body as received, which is larger than the file.
    const std::uint64_t total = static_cast<std::uint64_t>(request.bodySize);
    ASSERT_GE(progress.calls.size(), 2u);
    // At most one call per 32 KiB of file, rounded up, plus one: 161 pieces give at most 162
    // calls.
    EXPECT_LE(progress.calls.size(), static_cast<size_t>((size + 32767) / 32768 + 1)) << "once a piece at most";
    std::uint64_t previous = 0;
    // Every call but the last carries the full total, rises strictly and stays below it; only the
    // last may equal it.
    for (size_t i = 0; i + 1 < progress.calls.size(); ++i) {
        EXPECT_EQ(progress.calls[i].first, total);
        EXPECT_GT(progress.calls[i].second, previous);
        EXPECT_LT(progress.calls[i].second, total) << "complete only once the display answered";
        previous = progress.calls[i].second;
    }
    EXPECT_EQ(progress.calls.back(), std::make_pair(total, total));
}

// A display that takes the body slowly: the progress follows what it took, not what the library and the
// system buffered on their way to it.
TEST_F(HttpClientTest, UploadProgressFollowsWhatASlowDisplayTook)
{
    // Matches the rateKBps value given to the simulator below.
    constexpr std::uint64_t kRate = 512 * 1024; // bytes a second
    const qint64 size = 2 * 1024 * 1024;
    const QString path = RandomFile("slow.mp4", size);
    ASSERT_TRUE(m_sim->setFaults(kDisplay, R"({"rateKBps":512})"));
    ProgressLog progress;
    ASSERT_EQ(m_client.UploadFile(Url("/lumaslab_api/api/upload-asset"), path, "slow.mp4", {{"file-name", "slow.mp4"}},
                  &ProgressLog::Record, &progress),
        0);
    std::string seen;
    for (size_t i = 0; i < progress.calls.size(); ++i)
        seen += std::to_string(progress.msecs[i]) + " ms: " + std::to_string(progress.calls[i].second) + "\n";
    // 2 MiB at 512 KiB/s takes about four seconds, so the last call must come at 3000 ms or later.
    EXPECT_GE(progress.msecs.back(), 3000);
    // The library tells its progress about once a second while it waits for the display.
    const auto between = std::count_if(progress.calls.begin(), progress.calls.end(),
        [size](const auto& call) { return call.second > size / 10 && call.second < size * 9 / 10; });
    EXPECT_GE(between, 3) << "the bar moves while the file goes\n" << seen;
    // Beyond what the display read, only what its side of the connection holds: far less than the
    // library's half a megabyte of buffer, which was reported as sent before.
    const std::uint64_t held = 384 * 1024;
    for (size_t i = 0; i + 1 < progress.calls.size(); ++i) {
        // Each call's bound is what the rate allows by then plus held. For example, at 1000 ms
        // that is 524288 + 393216 = 917504 bytes.
        EXPECT_LE(progress.calls[i].second, kRate * static_cast<std::uint64_t>(progress.msecs[i]) / 1000 + held)
            << "call " << i << "\n"
            << seen;
    }
    EXPECT_EQ(progress.calls.back().second, progress.calls.back().first);
}

TEST_F(HttpClientTest, UploadOfAMissingFileSendsNothing)
{
    ProgressLog progress;
    // A missing file returns -1 before any connection: no progress calls, no request and no Err
    // record.
    EXPECT_EQ(m_client.UploadFile(Url("/lumaslab_api/api/upload-asset"),
                  QDir(TestWorkFolder()).filePath(QStringLiteral("missing.png")), "x.png", {}, &ProgressLog::Record,
                  &progress),
        -1);
    EXPECT_TRUE(progress.calls.empty());
    EXPECT_TRUE(m_sim->httpRequests().isEmpty());
    EXPECT_TRUE(m_log.messages(QStringLiteral("Err")).isEmpty());
}

TEST_F(HttpClientTest, ErrorStatusGivesAnEmptyReplyWithoutAnErrRecord)
{
    // The GET meets a 404, then a 500 fault covers the writes. All three return empty without an
    // Err record, yet the simulator saw each request.
    EXPECT_EQ(m_client.GetPageDirect(Url("/api/no-such-page.json"), 3000), "");
    ASSERT_TRUE(m_sim->setFaults(kDisplay, R"({"status":500})"));
    EXPECT_EQ(m_client.SendPostRequest(Url("/lumaslab_api/api/set-brightness"), {}, "{\"percent\":1}"), "");
    EXPECT_EQ(m_client.SendPutRequest(Url("/api/terminal"), {}, "{\"name\": \"X\"}"), "");
    EXPECT_TRUE(m_log.messages(QStringLiteral("Err")).isEmpty());
    EXPECT_EQ(m_sim->httpRequests().size(), 3);
}

TEST_F(HttpClientTest, NothingListeningGivesEmptyAndOneNetworkErrorRecord)
{
    // Nothing listens on port 8080 at the display's address, so each call fails when it connects.
    const QString url = QStringLiteral("http://192.168.77.10:8080/api/terminal.json");
    const QString file = QDir(TestWorkFolder()).filePath(QStringLiteral("one.bin"));
    ASSERT_TRUE(WriteFile(file, "1"));
    struct Case {
        const char* name;
        std::function<bool()> call; // true when the result is the failure value
    };
    const std::vector<Case> cases = {
        {"GetPageDirect", [&] { return m_client.GetPageDirect(url, 3000).empty(); }},
        {"SendPostRequest", [&] { return m_client.SendPostRequest(url, {}, "{}").empty(); }},
        {"SendPutRequest", [&] { return m_client.SendPutRequest(url, {}, "{}").empty(); }},
        {"UploadFile", [&] { return m_client.UploadFile(url, file, "f", {}, nullptr, nullptr) == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.clear();
        EXPECT_TRUE(c.call());
        const QStringList errors = m_log.messages(QStringLiteral("Err"));
        ASSERT_EQ(errors.size(), 1);
        // An Err record is the prefix, the URL, " : ", the reason, and then the fixed advice
        // sentence checked below.
        EXPECT_TRUE(errors.front().startsWith(QStringLiteral("Network error:") + url + QStringLiteral(" : ")))
            << errors.front().toStdString();
        EXPECT_TRUE(errors.front().endsWith(QStringLiteral(
            ", please check if your Lumaslab and computer are connected to the same network, and the communication "
            "is not blocked by Firewall.")));
    }
}

// A probe of an address that may hold no display leaves a Debug record instead of an error.
TEST_F(HttpClientTest, ProbeWhereSilenceIsExpectedLogsNoError)
{
    // silenceExpected turns the no-answer record from Err into one Debug record, while the outcome
    // still says NoAnswer.
    CHttpClient::Limits limits;
    limits.silenceExpected = true;
    HttpOutcome outcome = HttpOutcome::Answered;
    m_log.clear();
    EXPECT_TRUE(CHttpClient(limits)
                    .GetPageDirect(QStringLiteral("http://192.168.77.10:8080/api/terminal.json"), 3000, &outcome)
                    .empty());
    EXPECT_EQ(outcome, HttpOutcome::NoAnswer);
    EXPECT_TRUE(m_log.messages(QStringLiteral("Err")).isEmpty());
    EXPECT_EQ(m_log.messages(QStringLiteral("Debug")).size(), 1);
}

// Every operation says how its exchange ended, so a caller can tell an empty answer from none.
TEST_F(HttpClientTest, OutcomeTellsAnsweredRefusedAndNoAnswerApart)
{
    const QString nobody = QStringLiteral("http://192.168.77.10:8080/api/terminal.json");
    const QString file = QDir(TestWorkFolder()).filePath(QStringLiteral("outcome.bin"));
    ASSERT_TRUE(WriteFile(file, "1"));
    using Call = std::function<void(const QString& url, HttpOutcome* outcome)>;
    const std::pair<const char*, Call> operations[] = {
        {"GetPageDirect", [&](const QString& url, HttpOutcome* o) { m_client.GetPageDirect(url, 3000, o); }},
        {"SendPostRequest", [&](const QString& url, HttpOutcome* o) { m_client.SendPostRequest(url, {}, "{}", o); }},
        {"SendPutRequest", [&](const QString& url, HttpOutcome* o) { m_client.SendPutRequest(url, {}, "{}", o); }},
        {"UploadFile",
            [&](const QString& url, HttpOutcome* o) { m_client.UploadFile(url, file, "f", {}, nullptr, nullptr, o); }},
    };
    // Each operation meets three URLs: a page that exists, a page that does not, and a port where
    // nothing listens.
    const std::pair<QString, HttpOutcome> cases[] = {
        {Url("/api/terminal.json"), HttpOutcome::Answered}, // 200, or 405 for the wrong verb below
        {Url("/api/no-such-page.json"), HttpOutcome::Refused},
        {nobody, HttpOutcome::NoAnswer},
    };
    for (const auto& [name, call] : operations) {
        for (const auto& [url, expected] : cases) {
            // NoAnswer cases start from Refused, so a call that leaves the outcome alone fails the
            // check.
            HttpOutcome outcome = HttpOutcome::Answered;
            if (expected == HttpOutcome::NoAnswer)
                outcome = HttpOutcome::Refused; // must be overwritten
            call(url, &outcome);
            // Only the GET gets a 200 from terminal.json; the writes get a 405 there, which counts
            // as Refused.
            const bool wrongVerb = expected == HttpOutcome::Answered && std::string(name) != "GetPageDirect";
            EXPECT_EQ(outcome, wrongVerb ? HttpOutcome::Refused : expected) << name << ' ' << url.toStdString();
        }
    }
    // An answer with an empty body is still an answer.
    ASSERT_TRUE(m_sim->setFaults(kDisplay, R"({"reply":""})"));
    HttpOutcome outcome = HttpOutcome::NoAnswer;
    EXPECT_EQ(m_client.SendPostRequest(Url("/lumaslab_api/api/set-brightness"), {}, "{\"percent\":1}", &outcome), "");
    EXPECT_EQ(outcome, HttpOutcome::Answered);
}

TEST_F(HttpClientTest, SlowDisplayRunsIntoTheCallersTimeout)
{
    // An 8000 ms delay holds the answer far past the caller's 300 ms timeout.
    ASSERT_TRUE(m_sim->setFaults(kDisplay, R"({"delayMs":8000})"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(m_client.GetPageDirect(Url("/lumaslab_api/api/get-brightness"), 300), "");
    EXPECT_LT(timer.elapsed(), 6000) << "returned long before the display would have answered";
    const QStringList errors = m_log.messages(QStringLiteral("Err"));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.front().startsWith(QStringLiteral("Network error:") + kBase));
}

// A display that sends a byte now and then never trips the no-progress limit; the overall deadline ends
// the exchange all the same, and the caller hears that nothing was answered.
TEST_F(HttpClientTest, ReplyTrickledByteByByteEndsAtTheDeadline)
{
    CHttpClient::Limits limits;
    // writeBaseMs 1500 is the write deadline, so each write below must take at least 1400 ms and
    // end before 6000.
    limits.writeBaseMs = 1500;
    const CHttpClient client(limits);
    const QString file = QDir(TestWorkFolder()).filePath(QStringLiteral("small.png"));
    ASSERT_TRUE(WriteFile(file, "1"));
    // The body of each write's answer comes a byte every 300 ms and never ends.
    ASSERT_TRUE(m_sim->setFaults(kDisplay, R"({"trickleMs":300,"methods":["POST","PUT"]})"));
    using Call = std::function<void(HttpOutcome*)>;
    const std::pair<const char*, Call> writes[] = {
        {"POST /lumaslab_api/api/set-brightness",
            [&](HttpOutcome* o) {
                client.SendPostRequest(Url("/lumaslab_api/api/set-brightness"), {}, "{\"percent\":40}", o);
            }},
        {"PUT /api/rtc",
            [&](HttpOutcome* o) {
                client.SendPutRequest(Url("/api/rtc"), {}, "{\"time\":\"2024-03-01 08:05:09\"}", o);
            }},
        {"POST /lumaslab_api/api/upload-asset",
            [&](HttpOutcome* o) {
                client.UploadFile(Url("/lumaslab_api/api/upload-asset"), file, "small.png", {}, nullptr, nullptr, o);
            }},
    };
    for (const auto& [what, call] : writes) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(m_sim->clearRequests());
        m_log.clear();
        HttpOutcome outcome = HttpOutcome::Answered;
        QElapsedTimer timer;
        timer.start();
        call(&outcome);
        EXPECT_GE(timer.elapsed(), 1400);
        EXPECT_LT(timer.elapsed(), 6000);
        EXPECT_EQ(outcome, HttpOutcome::NoAnswer);
        const SimRequest request = onlyRequest();
        // The request arrived whole; only its answer never finished.
        EXPECT_EQ(QString(request.method + u' ' + request.path).toStdString(), what) << "the display got it";
        const QStringList errors = m_log.messages(QStringLiteral("Err"));
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors.front().contains(u"timed out")) << errors.front().toStdString();
    }
    // Reads are left alone by that fault (and show that the display took the write it never finished
    // answering); once they trickle too, a read without a timeout of its own is held to a write's bound,
    // one with a timeout to that.
    EXPECT_EQ(client.GetPageDirect(Url("/lumaslab_api/api/get-brightness"), 3000), "{\"percent\":40}\n");
    ASSERT_TRUE(m_sim->setFaults(kDisplay, R"({"trickleMs":300})"));
    // A timeout of 0 means none of the caller's own, so the write bound applies (under 6000 ms);
    // 700 ms must end before 1400.
    for (const int timeoutMs : {0, 700}) {
        SCOPED_TRACE(timeoutMs);
        HttpOutcome outcome = HttpOutcome::Answered;
        QElapsedTimer timer;
        timer.start();
        client.GetPageDirect(Url("/lumaslab_api/api/get-brightness"), timeoutMs, &outcome);
        EXPECT_LT(timer.elapsed(), timeoutMs == 0 ? 6000 : 1400);
        EXPECT_EQ(outcome, HttpOutcome::NoAnswer);
    }
}

// The deadline grows with the body, so an upload at a slow but sane rate still arrives.
TEST_F(HttpClientTest, UploadAtASaneRateMayTakeLongerThanAWrite)
{
    CHttpClient::Limits limits;
    limits.writeBaseMs = 500;
    // A 1 MiB body at a minimum of 256 KiB/s earns time beyond the 500 ms base, and at the
    // simulated 512 KiB/s it needs about two seconds.
    limits.minBytesPerSecond = 256 * 1024;
    const CHttpClient client(limits);
    ASSERT_TRUE(m_sim->setFaults(kDisplay, R"({"rateKBps":512})"));
    const QString path = QDir(TestWorkFolder()).filePath(QStringLiteral("clip.mp4"));
    ASSERT_TRUE(WriteFile(path, QByteArray(1024 * 1024, 'v')));
    HttpOutcome outcome = HttpOutcome::NoAnswer;
    QElapsedTimer timer;
    timer.start();
    client.UploadFile(Url("/lumaslab_api/api/upload-asset"), path, "clip.mp4",
        {{"file-name", "clip.mp4"}, {"program-name", "Clip"}}, nullptr, nullptr, &outcome);
    EXPECT_GT(timer.elapsed(), 1000) << "longer than a write may take";
    EXPECT_EQ(outcome, HttpOutcome::Answered);
    const QJsonObject asset
        = m_sim->display(kDisplay).value(u"assets").toObject().value(QStringLiteral("clip.mp4")).toObject();
    EXPECT_EQ(asset.value(u"size").toInteger(), 1024 * 1024);
}

TEST_F(HttpClientTest, WriteToAnAddressWhereNoDisplayIsGivesUpAtTheConnectLimit)
{
    CHttpClient::Limits limits;
    // No host holds this address, so the 500 ms connect limit is what ends the attempt.
    limits.writeConnectMs = 500;
    const CHttpClient client(limits);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(client.SendPostRequest(QStringLiteral("http://192.168.77.99/api/action"), {}, "{}"), "");
    EXPECT_LT(timer.elapsed(), 2500) << "before the address lookup on the network itself gives up";
    EXPECT_EQ(m_log.messages(QStringLiteral("Err")).size(), 1);
}

TEST_F(HttpClientTest, PasswordsNeverReachTheLog)
{
    // The log must show pass masked as ***, while the caller's GET reply keeps the real value.
    const std::string body = R"({"types":[{"SSID":"Office","channel":0,"enabled":1,"ips":{},"isstatic":0,)"
                             R"("pass":"s3cret!","type":"wifi"}]})"
                             "\n";
    EXPECT_EQ(m_client.SendPostRequest(Url("/api/network"), {}, body), "{}\n");
    const std::string status = m_client.GetPageDirect(Url("/api/network.json"), 3000);
    EXPECT_NE(status.find("s3cret!"), std::string::npos) << "the caller gets the real text";
    const QString log = m_log.text();
    EXPECT_FALSE(log.contains(u"s3cret!"));
    EXPECT_TRUE(log.contains(u"\"pass\":\"***\""));
}

TEST_F(HttpClientTest, CallsFromSeveralThreadsAtOnceStayApart)
{
    // Eight threads share one client. Odd indices GET the offset and even ones POST it, so a read
    // may see the offset before or after a write.
    std::vector<std::string> replies(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < replies.size(); ++i) {
        threads.emplace_back([&, i] {
            replies[i] = i % 2
                ? m_client.GetPageDirect(Url("/lumaslab_api/api/get-offset"), 3000)
                : m_client.SendPostRequest(Url("/lumaslab_api/api/set-offset"), {}, "{\"x\": 3, \"y\": 4}");
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < replies.size(); ++i) {
        if (i % 2)
            EXPECT_TRUE(replies[i] == "{\"x\":0,\"y\":0}\n" || replies[i] == "{\"x\":3,\"y\":4}\n") << replies[i];
        else
            EXPECT_EQ(replies[i], "{}\n");
    }
    // All eight requests reached the simulator, none merged or lost.
    EXPECT_EQ(m_sim->httpRequests().size(), 8);
}

} // namespace

namespace {

// A webhook's URL carries its token in the path or query: with hideUrlPath the log names only where it
// goes.
TEST_F(HttpClientTest, AWriteToAUrlWithASecretLogsOnlyItsOrigin)
{
    CHttpClient::Limits limits;
    // hideUrlPath logs only scheme, host and port followed by an ellipsis. Nothing answers on port
    // 9, so the check is on the failure record.
    limits.hideUrlPath = true;
    limits.writeConnectMs = 2000;
    const CHttpClient client(limits);
    HttpOutcome outcome = HttpOutcome::Answered;
    client.SendPostRequest(QStringLiteral("http://192.168.77.10:9/hooks/T0K3N?key=S3CR3T"),
        QStringLiteral("Content-Type: application/json\r\n"), "{}", &outcome);
    EXPECT_EQ(outcome, HttpOutcome::NoAnswer);
    const QString log = m_log.text();
    EXPECT_TRUE(log.contains(QStringLiteral("http://192.168.77.10:9/…"))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("T0K3N")) || log.contains(QStringLiteral("S3CR3T"))) << log.toStdString();
}

} // namespace
