/*
 * Integration tests for DeviceQueue, which sends device jobs posted for one display without
 * holding the GUI thread and reports their results through the event loop. Each fixture starts a
 * DisplayNetwork with one simulated display, initially at brightness 40 and playing A. The
 * simulator's faults add delay or error status. Jobs are posted with an owner QObject, a function
 * on CTerminalInterfaceEx, an optional callback and Options: Read, Setting or plain write. Tests
 * wait until busy() is false, then compare the HTTP request lines the simulator recorded, checking
 * order, replacement, dropping and timing.
 */
#include "comm/DeviceQueue.h"

#include "DisplayNetwork.h"
#include "TestEnv.h"
#include "comm/CTerminalInterfaceEx.h"
#include "devices/DeviceItem.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

namespace {

const QString kLobby = QStringLiteral("192.168.77.10");
// The trailing space stands for the empty body; set-brightness lines carry their JSON body after
// the path.
constexpr char kRead[] = "GET /lumaslab_api/api/get-brightness ";

std::string SetBrightnessLine(int percent)
{
    // For 55 this gives the POST line ending in {"percent":55}.
    return R"(POST /lumaslab_api/api/set-brightness {"percent":)" + std::to_string(percent) + "}";
}

class DeviceQueueTest : public testing::Test {
protected:
    void SetUp() override
    {
        LUMASLAB_REQUIRE_NETNS();
        m_network = std::make_unique<DisplayNetwork>(QStringList{QStringLiteral("192.168.77.10/24")},
            R"({"displays":[{"ip":"192.168.77.10","sn":"LX31000342","brightness":40,
                "programs":[{"name":"A"},{"name":"B"}],"playing":"A"}]})");
        ASSERT_TRUE(m_network->ok()) << m_network->error().toStdString();
        m_sim = &m_network->sim();
        m_record.sn = "LX31000342";
        m_record.ip = kLobby.toStdString();
        // m_queue is declared after m_record, so it is destroyed first and never outlives the
        // record it was built on.
        m_queue = std::make_unique<DeviceQueue>(m_record);
    }

    void slowDisplay(int delayMs)
    {
        // Each answer from the display comes delayMs later.
        ASSERT_TRUE(m_sim->setFaults(kLobby, QByteArray(R"({"delayMs":)") + QByteArray::number(delayMs) + "}"));
    }
    bool idle(int timeoutMs = 20000)
    {
        return WaitUntil([&] { return !m_queue->busy(); }, timeoutMs);
    }
    // The callback gets -1 if GetBrightness leaves percent untouched, and it ignores the answered
    // flag.
    void readBrightness(QObject* owner, std::vector<int>* seen, DeviceQueue::Options options = DeviceQueue::Read())
    {
        m_queue->post(
            owner,
            [](CTerminalInterfaceEx& device) {
                int percent = -1;
                device.GetBrightness(percent);
                return percent;
            },
            [seen](int percent, bool) { seen->push_back(percent); }, std::move(options));
    }
    // Empty Options make a plain write, which no later request replaces.
    void setBrightness(QObject* owner, int percent, DeviceQueue::Options options = {})
    {
        m_queue->post(
            owner, [percent](CTerminalInterfaceEx& device) { device.SetBrightness(percent); }, std::move(options));
    }

    std::unique_ptr<DisplayNetwork> m_network;
    DisplaySimulator* m_sim = nullptr;
    DeviceItem m_record;
    std::unique_ptr<DeviceQueue> m_queue;
    QObject m_owner;
};

