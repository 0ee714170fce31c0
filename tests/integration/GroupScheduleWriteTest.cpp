// The group-wide schedule write behind the progress dialog, against simulated displays: the progress it
// reports, the text it ends with, and what each display received.

#include "groups/GroupScheduleWrite.h"
#include "DisplayNetwork.h"
#include "LogCapture.h"
#include "ProgressRecorder.h"
#include "TestEnv.h"
#include "devices/DeviceItem.h"
#include "schedules/ScheduleBody.h"
#include "schedules/ScheduleCalendar.h"
#include "shell/Progress.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QObject>

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace {

using Step = ProgressRecorder::Step;

// Member addresses in member order; the writes are expected to reach the displays in this same
// order.
const char* const kAddresses[] = {"192.168.77.10", "192.168.77.11", "192.168.77.12"};

class GroupScheduleWriteTest : public testing::Test {
protected:
    void SetUp() override
    {
        LUMASLAB_REQUIRE_NETNS();
        m_network = std::make_unique<DisplayNetwork>(
            // .99 is on the link with nothing listening: refused at once.
            QStringList{QStringLiteral("192.168.77.10/24"), QStringLiteral("192.168.77.11/24"),
                QStringLiteral("192.168.77.12/24"), QStringLiteral("192.168.77.99/24")},
            R"({"displays":[{"ip":"192.168.77.10","sn":"LX10GGGG0001","name":"Lobby"},
                {"ip":"192.168.77.11","sn":"LX10GGGG0002","name":"Hall"},
                {"ip":"192.168.77.12","sn":"LX10GGGG0003","name":"Bar"}]})");
        ASSERT_TRUE(m_network->ok()) << m_network->error().toStdString();
        // Borrowed from m_network, so it is valid only while m_network lives.
        m_sim = &m_network->sim();
        const char* const sns[] = {"LX10GGGG0001", "LX10GGGG0002", "LX10GGGG0003"};
        const char* const names[] = {"Lobby", "Hall", "Bar"};
        // The members match the fleet exactly, so the serial check before each write passes unless
        // a test alters a member.
        for (int i = 0; i < 3; ++i) {
            DeviceItem member;
            member.ip = kAddresses[i];
            member.sn = sns[i];
            member.name = names[i];
            m_members.push_back(member);
        }
        ScheduleItem once;
        once.start = AutomationDate::fromParts(2024, 2, 18, 7, 30);
        once.end = AutomationDate::fromParts(2024, 2, 18, 9, 30);
        once.program = "Spring";
        ScheduleItem weekly = once;
        // The weekly item copies the one-off item's start, end and program, then repeats on
        // Monday, Wednesday and Friday until its end date, under another program.
        weekly.repeat = 1;
        weekly.weekdays = Monday | Wednesday | Friday;
        weekly.until = AutomationDate::fromParts(2024, 3, 31);
        weekly.program = "Menu";
        m_items = {once, weekly};
    }

    // Runs the write on a worker thread, as the task pool does, while this thread handles the messages.
    std::vector<MemberScheduleResult> runWrite(ProgressRecorder& progress, std::size_t& stepsBeforeDone)
    {
        std::vector<MemberScheduleResult> results;
        // The callback stores the results and records how many progress steps came before it,
        // which lets the tests see whether results arrive ahead of the closing message.
        auto worker = std::async(std::launch::async, [&] {
            RunGroupScheduleWrite(m_members, m_items, progress.window, [&](const auto& heard) {
                results = heard;
                stepsBeforeDone = progress.steps.size();
            });
        });
        // Waits up to 30 s for the worker to finish.
        EXPECT_TRUE(
            WaitUntil([&] { return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000));
        // get() rethrows any exception raised on the worker.
        worker.get();
        return results;
    }

    // The writes each display received; the reads that asked each member's serial number first are left out.
    QList<SimRequest> takeWrites()
    {
        QList<SimRequest> writes;
        // takeHttpRequests empties the log, so a later call sees only newer requests.
        for (const SimRequest& request : m_sim->takeHttpRequests()) {
            if (request.method != u"GET")
                writes << request;
        }
        return writes;
    }

    std::unique_ptr<DisplayNetwork> m_network;
    DisplaySimulator* m_sim = nullptr;
    std::vector<DeviceItem> m_members;
    std::vector<ScheduleItem> m_items;
};

TEST_F(GroupScheduleWriteTest, EveryMemberGetsTheListInTurn)
{
    ProgressRecorder progress;
    std::size_t stepsBeforeDone = 0;
    const std::vector<MemberScheduleResult> results = runWrite(progress, stepsBeforeDone);

    // The member steps run 33, 66 and 99; the finished marker carries the closing text.
    EXPECT_EQ(progress.steps,
        (std::vector<Step>{{33, "Setting schedules for Lobby"}, {66, "Setting schedules for Hall"},
            {99, "Setting schedules for Bar"},
            {kProgressFinishedWithMessage, "Program Scheduled on 3 devices Successfully"}}));
    // 3 = the three member steps, so the results are heard before the closing message.
    EXPECT_EQ(stepsBeforeDone, 3u) << "the results are heard before the last message";
    ASSERT_EQ(results.size(), 3u);
    for (const MemberScheduleResult& result : results)
        EXPECT_TRUE(result.written) << result.sn;

    const QList<SimRequest> requests = takeWrites();
    ASSERT_EQ(requests.size(), 3);
    const QByteArray body = QByteArray::fromStdString(BuildScheduleBody(m_items));
    // Weekday flags map Monday first: Monday, Wednesday and Friday give true in places one, three
    // and five; the program name gains ".vsn".
    EXPECT_TRUE(body.contains("\"vsn\": \"Spring.vsn\"") && body.contains("[true,false,true,false,true,false,false]"))
        << body.toStdString();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(requests[i].display, QLatin1String(kAddresses[i])) << "member order";
        EXPECT_EQ(requests[i].method + u' ' + requests[i].path, u"PUT /api/lanschedule");
        EXPECT_EQ(requests[i].body, body) << kAddresses[i];
        if (i > 0) {
            // At least 450 ms between consecutive writes, close to the half second apart they are
            // expected to be.
            EXPECT_GE(requests[i - 1].time.msecsTo(requests[i].time), 450) << "half a second apart";
        }
    }
}

