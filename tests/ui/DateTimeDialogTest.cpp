/*
 * Tests the date and time dialog against a simulated display whose clock is read when the dialog
 * opens and written when OK is clicked. Each test clears the simulator's request log, builds a
 * dialog on the fixture's queue and the fixed test clock, and waits with settle() before it reads
 * what the display received. The pickers show the display's time when it answers. When the display
 * fails, is unreadable or is late, they show the computer's time from the test clock, and a status
 * label explains why. A write goes only on OK, always with automatic time and time zone turned
 * off.
 */
#include "DisplayDialogFixture.h"
#include "TestClock.h"
#include "config/CDateTimeDlg.h"
#include "shell/DisplayStatus.h"

#include <QDateEdit>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>

namespace {

// The request line a clock read produces; it ends in a space because a GET carries no body after
// the path.
const std::string kReadClock = "GET /api/rtc.json ";

// Builds the exact line a clock write produces, for example "2024-03-01 08:05:09" in the time
// field. The automatic flags and the time zone are always 0, and the body ends in a newline that
// the comparison must match.
std::string SetClockLine(const std::string& time)
{
    return R"(PUT /api/rtc {"isautotime":0,"isautotimezone":0,"time":")" + time + R"(","timezone":0})" + "\n";
}

class DateTimeDialogTest : public DisplayDialogTest {
protected:
    // What the dialog sends when OK is clicked without changing anything, once the display is done.
    std::vector<std::string> okUnchanged(CDateTimeDlg& dialog)
    {
        // OK must accept at once; the write is only queued, so settle() has to finish before
        // received() can see it.
        child<QPushButton>(&dialog, "okButton")->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(settle());
        return received();
    }

    // Fixed computer time: the failure cases expect the pickers to fall back to 2024-02-20 10:00,
    // the time this clock gives.
    const TestClock m_clock{OrdinaryMorning()};
};

TEST_F(DateTimeDialogTest, OpensOnTheDisplaysTimeAndSendsThePickedOneWithAutomaticTimeOff)
{
    setDisplayClock(QDateTime(QDate(2023, 12, 24), QTime(18, 30, 0)), true);
    // Forgets the requests that setting the clock made, so the dialog's own read is the only line
    // left.
    ASSERT_TRUE(m_sim->clearRequests());
    CDateTimeDlg dialog(nullptr, m_clock, *m_queue);
    ASSERT_TRUE(settle());
    EXPECT_EQ(received(), std::vector<std::string>{kReadClock});
    auto* date = child<QDateEdit>(&dialog, "dateEdit");
    auto* time = child<QTimeEdit>(&dialog, "timeEdit");
    EXPECT_EQ(date->date(), QDate(2023, 12, 24));
    // The display's clock keeps running between being set and being read, so a time up to five
    // seconds later still passes.
    EXPECT_LE(QTime(18, 30, 0).secsTo(time->time()), 5) << time->time().toString().toStdString();
    EXPECT_TRUE(child<QLabel>(&dialog, "statusLabel")->isHidden());

    date->setDate(QDate(2024, 3, 1));
    time->setTime(QTime(8, 5, 9));
    EXPECT_EQ(okUnchanged(dialog), std::vector<std::string>{SetClockLine("2024-03-01 08:05:09")});
    // The -1 default makes a missing key fail instead of reading as 0.
    EXPECT_EQ(m_sim->display(kAddress).value(u"isautotime").toInt(-1), 0);

    // A second dialog still reads the clock, but Cancel must leave writes() empty.
    CDateTimeDlg cancelled(nullptr, m_clock, *m_queue);
    child<QPushButton>(&cancelled, "cancelButton")->click();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(writes().empty());
}

// Without the display's time the pickers keep the computer's, the dialog says why, and OK sends what they
// show: never a made-up day.
TEST_F(DateTimeDialogTest, DisplayWithoutATimeLeavesTheComputersTime)
{
    // Each case pairs the faults the simulator applies with the status text expected: a refusal
    // and a malformed reply both count as no answer, while a reply whose time is not a date gives
    // the unreadable-time text.
    const std::pair<QByteArray, QString> cases[] = {
        {R"({"status":503})", CDateTimeDlg::NoAnswerText()},
        {R"({"malformed":true,"paths":["/api/rtc.json"]})", CDateTimeDlg::NoAnswerText()},
        {R"({"reply":"{\"isautotime\":0,\"time\":\"soon\"}","paths":["/api/rtc.json"]})",
            CDateTimeDlg::UnreadableTimeText()},
    };
    for (const auto& [faults, text] : cases) {
        SCOPED_TRACE(faults.toStdString());
        setFaults(faults);
        ASSERT_TRUE(m_sim->clearRequests());
        CDateTimeDlg dialog(nullptr, m_clock, *m_queue);
        ASSERT_TRUE(settle());
        EXPECT_EQ(received(), std::vector<std::string>{kReadClock});
        EXPECT_EQ(child<QDateEdit>(&dialog, "dateEdit")->date(), QDate(2024, 2, 20));
        EXPECT_EQ(child<QTimeEdit>(&dialog, "timeEdit")->time(), QTime(10, 0));
        auto* status = child<QLabel>(&dialog, "statusLabel");
        EXPECT_EQ(status->text(), text);
        EXPECT_TRUE(status->isVisibleTo(&dialog));

        // Faults are cleared before OK, so the write reaches the display and shows up in
        // received().
        setFaults("{}");
        EXPECT_EQ(okUnchanged(dialog), std::vector<std::string>{SetClockLine("2024-02-20 10:00:00")});
    }
}

