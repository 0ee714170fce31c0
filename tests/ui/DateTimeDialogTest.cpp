#include "DisplayDialogFixture.h"
#include "config/CDateTimeDlg.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTimeEdit>

namespace {

using DateTimeDialogTest = DisplayDialogTest;

TEST_F(DateTimeDialogTest, OpensOnTheDisplaysTimeAndSendsThePickedOneWithAutomaticTimeOff)
{
    setDisplayClock(QDateTime(QDate(2023, 12, 24), QTime(18, 30, 0)), true);
    ASSERT_TRUE(m_sim->clearRequests());
    CDateTimeDlg dialog(nullptr, m_device);
    EXPECT_EQ(received(), std::vector<std::string>{"GET /api/rtc.json "});
    auto* date = child<QDateEdit>(&dialog, "dateEdit");
    auto* time = child<QTimeEdit>(&dialog, "timeEdit");
    EXPECT_EQ(date->date(), QDate(2023, 12, 24));
    EXPECT_LE(QTime(18, 30, 0).secsTo(time->time()), 5) << time->time().toString().toStdString();

    date->setDate(QDate(2024, 3, 1));
    time->setTime(QTime(8, 5, 9));
    child<QPushButton>(&dialog, "okButton")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(received(),
        std::vector<std::string>{"PUT /api/rtc "
                                 R"({"isautotime":0,"isautotimezone":0,"time":"2024-03-01 08:05:09",)"
                                 R"("timezone":0})"
                                 "\n"});
    EXPECT_EQ(m_sim->display(kAddress).value(u"isautotime").toInt(-1), 0);
}

TEST_F(DateTimeDialogTest, CancelWritesNothingAndAnUnreadableClockShowsTheFallback)
{
    setFaults(R"({"status":500,"paths":["/api/rtc.json"]})");
    ASSERT_TRUE(m_sim->clearRequests());
    CDateTimeDlg dialog(nullptr, m_device);
    EXPECT_EQ(child<QDateEdit>(&dialog, "dateEdit")->date(), QDate(1899, 12, 30));
    EXPECT_EQ(child<QTimeEdit>(&dialog, "timeEdit")->time(), QTime(0, 0));
    child<QPushButton>(&dialog, "cancelButton")->click();
    EXPECT_EQ(received(), std::vector<std::string>{"GET /api/rtc.json "});
}

} // namespace
