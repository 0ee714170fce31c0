/*
 * Tests CTerminalInterfaceEx on records whose ip begins with "127.", which it treats as simulated
 * displays answered from and written to the DeviceItem record. The tests cover program switching,
 * settings, upload progress callbacks and the notice sent to the main window target on a name
 * change. They also cover QueueRefreshDevice, which refreshes records on a pool and posts
 * WM_DEVICE_UPDATED to a window, running no more than kMostRefreshesAtOnce refreshes at a time.
 */
#include "comm/CTerminalInterfaceEx.h"
#include "comm/RefreshDevice.h"

#include "LogCapture.h"
#include "TestClock.h"
#include "TestEnv.h"
#include "devices/DeviceItem.h"
#include "devices/DeviceNotice.h"
#include "schedules/AutomationDate.h"
#include "shell/JsonUtil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// The loopback address is what makes the terminal treat this record as simulated.
DeviceItem SimulatedRecord()
{
    DeviceItem record;
    record.ip = "127.0.0.1";
    record.sn = "LX10000001";
    record.name = "Dummy Device";
    record.max_width = 100;
    return record;
}

// The record's programs as name and playing-flag pairs, in list order.
std::vector<std::pair<std::string, bool>> Playing(const DeviceItem& record)
{
    std::vector<std::pair<std::string, bool>> result;
    for (const DeviceProgram& program : record.programs)
        result.emplace_back(program.name, program.isPlaying);
    return result;
}

TEST(SimulatedDisplayTest, OnlyAddressesBeginningWith127DotAreSimulated)
{
    struct Case {
        const char* ip;
        bool simulated;
    };
    // Only the prefix "127." counts: "127" alone, a dotted address merely holding 1, 2 and 7, and
    // an empty address are real displays.
    for (const Case& c : std::vector<Case>{{"127.0.0.1", true}, {"127.1.2.3", true}, {"127", false},
             {"12.7.0.1", false}, {"", false}, {"192.168.77.10", false}}) {
        DeviceItem record;
        record.ip = c.ip;
        EXPECT_EQ(CTerminalInterfaceEx(&record).isSimulated(), c.simulated) << c.ip;
    }
    // A terminal built with no record is not simulated.
    EXPECT_FALSE(CTerminalInterfaceEx().isSimulated()) << "unbound";
}

TEST(SimulatedDisplayTest, SetProgramPlaysByNameAndAddsAnUnknownOne)
{
    DeviceItem record = SimulatedRecord();
    record.programs = {{"lan", "Wallpaper", "Wallpaper", 100, {}, true, false}};
    CTerminalInterfaceEx terminal(&record);
    // An unknown name is appended as the playing program, with every other program set to not
    // playing.
    terminal.SetProgram("Promo");
    EXPECT_EQ(Playing(record), (std::vector<std::pair<std::string, bool>>{{"Wallpaper", false}, {"Promo", true}}));
    const DeviceProgram& added = record.programs.back();
    EXPECT_EQ(added.storageType, "lan");
    EXPECT_EQ(added.filename, "Promo");
    EXPECT_EQ(added.size, 100);
    EXPECT_FALSE(added.isReserved);
    // A known name only moves the playing flag; the list stays the same.
    terminal.SetProgram("Wallpaper");
    EXPECT_EQ(Playing(record), (std::vector<std::pair<std::string, bool>>{{"Wallpaper", true}, {"Promo", false}}));
    terminal.DeleteProgram("Wallpaper");
    EXPECT_EQ(terminal.GetProgramList().size(), 2u) << "deleting has no effect on a simulated display";
}