// A slow display: the dialog is there at once with the computer's time, a date the user picks meanwhile
// is not overwritten by the display's, and OK closes at once with the write queued.
TEST_F(DateTimeDialogTest, SlowDisplayKeepsWhatTheUserPicksAndOkClosesAtOnce)
{
    setDisplayClock(QDateTime(QDate(2023, 12, 24), QTime(18, 30, 0)), false);
    // The 1500 ms delay is longer than the 1000 ms bound below, so a dialog that waited for the
    // read in its constructor would fail that check.
    setFaults(R"({"delayMs":1500})");
    ASSERT_TRUE(m_sim->clearRequests());
    QElapsedTimer clock;
    clock.start();
    CDateTimeDlg dialog(nullptr, m_clock, *m_queue);
    EXPECT_LT(clock.elapsed(), 1000);
    auto* date = child<QDateEdit>(&dialog, "dateEdit");
    auto* time = child<QTimeEdit>(&dialog, "timeEdit");
    EXPECT_EQ(date->date(), QDate(2024, 2, 20)) << "the computer's day";
    auto* status = child<QLabel>(&dialog, "statusLabel");
    // The waiting text must appear within 1400 ms, before the delayed answer lands.
    EXPECT_TRUE(WaitUntil([&] { return status->text() == DisplayStatus::WaitingText(); }, 1400));
    date->setDate(QDate(2024, 3, 1));
    // Waits for the read to arrive while the user's date is already set, so the late answer must
    // not overwrite it.
    ASSERT_TRUE(m_sim->waitForHttpRequests(1, 3000));
    ASSERT_TRUE(settle());
    EXPECT_EQ(date->date(), QDate(2024, 3, 1)) << "the user's pick stays";
    EXPECT_TRUE(status->text().isEmpty());

    time->setTime(QTime(8, 5, 9));
    clock.restart();
    child<QPushButton>(&dialog, "okButton")->click();
    // OK must return within 500 ms even though the display is slow, because the write is only
    // queued.
    EXPECT_LT(clock.elapsed(), 500);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(settle());
    EXPECT_EQ(received(), (std::vector<std::string>{kReadClock, SetClockLine("2024-03-01 08:05:09")}));
}

} // namespace