// The GUI thread goes on while a display takes its time, and the display gets the requests in the order
// they were made, the pause included.
TEST_F(DeviceQueueTest, SlowDisplayNeverHoldsTheGuiThreadAndKeepsTheOrder)
{
    // The read alone then takes 2 s, long enough for the whole test body to run before any answer.
    slowDisplay(2000);
    std::vector<int> seen;
    bool eventRan = false;
    bool eventRanFirst = false;
    readBrightness(&m_owner, &seen);
    setBrightness(&m_owner, 55);
    m_queue->pause(200);
    m_queue->post(&m_owner, [](CTerminalInterfaceEx& device) { device.SetProgram("B"); });
    EXPECT_TRUE(m_queue->busy());
    // The timer is queued after every post; eventRanFirst is true only if it fires before the
    // read's answer is delivered.
    QTimer::singleShot(0, [&] {
        eventRan = true;
        eventRanFirst = seen.empty();
    });
    ASSERT_TRUE(idle());
    EXPECT_TRUE(eventRan);
    EXPECT_TRUE(eventRanFirst) << "an event posted after the request ran before its answer";
    EXPECT_EQ(seen, std::vector<int>{40});
    const QList<SimRequest> requests = m_sim->takeHttpRequests();
    std::vector<std::string> lines;
    for (const SimRequest& request : requests)
        lines.push_back(RequestLine(request));
    EXPECT_EQ(lines,
        (std::vector<std::string>{kRead, SetBrightnessLine(55), R"(POST /lumaslab_api/api/set-program {"name":"B"})"}));
    ASSERT_EQ(requests.size(), 3);
    // The set-brightness answer takes 2000 ms and the pause adds 200 ms; 180 leaves 20 ms of slack
    // for timer precision.
    EXPECT_GE(requests[1].time.msecsTo(requests[2].time), 2000 + 180) << "answer, then the pause";
    // A slow display still answers, so it is not counted as silent.
    EXPECT_FALSE(m_queue->silent());
}

TEST_F(DeviceQueueTest, NewerValuesReplaceQueuedOnesAndPeriodicReadsNeverPileUp)
{
    // 500 ms keeps the first read under way while the others are posted.
    slowDisplay(500);
    std::vector<int> seen;
    readBrightness(&m_owner, &seen, DeviceQueue::Read("clock", DeviceQueue::Same::Skip));
    // All three share the key "brightness"; each replaces the queued one before it, leaving 30.
    for (const int percent : {10, 20, 30})
        setBrightness(&m_owner, percent, DeviceQueue::Setting("brightness"));
    // Asked again while the first is under way or queued: dropped.
    for (int i = 0; i < 5; ++i)
        readBrightness(&m_owner, &seen, DeviceQueue::Read("clock", DeviceQueue::Same::Skip));
    ASSERT_TRUE(idle());
    // Only the first read and the surviving set reach the display; the five repeated reads were
    // skipped.
    EXPECT_EQ(m_sim->takeRequestLines(), (std::vector<std::string>{kRead, SetBrightnessLine(30)}));
    EXPECT_EQ(seen.size(), 1u);

    // Once the read has finished it may go again.
    readBrightness(&m_owner, &seen, DeviceQueue::Read("clock", DeviceQueue::Same::Skip));
    ASSERT_TRUE(idle());
    EXPECT_EQ(m_sim->takeRequestLines(), std::vector<std::string>{kRead});
}

// A dialog closed while its requests wait: its reads are not sent and nothing comes back to it; its
// writes still go, as the user made them.
TEST_F(DeviceQueueTest, OwnerGoneDropsItsReadsButNotItsWrites)
{
    slowDisplay(300);
    std::vector<int> seen;
    auto dialog = std::make_unique<QObject>();
    readBrightness(&m_owner, &seen);
    readBrightness(dialog.get(), &seen);
    setBrightness(dialog.get(), 70);
    bool writeDone = false;
    m_queue->post(
        dialog.get(), [](CTerminalInterfaceEx& device) { device.SetProgram("B"); }, [&](bool) { writeDone = true; });
    // Waiting for the first read to start leaves the dialog's three requests still queued.
    ASSERT_TRUE(WaitUntil([&] { return m_sim->httpRequests().size() >= 1; }));
    dialog.reset();
    ASSERT_TRUE(idle());
    // The dialog's read is missing; its two writes are still sent in order.
    EXPECT_EQ(m_sim->takeRequestLines(),
        (std::vector<std::string>{kRead, SetBrightnessLine(70), R"(POST /lumaslab_api/api/set-program {"name":"B"})"}));
    EXPECT_EQ(seen, std::vector<int>{40}) << "only the owner still there hears back";
    // The write ran, but its callback was dropped with its owner.
    EXPECT_FALSE(writeDone);
}