// A member that refuses is named in the closing text and in an Err record; the others still get the list.
TEST_F(GroupScheduleWriteTest, AMemberThatRefusesIsNamed)
{
    // Only the schedule path fails on Hall, so the serial read before the write still succeeds and
    // the write itself is refused with 503.
    ASSERT_TRUE(m_sim->setFaults(QLatin1String(kAddresses[1]), R"({"status":503,"paths":["/api/lanschedule"]})"));
    LogCapture log;
    ProgressRecorder progress;
    std::size_t stepsBeforeDone = 0;
    const std::vector<MemberScheduleResult> results = runWrite(progress, stepsBeforeDone);

    // Four steps: Hall still gets its step, and the closing message follows.
    ASSERT_EQ(progress.steps.size(), 4u);
    EXPECT_EQ(progress.steps.back(),
        (Step{kProgressFinishedWithMessage,
            "Program Scheduled on 2 of 3 devices. These did not take it: Hall (LX10GGGG0002)."}));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].written);
    EXPECT_FALSE(results[1].written);
    EXPECT_TRUE(results[2].written);
    EXPECT_EQ(log.messages(QStringLiteral("Err")),
        QStringList{QStringLiteral("schedule not taken by Hall (LX10GGGG0002, 192.168.77.11)")});

    const QByteArray body = QByteArray::fromStdString(BuildScheduleBody(m_items));
    const QList<SimRequest> requests = takeWrites();
    // Hall still received the same body; only its answer differed.
    ASSERT_EQ(requests.size(), 3);
    for (const SimRequest& request : requests)
        EXPECT_EQ(request.body, body) << request.display.toStdString();
    for (const char* address : {kAddresses[0], kAddresses[2]}) {
        // Each display that took the write stores both items; Hall's schedule stays empty.
        EXPECT_EQ(m_sim->display(QLatin1String(address)).value(u"schedule")[u"contentsSchedule"].toArray().size(), 2)
            << address;
    }
    EXPECT_TRUE(
        m_sim->display(QLatin1String(kAddresses[1])).value(u"schedule")[u"contentsSchedule"].toArray().isEmpty());
}

// A member whose stored address now holds another display, or none, is asked who it is and gets nothing;
// the closing text says why. The others still get the list.
TEST_F(GroupScheduleWriteTest, AMemberWhoseDisplayDoesNotAnswerAtItsAddressGetsNothing)
{
    // Hall's address answers with a different serial, and Bar's address refuses connections.
    m_members[1].sn = "LX10GGGG0009"; // .11 answers as LX10GGGG0002
    m_members[2].ip = "192.168.77.99"; // nothing answers there
    ProgressRecorder progress;
    std::size_t stepsBeforeDone = 0;
    const std::vector<MemberScheduleResult> results = runWrite(progress, stepsBeforeDone);

    // Only Lobby is written, so it alone gets a step, at 99.
    EXPECT_EQ(progress.steps,
        (std::vector<Step>{{99, "Setting schedules for Lobby"},
            {kProgressFinishedWithMessage,
                "Program Scheduled on 1 of 3 devices. These did not take it: Hall (LX10GGGG0009, not reached: another "
                "display answers at 192.168.77.11), Bar (LX10GGGG0003, not found)."}}));
    ASSERT_EQ(results.size(), 3u);
    EXPECT_TRUE(results[0].written);
    EXPECT_FALSE(results[1].written);
    EXPECT_FALSE(results[2].written);
    const QList<SimRequest> writes = takeWrites();
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].display, QLatin1String(kAddresses[0]));
    EXPECT_TRUE(
        m_sim->display(QLatin1String(kAddresses[1])).value(u"schedule")[u"contentsSchedule"].toArray().isEmpty());
}

// A schedule longer than can be read back goes to no member, and the closing text says why.
TEST_F(GroupScheduleWriteTest, AScheduleLongerThanCanBeReadGoesToNoMember)
{
    // 2001 copies of the first item.
    m_items.assign(2001, m_items.front());
    ProgressRecorder progress;
    std::size_t stepsBeforeDone = 0;
    // No results, a single closing step that gives the length problem, and no HTTP request at all,
    // not even the serial reads.
    EXPECT_TRUE(runWrite(progress, stepsBeforeDone).empty());
    EXPECT_EQ(progress.steps,
        (std::vector<Step>{{kProgressFinishedWithMessage, ScheduleLengthProblem(2001).toStdString()}}));
    EXPECT_TRUE(m_sim->takeHttpRequests().isEmpty());
}

} // namespace