TEST(SimulatedDisplayTest, EverythingIsAnsweredFromTheRecordWithoutARequest)
{
    // Collects log messages, so the test can show that no HTTP request was made.
    LogCapture log;
    DeviceItem record = SimulatedRecord();
    NetworkInterface down;
    down.status = "down";
    down.enabled = true;
    NetworkInterface up;
    up.mode = 2;
    up.enabled = true;
    up.status = "up";
    up.ip = "127.0.0.1";
    record.interfaces = {down, up};
    // The terminal takes the computer's clock from this TestClock.
    const TestClock computer(OrdinaryMorning());
    CTerminalInterfaceEx terminal(&record, computer);

    terminal.SetName("Hall");
    EXPECT_EQ(terminal.GetName(), "Hall");
    EXPECT_EQ(terminal.SetBrightness(35), 35);
    EXPECT_EQ(terminal.SetColorTemperature(5600), 5600);
    int value = 0;
    EXPECT_TRUE(terminal.GetBrightness(value));
    EXPECT_EQ(value, 35);
    EXPECT_TRUE(terminal.GetColorTemperature(value));
    EXPECT_EQ(value, 5600);
    terminal.SetOffset(500, 7);
    int x = 0;
    int y = 0;
    terminal.GetOffset(x, y);
    EXPECT_EQ(std::make_pair(x, y), std::make_pair(500, 7)) << "not clamped";
    EXPECT_TRUE(terminal.SetWifiHotspot("A", "12345678", 6));
    EXPECT_TRUE(terminal.SetWifiClient("B", "pw"));
    EXPECT_TRUE(terminal.SetLanDhcp());
    EXPECT_TRUE(terminal.SetLanStatic("10.0.0.2", "255.0.0.0", "10.0.0.1"));
    EXPECT_TRUE(terminal.SetHdmiInput());
    EXPECT_TRUE(terminal.SetDviInput());
    // The input mode stays 0 after the HDMI and DVI calls.
    EXPECT_EQ(terminal.GetInputMode(), 0);
    EXPECT_EQ(terminal.ActivateUsbSource(), QStringLiteral("USB"));
    EXPECT_EQ(terminal.GetNetworkInterfaces().size(), 2u);
    EXPECT_EQ(terminal.GetActiveInterface().ip, "127.0.0.1");
    ScheduleItem item;
    item.program = "Promo";
    item.start = AutomationDate::fromParts(2024, 2, 18, 7, 30);
    EXPECT_TRUE(terminal.SetSchedule({item}));
    // The schedule is stored on the record and read back equal.
    EXPECT_EQ(terminal.GetSchedule(), std::vector<ScheduleItem>{item});
    EXPECT_EQ(terminal.UploadProgramFile("Promo", "{}"), 0);
    terminal.SetTestColorProgram("red");
    terminal.SetTestRotateColorProgram();
    terminal.UploadCustomWallpaper();
    terminal.Reboot();
    terminal.Reset(true, true);
    // Setting the clock is accepted but does not change what GetRtc reports below.
    terminal.SetRtc("2024-03-01 08:05:09", 0, 0, 1);

    Json::Value clock;
    ASSERT_TRUE(ParseJson(terminal.GetRtc(), clock));
    EXPECT_EQ(clock["isautotime"].asInt(), 1);
    // Auto time is reported on, and the time is the computer's, not the one given to SetRtc.
    EXPECT_EQ(clock["time"].asString(), "2024-02-20 10:00:00") << "the computer's time";
    EXPECT_EQ(clock.size(), 2u);

    EXPECT_EQ(record.name, "Hall");
    EXPECT_EQ(record.brightness, 35);
    EXPECT_EQ(record.colorTemp, 5600);
    // The HTTP client writes a Trace record for every request it makes.
    EXPECT_TRUE(log.messages(QStringLiteral("Trace")).isEmpty()) << log.text().toStdString();
    EXPECT_TRUE(log.messages(QStringLiteral("Err")).isEmpty()) << log.text().toStdString();
}