TEST_F(DeviceQueueTest, SaysWhenTheDisplayDoesNotAnswerAndWhenItDoesAgain)
{
    int silentChanges = 0;
    // Counts every change of silent(), in either direction.
    QObject::connect(m_queue.get(), &DeviceQueue::silentChanged, [&] { ++silentChanges; });
    // Status 503 makes the call fail, so the display counts as not answering.
    ASSERT_TRUE(m_sim->setFaults(kLobby, R"({"status":503})"));
    bool answered = true;
    m_queue->post(
        &m_owner, [](CTerminalInterfaceEx& device) { device.SetDviInput(); }, [&](bool ok) { answered = ok; });
    ASSERT_TRUE(idle());
    EXPECT_FALSE(answered);
    EXPECT_TRUE(m_queue->silent());

    // Empty faults restore normal answers.
    ASSERT_TRUE(m_sim->setFaults(kLobby, "{}"));
    m_queue->post(
        &m_owner, [](CTerminalInterfaceEx& device) { device.SetDviInput(); }, [&](bool ok) { answered = ok; });
    ASSERT_TRUE(idle());
    EXPECT_TRUE(answered);
    EXPECT_FALSE(m_queue->silent());
    // One change into silence and one out of it.
    EXPECT_EQ(silentChanges, 2);
}

// Nothing waits for a queue that goes while a display is still answering.
TEST_F(DeviceQueueTest, QueueDestroyedMidRequestWaitsForNothing)
{
    // 1500 ms is longer than the 1000 ms limit the destruction must meet.
    slowDisplay(1500);
    std::vector<int> seen;
    readBrightness(&m_owner, &seen);
    setBrightness(&m_owner, 80);
    ASSERT_TRUE(WaitUntil([&] { return m_sim->httpRequests().size() >= 1; }));
    QElapsedTimer clock;
    clock.start();
    m_queue.reset();
    // Destruction did not wait for the pending 1500 ms answer.
    EXPECT_LT(clock.elapsed(), 1000);
    // Waiting past when the answer would arrive shows that no callback fires and the queued set is
    // never sent.
    WaitUntil([] { return false; }, 2500);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(m_sim->takeRequestLines(), std::vector<std::string>{kRead}) << "what had not started is dropped";
}

// A simulated display's state is its record: its requests work on the record itself, in turn.
TEST(DeviceQueueSimulatedTest, SimulatedDisplayWorksOnItsRecord)
{
    DeviceItem record;
    record.sn = "LX31000001";
    record.ip = "127.0.0.1";
    record.brightness = 50;
    // No DisplayNetwork here; the queue's jobs work on this record.
    DeviceQueue queue(record);
    QObject owner;
    std::vector<int> seen;
    // The write is queued before the read, so the read must see 70.
    queue.post(&owner, [](CTerminalInterfaceEx& device) { device.SetBrightness(70); });
    queue.post(
        &owner,
        [](CTerminalInterfaceEx& device) {
            int percent = 0;
            device.GetBrightness(percent);
            return percent;
        },
        [&](int percent, bool answered) {
            EXPECT_TRUE(answered);
            seen.push_back(percent);
        });
    EXPECT_TRUE(seen.empty()) << "answers come from the event loop, never inside post()";
    ASSERT_TRUE(WaitUntil([&] { return !queue.busy(); }));
    EXPECT_EQ(seen, std::vector<int>{70});
    // The write changed the caller's record, not a copy.
    EXPECT_EQ(record.brightness, 70);
}

} // namespace