TEST(SimulatedDisplayTest, UploadReportsTenStepsOfOneFile)
{
    struct Calls : UploadProgress {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> seen;
        static void Record(void* context, std::uint64_t total, std::uint64_t sent)
        {
            // The context arrives as void* pointing at the UploadProgress part, so it is cast back
            // through that base.
            auto* self = static_cast<Calls*>(static_cast<UploadProgress*>(context));
            EXPECT_EQ(std::make_pair(self->fileIndex, self->fileCount), std::make_pair(0, 1));
            EXPECT_EQ(self->fileName, "Promo");
            self->seen.emplace_back(total, sent);
        }
    };
    DeviceItem record = SimulatedRecord();
    CTerminalInterfaceEx terminal(&record);
    Calls calls;
    EXPECT_EQ(terminal.UploadAssets(QStringLiteral("Promo"), &Calls::Record, &calls), 0);
    ASSERT_EQ(calls.seen.size(), 10u);
    // Ten steps of one file: total 10 each time, sent counting 1 to 10.
    for (std::uint64_t i = 1; i <= 10; ++i)
        EXPECT_EQ(calls.seen[i - 1], std::make_pair(std::uint64_t{10}, i));
    // Nobody to report to: nothing to simulate.
    EXPECT_EQ(terminal.UploadAssets(QStringLiteral("Promo"), &Calls::Record, nullptr), 0);
    EXPECT_EQ(terminal.UploadAssets(QStringLiteral("Promo"), nullptr, &calls), 0);
    EXPECT_EQ(calls.seen.size(), 10u);
}

TEST(SimulatedDisplayTest, ANewNameReachesTheMainWindow)
{
    QObject window;
    std::string notice;
    // Routes WM_DEVICE_NOTICE to a test window; the text argument is read with NoticeText.
    SetMainWindowTarget(MessageTarget::create(&window, [&](unsigned message, std::uintptr_t, std::intptr_t text) {
        EXPECT_EQ(message, WM_DEVICE_NOTICE);
        notice = NoticeText(text);
        return std::intptr_t{0};
    }));
    DeviceItem record = SimulatedRecord();
    CTerminalInterfaceEx(&record).SetName("Hall");
    // Clearing the target afterwards keeps later notices from reaching a window that is about to
    // be destroyed.
    SetMainWindowTarget({});
    DeviceInfo reported;
    ASSERT_TRUE(ParseDeviceInfo(notice, reported)) << notice;
    EXPECT_EQ(reported.name, "Hall");
    EXPECT_EQ(reported.sn, "LX10000001");
}

// Simulated refreshes run on the pool like real ones, for a record the window's thread owns.
class SimulatedRefreshTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Each WM_DEVICE_UPDATED carries a change mask and the serial number as a C string; the
        // masks are kept in order.
        m_window = MessageTarget::create(&m_owner, [this](unsigned message, std::uintptr_t mask, std::intptr_t sn) {
            EXPECT_EQ(message, WM_DEVICE_UPDATED);
            EXPECT_STREQ(reinterpret_cast<const char*>(sn), "LX10000001");
            m_masks.push_back(mask);
            return std::intptr_t{0};
        });
    }

    // Queues one refresh and waits for its finished callback, so finished outlives every use the
    // pool makes of it.
    void refresh(unsigned flags, int delayMs = 0)
    {
        std::atomic<bool> finished{false};
        QueueRefreshDevice(&m_record, flags, m_window, delayMs, [&finished] { finished = true; });
        ASSERT_TRUE(WaitUntil([&] { return finished.load(); }));
    }

    QObject m_owner;
    WindowHandle m_window;
    DeviceItem m_record = SimulatedRecord();
    std::vector<std::uintptr_t> m_masks;
};

TEST_F(SimulatedRefreshTest, TheFirstRefreshFillsTheDisplayAndReportsPrograms)
{
    // A full refresh, here after a 200 delay, posts one update and fills the empty record with the
    // defaults checked below.
    refresh(RefreshEverything, 200);
    EXPECT_EQ(m_masks, std::vector<std::uintptr_t>{0x18});
    EXPECT_EQ(m_record.brightness, 50);
    EXPECT_EQ(m_record.colorTemp, 6500);
    EXPECT_EQ(Playing(m_record), (std::vector<std::pair<std::string, bool>>{{"Wallpaper", true}}));
    ASSERT_EQ(m_record.interfaces.size(), 1u);
    const NetworkInterface& wired = m_record.interfaces.front();
    EXPECT_EQ(wired.mode, 2);
    EXPECT_TRUE(wired.enabled);
    EXPECT_EQ(wired.status, "up");
    EXPECT_EQ(wired.ip, "127.0.0.1");
    EXPECT_EQ(wired.mask, "255.255.255.0");
    EXPECT_EQ(wired.band, "2.4G");
    EXPECT_EQ(wired.channel, 9);
}

TEST_F(SimulatedRefreshTest, APanelRefreshReportsProgramsAndChangesNothing)
{
    m_record.programs = {{"lan", "Promo", "Promo", 100, {}, true, false}};
    m_record.brightness = 12;
    // A program refresh posts the same mask and leaves the existing programs as they were.
    refresh(ChangeProgramCount);
    EXPECT_EQ(m_masks, std::vector<std::uintptr_t>{0x18});
    // A brightness and input refresh posts nothing and leaves brightness and interfaces unchanged.
    refresh(ChangeBrightness | ChangeInputMode);
    EXPECT_EQ(m_masks.size(), 1u) << "only a program refresh is reported";
    EXPECT_EQ(Playing(m_record), (std::vector<std::pair<std::string, bool>>{{"Promo", true}}));
    EXPECT_EQ(m_record.brightness, 12);
    EXPECT_TRUE(m_record.interfaces.empty());
}

// However many displays are listed at once, kMostRefreshesAtOnce of them are refreshed side by side and
// the rest wait for a place. A refresh keeps its place until its `finished` has run, so holding those
// shows the bound.
TEST(SimulatedFleetRefreshTest, RefreshesOfAFleetRunSideBySideUpToTheBound)
{
    // Eight more displays than the bound, so some refreshes must wait for a place.
    constexpr int kDisplays = kMostRefreshesAtOnce + 8;
    QObject owner;
    const WindowHandle window
        = MessageTarget::create(&owner, [](unsigned, std::uintptr_t, std::intptr_t) { return std::intptr_t{0}; });
    std::vector<std::unique_ptr<DeviceItem>> records;
    struct Shared {
        std::mutex mutex;
        std::condition_variable changed;
        int inside = 0;
        int done = 0;
        bool open = false;
    };
    // Shared by pointer because the finished callbacks run on pool threads and may still hold it
    // as the test ends.
    auto shared = std::make_shared<Shared>();
    for (int i = 0; i < kDisplays; ++i) {
        records.push_back(std::make_unique<DeviceItem>(SimulatedRecord()));
        // Each record gets its own serial number.
        records.back()->sn = "LX1" + std::to_string(1000000 + i);
        // Each finished callback holds its refresh's place until the gate opens, up to 20 seconds.
        QueueRefreshDevice(records.back().get(), RefreshEverything, window, 0, [shared] {
            std::unique_lock lock(shared->mutex);
            ++shared->inside;
            shared->changed.wait_for(lock, std::chrono::seconds(20), [&] { return shared->open; });
            --shared->inside;
            ++shared->done;
        });
    }
    const auto inside = [shared] {
        std::lock_guard lock(shared->mutex);
        return shared->inside;
    };
    // First wait for the bound to fill. The wait that never succeeds then only lets time pass, so
    // any refresh past the bound could start and show up in inside.
    EXPECT_TRUE(WaitUntil([&] { return inside() == kMostRefreshesAtOnce; }));
    WaitUntil([] { return false; }, 300);
    EXPECT_EQ(inside(), kMostRefreshesAtOnce) << "no more than the bound at once";
    {
        std::lock_guard lock(shared->mutex);
        // Opening frees the held refreshes; the waiting ones then take places, so done reaches
        // every display.
        shared->open = true;
        shared->changed.notify_all();
    }
    EXPECT_TRUE(WaitUntil([&] {
        std::lock_guard lock(shared->mutex);
        return shared->done == kDisplays;
    }));
    // Every record, including those that waited, gets the full refresh's brightness.
    for (const auto& record : records)
        EXPECT_EQ(record->brightness, 50) << record->sn;
}

} // namespace
