/*
 * Tests the schedule editor against a simulated display reached through the fixture's device
 * queue. Each test shapes the display with SetSchedule, setState, setFaults and setDisplayClock,
 * then calls open(), which builds the editor and waits until it has read the display. Dialogs that
 * the editor opens itself (add, edit, copy, progress) go through the onDialog hook, so a test can
 * script them and return their result. Prompts are answered in advance with answerNext and read
 * back afterwards through lastText and shown(). What reached the display is taken from the request
 * log: open() clears that log first, and scheduleWrites() keeps only the schedule writes.
 */
#include "DialogPicture.h"
#include "DisplayDialogFixture.h"
#include "TestClock.h"
#include "comm/DeviceQueue.h"
#include "devices/DeviceTables.h"
#include "schedules/CAddScheduleItemDlg.h"
#include "schedules/CCopyScheduleDaysDlg.h"
#include "schedules/CEditScheduleDlg.h"
#include "schedules/CMultilineList.h"
#include "schedules/ScheduleBody.h"
#include "schedules/ScheduleCalendar.h"
#include "schedules/ScheduleFile.h"
#include "schedules/ScheduleOccurrences.h"
#include "shell/CProgressBarDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>
#include <memory>

namespace {

// Prefix of a logged request line that writes the schedule; scheduleWrites() keeps only the lines
// that start with it, and the expected lines are built from it.
const std::string kWriteSchedule = "PUT /api/lanschedule ";

// An entry of the week shown at the start: Tuesday 10:30 to 12:15.
ScheduleItem TuesdayEntry(const std::string& program = "Spring Sale")
{
    // The week's first day plus two is Tuesday. Calendar columns run 1 to 7 from that first day,
    // which is why the tests read Tuesday as column 3.
    const QDate tuesday = WeekStartOf(OrdinaryMorning().date()).date().addDays(2);
    ScheduleItem item;
    item.start = AutomationDate::fromDateTime(QDateTime(tuesday, QTime(10, 30)));
    item.end = AutomationDate::fromDateTime(QDateTime(tuesday, QTime(12, 15)));
    item.program = program;
    // The same until value that the Screenshot test gives its entries that do not repeat.
    item.until = AutomationDate::fromParts(1899, 12, 30);
    return item;
}

class ScheduleEditorTest : public DisplayDialogTest {
protected:
    // Clears the simulator's request log before the editor exists, so writes() afterwards holds
    // only what this editor sent. A nested dialog goes to onDialog if a test set one; otherwise it
    // counts as rejected.
    void open()
    {
        ASSERT_TRUE(m_sim->clearRequests());
        ScheduleTarget target;
        target.display = m_queue.get();
        m_dialog = std::make_unique<CEditScheduleDlg>(nullptr, m_prompts, m_clock, target,
            [this](QDialog& dialog) { return onDialog ? onDialog(dialog) : int(QDialog::Rejected); });
        // Reading the display can take several requests; fifteen seconds covers the delayed-reply
        // test, where loading ends with the schedule still unknown.
        ASSERT_TRUE(WaitUntil([&] { return m_dialog->loaded(); }, 15000));
    }
    template <typename T> T* find(const char* name) const { return m_dialog->findChild<T*>(QString::fromLatin1(name)); }
    // The first four column texts of a list row: start, end, program and repeat, in the order the
    // first test checks them. A missing row gives an empty list, so value(n) then yields an empty
    // string.
    QStringList row(int index) const
    {
        QStringList texts;
        const QTreeWidgetItem* item = find<QTreeWidget>("scheduleList")->topLevelItem(index);
        for (int column = 0; item && column < 4; ++column)
            texts << item->text(column);
        return texts;
    }
    QString notice() const
    {
        const auto* stack = find<QStackedWidget>("listStack");
        // An empty result means the list page is shown, not that the notice label is empty.
        return stack->currentWidget() == find<QWidget>("noticePage") ? find<QLabel>("noticeLabel")->text() : QString();
    }
    // The schedule writes the display got once the queue is done.
    std::vector<std::string> scheduleWrites()
    {
        // Waits for the queue to drain first, so a write still in flight is counted; a drain that
        // times out is reported as a failure but the lines are still returned.
        EXPECT_TRUE(settle());
        std::vector<std::string> lines;
        for (const std::string& line : writes()) {
            if (line.starts_with(kWriteSchedule))
                lines.push_back(line);
        }
        return lines;
    }

    // The display simulator's clocks run, so this one does too.
    TestClock m_clock{OrdinaryMorning(), TestClock::Flow::Runs};
    // Called with each dialog the editor opens modally; its return value stands in for that
    // dialog's exec() result.
    std::function<int(QDialog&)> onDialog;
    std::unique_ptr<CEditScheduleDlg> m_dialog;
};

TEST_F(ScheduleEditorTest, ShowsTheDisplaysScheduleAsListAndCalendar)
{
    ASSERT_TRUE(m_device.SetSchedule({TuesdayEntry()}));
    open();
    EXPECT_TRUE(notice().isEmpty());
    const ScheduleItem entry = TuesdayEntry();
    EXPECT_EQ(row(0),
        QStringList({ScheduleTimeText(entry.start), ScheduleTimeText(entry.end), QStringLiteral("Spring Sale"),
            QStringLiteral("No Repeat")}));
    const auto* calendar = find<CMultilineList>("calendar");
    // Cell (3, 10) is Tuesday's 10 AM hour. The entry starts at 10:30, which is half of that hour
    // (0.5), and ends at 12:15, which is a quarter into the 12 o'clock row (0.25).
    ASSERT_EQ(calendar->cellBands(3, 10).size(), 1u) << "Tuesday 10 AM";
    EXPECT_FLOAT_EQ(calendar->cellBands(3, 10)[0].startFraction, 0.5F);
    // The first entry takes the first colour of the palette.
    EXPECT_EQ(calendar->cellBands(3, 10)[0].rgb, ScheduleColor(0));
    EXPECT_FLOAT_EQ(calendar->cellBands(3, 12)[0].endFraction, 0.25F);
    EXPECT_EQ(find<QLabel>("weekLabel")->text(), QStringLiteral("Feb 18-24, 2024"));

    // The next week has nothing; "Today" comes back.
    find<QToolButton>("nextWeekButton")->click();
    // One week after the opening week, still at midnight on its first day.
    EXPECT_EQ(m_dialog->weekStart(), QDateTime(QDate(2024, 2, 25), QTime(0, 0)));
    EXPECT_TRUE(calendar->cellBands(3, 10).empty());
    find<QPushButton>("todayButton")->click();
    EXPECT_EQ(calendar->cellBands(3, 10).size(), 1u);
}

// The calendar opens with a whole row at the top and the next entry's hour in view, and its days fill the
// width it has at any size.
TEST_F(ScheduleEditorTest, CalendarOpensOnWholeRowsAndItsDaysFillTheWidth)
{
    // The 10:30 entry expects row 10 to be fully in view. The 21:00 entry lies near the end of the
    // day, where the calendar can only scroll to its last rows, so no row is checked for it.
    struct Case {
        int hour, minute; // the entry's start, today, later than now
        int row; // in view; -1: the rows at the end
    };
    const Case cases[] = {{10, 30, 10}, {21, 0, -1}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.hour);
        ScheduleItem entry = TuesdayEntry();
        const QDate today = m_clock.now().date();
        entry.start = AutomationDate::fromDateTime(QDateTime(today, QTime(test.hour, test.minute)));
        entry.end = AutomationDate::fromDateTime(QDateTime(today, QTime(test.hour + 1, 0)));
        ASSERT_TRUE(m_device.SetSchedule({entry}));
        open();
        m_dialog->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_dialog.get()));
        // Lets the queued layout and scrolling events run before the offsets are read.
        QTest::qWait(0);
        auto* calendar = find<CMultilineList>("calendar");
        const int offset = calendar->verticalOffset();
        ASSERT_GT(offset, 0) << "the calendar should open scrolled";
        // Finds the first row whose top is at or below the scroll offset. If that top equals the
        // offset, the row above lies wholly out of view and no row is cut in half.
        int top = 0;
        while (top < calendar->rowCount() && calendar->rowTop(top) < offset)
            ++top;
        EXPECT_EQ(calendar->rowTop(top), offset) << "row " << top - 1 << " is cut at the top";
        if (test.row >= 0) {
            EXPECT_LE(offset, calendar->rowTop(test.row));
            // The bottom of the target row, which is the top of the next row, must also fit inside
            // the viewport.
            EXPECT_LE(calendar->rowTop(test.row + 1) - offset, calendar->viewport()->height());
        }
        QHeaderView* header = calendar->header();
        EXPECT_GE(header->geometry().top(), 0);
        EXPECT_GE(header->height(), header->sizeHint().height());

        // Checked at the opening size and again 300 by 100 larger, so the day columns must grow to
        // fill the width rather than leave a gap or force a scroll bar.
        for (const QSize size : {m_dialog->size(), m_dialog->size() + QSize(300, 100)}) {
            m_dialog->resize(size);
            QTest::qWait(0);
            int total = 0;
            for (int column = 0; column < calendar->columnCount(); ++column)
                total += calendar->columnWidth(column);
            EXPECT_EQ(total, calendar->viewport()->width()) << size.width();
            EXPECT_FALSE(calendar->horizontalScrollBar()->isVisible());
            EXPECT_EQ(header->length(), total);
        }
    }
}

TEST_F(ScheduleEditorTest, EmptyOrUnreadableScheduleIsSaidSo)
{
    open();
    EXPECT_EQ(notice(), QStringLiteral("There is no program scheduled on the current device."));
    m_dialog.reset();

    // With the schedule file answering 503, the editor shows a different notice from the one for
    // an empty schedule, so a display that failed to answer is not taken for one with nothing
    // scheduled.
    setFaults(R"({"status":503,"paths":["/api/lanschedule.json"]})");
    open();
    EXPECT_EQ(notice(), QStringLiteral("The display does not answer, so its schedule is not known."));
}

TEST_F(ScheduleEditorTest, AddChecksTheEntryAndDeleteAsksFirst)
{
    open();
    bool programsOffered = false;
    // Walks the add dialog through its checks in order: no program chosen, then an end a day
    // before the start, then the values it first offered, which it must accept.
    onDialog = [&](QDialog& shown) {
        auto* add = qobject_cast<CAddScheduleItemDlg*>(&shown);
        EXPECT_NE(add, nullptr);
        if (!add)
            return int(QDialog::Rejected);
        EXPECT_TRUE(WaitUntil([&] { return add->programsRead(); }));
        auto* programs = add->findChild<QComboBox*>(QStringLiteral("programCombo"));
        // Only the one program the display holds may be offered.
        programsOffered = programs->count() == 1 && programs->itemText(0) == u"Spring Sale";
        programs->setCurrentIndex(-1);
        add->accept();
        EXPECT_EQ(m_prompts.lastText(),
            QStringLiteral(
                "Please select a program. If the program is not in the list, upload it to the device first."));
        programs->setCurrentIndex(0);
        auto* to = add->findChild<QDateEdit*>(QStringLiteral("toDate"));
        auto* from = add->findChild<QDateEdit*>(QStringLiteral("fromDate"));
        const QDate offeredEnd = to->date();
        to->setDate(from->date().addDays(-1));
        add->accept();
        EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Invalid start and end time combination."));
        EXPECT_EQ(m_prompts.lastCaption(), QStringLiteral("Lumaslab"));
        to->setDate(offeredEnd);
        add->accept();
        // The dialog's own result is passed back, so the editor adds the entry only if the last
        // accept() went through.
        return add->result();
    };
    find<QPushButton>("addButton")->click();
    EXPECT_TRUE(programsOffered);
    ASSERT_EQ(m_dialog->schedule().size(), 1u);
    EXPECT_EQ(m_dialog->schedule()[0].program, "Spring Sale");
    EXPECT_EQ(m_dialog->schedule()[0].repeat, 0);
    EXPECT_TRUE(notice().isEmpty()) << "the list shows once there is an entry";
    EXPECT_EQ(find<QTreeWidget>("scheduleList")->topLevelItemCount(), 1);

    find<QTreeWidget>("scheduleList")->clearSelection();
    find<QPushButton>("deleteButton")->click();
    // Delete with nothing selected refuses without asking.
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("No item is selected."));
    find<QTreeWidget>("scheduleList")->topLevelItem(0)->setSelected(true);
    // The answer is queued before the click because the question is asked inside the click
    // handler.
    m_prompts.answerNext(UserPrompts::Answer::No);
    find<QPushButton>("deleteButton")->click();
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Are you sure you want to delete 1 item(s)?"));
    EXPECT_EQ(m_dialog->schedule().size(), 1u);
    m_prompts.answerNext(UserPrompts::Answer::Yes);
    find<QPushButton>("deleteButton")->click();
    EXPECT_TRUE(m_dialog->schedule().empty());
    // Add and Delete change only the editor's copy; nothing reaches the display before Set
    // Schedule.
    EXPECT_TRUE(scheduleWrites().empty()) << "nothing goes before Set Schedule";
}

// The entry offered starts 90 minutes from now on the hour or half hour and lasts two hours, whatever the
// time: in the evening it ends tomorrow, and where the clocks go forward it skips the missing hour.
TEST_F(ScheduleEditorTest, AddOffersAnEntryThatIsTakenAtEveryTimeOfDay)
{
    ScheduleTarget target;
    target.display = m_queue.get();
    // Each time of day is set on the clock before the dialog is built, because the dialog works
    // out its offered start from the clock when it is constructed.
    for (const TimeOfDay& when : TimesOfDay()) {
        SCOPED_TRACE(when.name + " " + when.at.toString(Qt::ISODate).toStdString());
        m_clock.set(when.at);
        CAddScheduleItemDlg add(nullptr, m_prompts, m_clock, target);
        ASSERT_TRUE(WaitUntil([&] { return add.programsRead(); }));
        const auto shown = [&](const char* date, const char* time) {
            return QDateTime(add.findChild<QDateEdit*>(QString::fromLatin1(date))->date(),
                add.findChild<QTimeEdit*>(QString::fromLatin1(time))->time());
        };
        const QDateTime start = shown("fromDate", "fromTime");
        ASSERT_TRUE(start.isValid());
        // The offered start must be strictly later than now, even at times near midnight or next
        // to a clock change.
        EXPECT_GT(when.at.secsTo(start), 0) << start.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(start.time().minute() % 30, 0);
        EXPECT_EQ(shown("toDate", "toTime"), start.addSecs(2 * 60 * 60));
        // Cleared so that, if accept() refuses, the failure message shows that refusal and not an
        // earlier one.
        m_prompts.clear();
        add.accept();
        EXPECT_EQ(add.result(), QDialog::Accepted) << m_prompts.lastText().toStdString();
        EXPECT_EQ(add.item().start.toDateTime(), start);
    }
}

TEST_F(ScheduleEditorTest, SetScheduleAsksWhenTheClocksDifferByMoreThanAMinute)
{
    ASSERT_TRUE(m_device.SetSchedule({TuesdayEntry()}));
    // The simulator's clocks run on the computer's; the differences below are exact against it.
    m_clock.set(QDateTime::currentDateTime());
    struct Case {
        int offsetSeconds;
        bool asked;
    };
    // The display's clock text has whole seconds, so a clock 61 s ahead reads 60 to 61 s ahead: 62 is
    // surely more than a minute, 60 never.
    for (const Case c : {Case{62, true}, Case{-61, true}, Case{60, false}}) {
        SCOPED_TRACE(c.offsetSeconds);
        setState(QStringLiteral(R"({"clockOffsetSeconds":%1,"isautotime":0})").arg(c.offsetSeconds).toUtf8());
        open();
        m_prompts.clear();
        // No is queued so that, in the cases that ask, the clock question stops the write.
        m_prompts.answerNext(UserPrompts::Answer::No);
        find<QPushButton>("setScheduleButton")->click();
        ASSERT_TRUE(WaitUntil([&] { return !m_prompts.shown().empty(); }, 15000));
        if (c.asked) {
            EXPECT_EQ(m_prompts.shown()[0].text, ScheduleClockQuestion());
            EXPECT_EQ(m_prompts.shown()[0].caption, QStringLiteral("Warning"));
            EXPECT_TRUE(scheduleWrites().empty()) << "No keeps the display's schedule";
        } else {
            EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Program Scheduled Successfully!"));
            EXPECT_EQ(scheduleWrites().size(), 1u);
        }
        // Whether the press stopped at the question or went on to write, the button is enabled
        // again for the next press.
        EXPECT_TRUE(find<QPushButton>("setScheduleButton")->isEnabled());
        // Destroyed so that the next open() builds a new editor that reads the new clock state.
        m_dialog.reset();
    }

    // A clock that cannot be read is said to be so, not to differ; no question is broken by tabs.
    setFaults(R"({"status":503,"paths":["/api/rtc.json"]})");
    open();
    m_prompts.clear();
    m_prompts.answerNext(UserPrompts::Answer::No);
    find<QPushButton>("setScheduleButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return !m_prompts.shown().empty(); }, 15000));
    EXPECT_EQ(m_prompts.shown()[0].text, ScheduleClockUnreadQuestion());
    EXPECT_TRUE(m_prompts.shown()[0].text.startsWith(QStringLiteral("The display's clock could not be read")));
    EXPECT_TRUE(scheduleWrites().empty());
    // Both clock questions are checked for tab characters, whatever their wording.
    for (const QString& question : {ScheduleClockQuestion(), ScheduleClockUnreadQuestion()})
        EXPECT_FALSE(question.contains(u'\t')) << question.toStdString();
    m_dialog.reset();
    setFaults("{}");

    // A display that refuses the write is reported.
    setDisplayClock(m_clock.now(), false);
    open();
    // The fault is set after open(), so the schedule can still be read and only the write is
    // answered with 503.
    setFaults(R"({"status":503,"paths":["/api/lanschedule"]})");
    m_prompts.clear();
    find<QPushButton>("setScheduleButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return !m_prompts.shown().empty(); }, 15000));
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Program Scheduling Failed!"));
}

// A display too slow to tell its schedule, then silent, then answering again: nothing can be added to or
// written over a schedule that is not known, and it is read once the display answers.
TEST_F(ScheduleEditorTest, UnknownScheduleIsReadOnceTheDisplayAnswersAndNeverWritten)
{
    ASSERT_TRUE(m_device.SetSchedule({TuesdayEntry()}));
    setDisplayClock(m_clock.now(), false);
    // Each reply to the schedule read is held back 3.5 seconds, which the editor treats as no
    // answer, as the notice below shows.
    setFaults(R"({"delayMs":3500,"paths":["/api/lanschedule.json"]})");
    open();
    EXPECT_EQ(notice(), QStringLiteral("The display does not answer, so its schedule is not known."));
    const auto editable = [&] {
        return find<QPushButton>("setScheduleButton")->isEnabled() || find<QPushButton>("addButton")->isEnabled()
            || find<QPushButton>("deleteButton")->isEnabled();
    };
    EXPECT_FALSE(editable());

    // For 1.5 seconds every path answers 503, and the editor must stay read-only the whole time.
    setFaults(R"({"status":503})");
    QTest::qWait(1500);
    EXPECT_FALSE(editable());

    setFaults("{}");
    // Nothing here asks the editor to read again, so it has to retry on its own once the faults
    // are cleared.
    ASSERT_TRUE(WaitUntil([&] { return editable(); }, 10000));
    EXPECT_TRUE(notice().isEmpty());
    EXPECT_EQ(row(0).value(2), QStringLiteral("Spring Sale"));
    m_prompts.clear();
    find<QPushButton>("setScheduleButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return !m_prompts.shown().empty(); }, 15000));
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Program Scheduled Successfully!"));
    const std::vector<std::string> written = scheduleWrites();
    ASSERT_EQ(written.size(), 1u);
    // The written line must carry the entry that was read, not an empty schedule.
    EXPECT_NE(written[0].find("Spring Sale"), std::string::npos) << written[0];
}

// A week read from the display (tests/fixtures/weekly-schedule.json) is shown with its repetition and goes
// back with "Set Schedule" exactly as the display held it, the entry only the display's layout describes
// included.
TEST_F(ScheduleEditorTest, RepeatingAndKeptEntriesGoBackAsTheyWereRead)
{
    const QByteArray week = Fixture("weekly-schedule.json");
    // The schedule array runs from the first '[' to the last ']' of the fixture and is placed
    // under contentsSchedule in the simulator's state.
    const qsizetype list = week.indexOf('[');
    const qsizetype listEnd = week.lastIndexOf(']');
    setState(R"({"schedule":{"contentsSchedule":)" + week.mid(list, listEnd - list + 1) + "}}");
    setDisplayClock(m_clock.now(), false);
    open();
    EXPECT_EQ(row(0).value(3), QStringLiteral("Mon,Fri Until 06/28/2024 10:00:00 AM"));
    EXPECT_EQ(row(1).value(3), QStringLiteral("No Repeat"));
    EXPECT_EQ(row(2).value(3), QStringLiteral("Sat-Sun Until 12/29/2024 11:59:59 PM"));
    // Moving the week picker redraws the calendar for that week; column 2 is its Monday and row 8
    // the 8 AM hour.
    find<QDateEdit>("weekPicker")->setDate(QDate(2024, 5, 6));
    EXPECT_EQ(find<CMultilineList>("calendar")->cellBands(2, 8).size(), 1u) << "the first Monday, 8 AM";

    // Opened in Edit and left as they were, they are still what the display gave.
    const std::vector<ScheduleItem> read = m_dialog->schedule();
    onDialog = [&](QDialog& shown) {
        auto* edit = qobject_cast<CAddScheduleItemDlg*>(&shown);
        EXPECT_TRUE(edit && WaitUntil([&] { return edit->programsRead(); }));
        if (edit)
            edit->accept();
        return edit ? edit->result() : int(QDialog::Rejected);
    };
    auto* rows = find<QTreeWidget>("scheduleList");
    for (int k = 0; k < rows->topLevelItemCount(); ++k) {
        rows->clearSelection();
        rows->topLevelItem(k)->setSelected(true);
        find<QPushButton>("editButton")->click();
    }
    EXPECT_EQ(m_dialog->schedule(), read);

    m_prompts.clear();
    find<QPushButton>("setScheduleButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return !m_prompts.shown().empty(); }, 15000));
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Program Scheduled Successfully!"));
    // The write must match the fixture line exactly, including the entry that only the display's
    // own format can describe.
    EXPECT_EQ(scheduleWrites(),
        std::vector<std::string>{kWriteSchedule + Fixture("weekly-schedule-written.txt").toStdString()});
}

// Add with "Repeat" checks what a repetition needs, and the display receives the weekly form; Edit (by
// double-click) opens the entry filled in and changes it in place.
TEST_F(ScheduleEditorTest, RepeatingEntriesAreAddedAndEditedAndTheDisplayGetsTheWeeklyForm)
{
    setDisplayClock(m_clock.now(), false);
    open();
    // The Tuesday of the week the editor opens on.
    const QDate tuesday(2024, 2, 20);
    std::vector<QString> refusals;
    onDialog = [&](QDialog& shown) {
        auto* add = qobject_cast<CAddScheduleItemDlg*>(&shown);
        EXPECT_TRUE(add && WaitUntil([&] { return add->programsRead(); }));
        if (!add)
            return int(QDialog::Rejected);
        EXPECT_EQ(add->windowTitle(), QStringLiteral("Add Schedule"));
        const auto box = [&](const char* name) { return add->findChild<QCheckBox*>(QString::fromLatin1(name)); };
        box("repeatCheck")->setChecked(true);
        // Once Repeat is checked the end date cannot be edited; an entry that repeats is bounded
        // by the until date and time instead.
        EXPECT_FALSE(add->findChild<QDateEdit*>(QStringLiteral("toDate"))->isEnabled());
        add->findChild<QComboBox*>(QStringLiteral("programCombo"))->setCurrentIndex(0);
        add->findChild<QDateEdit*>(QStringLiteral("fromDate"))->setDate(tuesday);
        add->findChild<QTimeEdit*>(QStringLiteral("fromTime"))->setTime(QTime(7, 0));
        add->findChild<QTimeEdit*>(QStringLiteral("toTime"))->setTime(QTime(10, 30));
        add->findChild<QDateEdit*>(QStringLiteral("untilDate"))->setDate(QDate(2024, 3, 29));
        add->findChild<QTimeEdit*>(QStringLiteral("untilTime"))->setTime(QTime(10, 30));
        const auto refused = [&] {
            m_prompts.clear();
            add->accept();
            refusals.push_back(m_prompts.lastText());
        };
        // With every day cleared, the first refusal asks for at least one day.
        for (const char* day :
            {"dayMonCheck", "dayTueCheck", "dayWedCheck", "dayThuCheck", "dayFriCheck", "daySatCheck", "daySunCheck"})
            box(day)->setChecked(false);
        refused();
        for (const char* day : {"dayMonCheck", "dayTueCheck", "dayWedCheck", "dayThuCheck", "dayFriCheck"})
            box(day)->setChecked(true);
        // An end at 1:00 before a 7:00 start gives the second refusal, because a repeating entry
        // must end on the same day it starts.
        add->findChild<QTimeEdit*>(QStringLiteral("toTime"))->setTime(QTime(1, 0));
        refused();
        add->findChild<QTimeEdit*>(QStringLiteral("toTime"))->setTime(QTime(10, 30));
        // An until date before the start date gives the third refusal.
        add->findChild<QDateEdit*>(QStringLiteral("untilDate"))->setDate(QDate(2024, 2, 19));
        refused();
        add->findChild<QDateEdit*>(QStringLiteral("untilDate"))->setDate(QDate(2024, 3, 29));
        m_prompts.clear();
        add->accept();
        EXPECT_TRUE(m_prompts.shown().empty()) << m_prompts.lastText().toStdString();
        return add->result();
    };
    find<QPushButton>("addButton")->click();
    EXPECT_EQ(refusals,
        (std::vector<QString>{QStringLiteral("Choose at least one day for the entry to repeat on."),
            QStringLiteral("A repeating entry plays within each of its days, so it must end later in the day than it "
                           "starts. For a window past midnight add two entries: one until 11:59:59 PM and one from "
                           "12:00:00 AM on the following days."),
            QStringLiteral("Invalid repeat until time.")}));
    ASSERT_EQ(m_dialog->schedule().size(), 1u);
    EXPECT_EQ(row(0).value(3), QStringLiteral("Mon-Fri Until 03/29/2024 10:30:00 AM"));
    const auto* calendar = find<CMultilineList>("calendar");
    // The entry starts on Tuesday and repeats on workdays, so columns 3 to 6 (Tuesday to Friday)
    // hold it. Monday (column 2) is before the start, and Sunday and Saturday (columns 1 and 7)
    // are not among its days.
    for (int day = 1; day <= 7; ++day)
        EXPECT_EQ(calendar->cellBands(day, 8).size(), day >= 3 && day <= 6 ? 1u : 0u)
            << "column " << day << ": from Tuesday, on workdays";

    // Edit, by double-click: Tuesday and Thursday only, 08:00 to 09:00.
    onDialog = [&](QDialog& shown) {
        auto* edit = qobject_cast<CAddScheduleItemDlg*>(&shown);
        EXPECT_TRUE(edit && WaitUntil([&] { return edit->programsRead(); }));
        if (!edit)
            return int(QDialog::Rejected);
        EXPECT_EQ(edit->windowTitle(), QStringLiteral("Edit Schedule"));
        EXPECT_TRUE(edit->findChild<QCheckBox*>(QStringLiteral("repeatCheck"))->isChecked());
        EXPECT_EQ(edit->findChild<QTimeEdit*>(QStringLiteral("fromTime"))->time(), QTime(7, 0));
        EXPECT_EQ(edit->findChild<QDateEdit*>(QStringLiteral("untilDate"))->date(), QDate(2024, 3, 29));
        EXPECT_TRUE(edit->findChild<QCheckBox*>(QStringLiteral("dayFriCheck"))->isChecked());
        EXPECT_FALSE(edit->findChild<QCheckBox*>(QStringLiteral("daySatCheck"))->isChecked());
        // Clearing Monday, Wednesday and Friday leaves Tuesday and Thursday.
        for (const char* day : {"dayMonCheck", "dayWedCheck", "dayFriCheck"})
            edit->findChild<QCheckBox*>(QString::fromLatin1(day))->setChecked(false);
        edit->findChild<QTimeEdit*>(QStringLiteral("fromTime"))->setTime(QTime(8, 0));
        edit->findChild<QTimeEdit*>(QStringLiteral("toTime"))->setTime(QTime(9, 0));
        edit->accept();
        return edit->result();
    };
    auto* list = find<QTreeWidget>("scheduleList");
    // The signal is emitted directly, so the editor's double-click handler runs without a real
    // mouse event.
    emit list->itemDoubleClicked(list->topLevelItem(0), 0);
    ASSERT_EQ(m_dialog->schedule().size(), 1u);
    EXPECT_EQ(row(0).value(3), QStringLiteral("Tue,Thu Until 03/29/2024 10:30:00 AM"));
    EXPECT_EQ(calendar->cellBands(3, 8).size(), 1u);
    EXPECT_TRUE(calendar->cellBands(4, 8).empty()) << "Wednesday no longer";
    EXPECT_EQ(calendar->cellBands(5, 8).size(), 1u);

    m_prompts.clear();
    find<QPushButton>("setScheduleButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return !m_prompts.shown().empty(); }, 15000));
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Program Scheduled Successfully!"));
    // limit_weekday starts with Monday: Tuesday and Thursday are its second and fourth places, the
    // only ones set. The entry's times go in limit_time; limit_date holds the first Tuesday with
    // the start time and the until date with its time.
    EXPECT_EQ(scheduleWrites(),
        std::vector<std::string>{kWriteSchedule
            + R"({"commandSchedule":[],"contentsSchedule": [{"if_limit_date": true, "if_limit_time": true, )"
              R"("if_limit_weekday": true,"type_priority": 100,"priority":0,"operation": {"id":0,"name": )"
              R"("Spring Sale","source": "lan","vsn": "Spring Sale.vsn"},"limit_weekday": )"
              R"([false,true,false,true,false,false,false],"limit_time": {"start_time": "08:00:00", "end_time": )"
              R"("09:00:00"},"limit_date": {"start": "2024-02-20", "start_time": "08:00:00", "end": "2024-03-29", )"
              R"("end_time": "10:30:00"}}]})"});
}

// Entries that play at the same time are marked with their first clash, and "Set Schedule" asks once before
// writing them; "Copy to Days" makes a one-off entry repeat on the days chosen.
TEST_F(ScheduleEditorTest, OverlapsAreMarkedAndAskedAboutOnceAndCopiesRepeat)
{
    // Lunch and Apart both run 10:30 to 12:15, and Offer runs 12:00 to 13:00. Lunch therefore
    // clashes with Offer from 12:00 to 12:15 and also with Apart, which the tooltip counts as one
    // more entry.
    ScheduleItem lunch = TuesdayEntry("Lunch");
    ScheduleItem offer = TuesdayEntry("Offer");
    offer.start = AutomationDate::fromDateTime(QDateTime(QDate(2024, 2, 20), QTime(12, 0)));
    offer.end = AutomationDate::fromDateTime(QDateTime(QDate(2024, 2, 20), QTime(13, 0)));
    ASSERT_TRUE(m_device.SetSchedule({lunch, offer, TuesdayEntry("Apart")}));
    setDisplayClock(m_clock.now(), false);
    open();
    auto* list = find<QTreeWidget>("scheduleList");
    EXPECT_EQ(list->topLevelItem(0)->toolTip(2),
        QStringLiteral("overlaps 'Offer' on Tuesday 12:00\u201312:15, and 1 more entry.\n") + OverlapRuleText());
    EXPECT_FALSE(list->topLevelItem(0)->icon(2).isNull());
    EXPECT_TRUE(list->topLevelItem(1)->toolTip(0).startsWith(QStringLiteral("overlaps 'Lunch' on Tuesday 12:00")));
    // The 12 o'clock cell on Tuesday (column 3) has its band marked as overlapping.
    EXPECT_TRUE(find<CMultilineList>("calendar")->cellBands(3, 12)[0].overlapping);

    // Deleting the third leaves one pair; No writes nothing, Yes writes after the one question.
    list->clearSelection();
    // Row 2 is Apart, so once it goes Lunch and Offer are the one clashing pair left.
    list->topLevelItem(2)->setSelected(true);
    m_prompts.answerNext(UserPrompts::Answer::Yes);
    find<QPushButton>("deleteButton")->click();
    EXPECT_TRUE(list->topLevelItem(1)->toolTip(0).startsWith(QStringLiteral("overlaps 'Lunch' on Tuesday 12:00")));
    EXPECT_FALSE(list->topLevelItem(1)->toolTip(0).contains(QStringLiteral("more entr")));
    m_prompts.clear();
    m_prompts.answerNext(UserPrompts::Answer::No);
    find<QPushButton>("setScheduleButton")->click();
    // Checked right after the click with no wait: the overlap question is asked within the click,
    // and No stops the press there.
    ASSERT_EQ(m_prompts.shown().size(), 1u);
    EXPECT_EQ(m_prompts.lastCaption(), QStringLiteral("Warning"));
    EXPECT_EQ(m_prompts.lastText(),
        QStringLiteral("Some entries play at the same time: 'Lunch' overlaps 'Offer' on Tuesday 12:00\u201312:15. ")
            + OverlapRuleText() + QStringLiteral("\n\nSet the schedule anyway?"));
    EXPECT_TRUE(scheduleWrites().empty());
    m_prompts.clear();
    m_prompts.answerNext(UserPrompts::Answer::Yes);
    find<QPushButton>("setScheduleButton")->click();
    // After Yes, the second prompt is the result of the write, which arrives asynchronously.
    ASSERT_TRUE(WaitUntil([&] { return m_prompts.shown().size() == 2; }, 15000));
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Program Scheduled Successfully!"));
    EXPECT_EQ(scheduleWrites().size(), 1u);

    // The offer, copied to Thursday and Saturday until March 2nd.
    onDialog = [&](QDialog& shown) {
        auto* copy = qobject_cast<CCopyScheduleDaysDlg*>(&shown);
        EXPECT_NE(copy, nullptr);
        if (!copy)
            return int(QDialog::Rejected);
        // The entry's own day cannot be chosen as a copy target.
        EXPECT_FALSE(copy->findChild<QCheckBox*>(QStringLiteral("dayTueCheck"))->isEnabled()) << "its own day";
        m_prompts.clear();
        copy->accept();
        EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Choose at least one more day to copy the entry to."));
        copy->findChild<QCheckBox*>(QStringLiteral("dayThuCheck"))->setChecked(true);
        copy->findChild<QCheckBox*>(QStringLiteral("daySatCheck"))->setChecked(true);
        copy->findChild<QDateEdit*>(QStringLiteral("untilDate"))->setDate(QDate(2024, 3, 2));
        copy->accept();
        return copy->result();
    };
    list->clearSelection();
    list->topLevelItem(1)->setSelected(true);
    find<QPushButton>("copyButton")->click();
    // Copying turns the one-off entry into a repeating one on its own day plus the chosen days.
    // The until date is the one chosen, and the until time comes from the entry's 13:00 end.
    EXPECT_EQ(row(1).value(3), QStringLiteral("Tue,Thu,Sat Until 03/02/2024 01:00:00 PM"));
    const auto* calendar = find<CMultilineList>("calendar");
    // Columns 5 and 7 are Thursday and Saturday of the opening week.
    for (const int column : {5, 7})
        EXPECT_EQ(calendar->cellBands(column, 12).size(), 1u) << column;
    find<QToolButton>("nextWeekButton")->click();
    EXPECT_EQ(calendar->cellBands(7, 12).size(), 1u) << "Saturday March 2nd";
    find<QToolButton>("nextWeekButton")->click();
    // Two weeks on, the Tuesday is past the until date, so nothing is shown.
    EXPECT_TRUE(calendar->cellBands(3, 12).empty()) << "nothing after until";

    // A repeating entry is edited, not copied.
    m_prompts.clear();
    // Row 1 is still selected, and it now repeats, so Copy refuses and points to Edit.
    find<QPushButton>("copyButton")->click();
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("This entry repeats already: choose Edit to change its days."));
}

// A schedule longer than a reply may be is never written: it could not be read back.
TEST_F(ScheduleEditorTest, AScheduleLongerThanCanBeReadIsNotWritten)
{
    // 2000 identical entries all overlap each other: 2000 times 1999 over 2 is 1,999,000 pairs.
    std::vector<ScheduleItem> full(2000, TuesdayEntry());
    ASSERT_TRUE(m_device.SetSchedule(full));
    setDisplayClock(m_clock.now(), false);
    open();
    ASSERT_EQ(m_dialog->schedule().size(), 2000u);
    // Two million pairs are looked at off the GUI thread; every row is marked once they are.
    ASSERT_TRUE(WaitUntil([&] { return m_dialog->overlapsKnown(); }, 60000));
    // The last row clashes with the other 1999 entries; one is named, which leaves 1998 more.
    EXPECT_TRUE(
        find<QTreeWidget>("scheduleList")
            ->topLevelItem(1999)
            ->toolTip(0)
            .startsWith(QStringLiteral("overlaps 'Spring Sale' on Tuesday 10:30–12:15, and 1998 more entries.")));
    onDialog = [&](QDialog& shown) {
        auto* add = qobject_cast<CAddScheduleItemDlg*>(&shown);
        EXPECT_TRUE(add && WaitUntil([&] { return add->programsRead(); }));
        if (!add)
            return int(QDialog::Rejected);
        add->findChild<QComboBox*>(QStringLiteral("programCombo"))->setCurrentIndex(0);
        // A date far outside the opening week, so the added entry clashes with none of the 2000.
        add->findChild<QDateEdit*>(QStringLiteral("fromDate"))->setDate(QDate(2030, 1, 2));
        add->findChild<QTimeEdit*>(QStringLiteral("fromTime"))->setTime(QTime(9, 0));
        add->findChild<QDateEdit*>(QStringLiteral("toDate"))->setDate(QDate(2030, 1, 2));
        add->findChild<QTimeEdit*>(QStringLiteral("toTime"))->setTime(QTime(10, 0));
        add->accept();
        return add->result();
    };
    find<QPushButton>("addButton")->click();
    ASSERT_EQ(m_dialog->schedule().size(), 2001u);
    m_prompts.clear();
    find<QPushButton>("setScheduleButton")->click();
    // Exactly one prompt: with 2001 entries the length problem is reported and the press stops
    // there, without the overlap question being asked.
    ASSERT_EQ(m_prompts.shown().size(), 1u);
    EXPECT_EQ(m_prompts.lastText(), ScheduleLengthProblem(2001));
    EXPECT_TRUE(m_prompts.lastText().contains(QStringLiteral("at most 2000 entries")));
    EXPECT_TRUE(scheduleWrites().empty());
}

// "Set Schedule" on a long schedule whose overlaps are still being looked for waits for them, then asks.
TEST_F(ScheduleEditorTest, SetScheduleWaitsForTheOverlapsOfALongSchedule)
{
    // 1500 identical entries make 1500 times 1499 over 2, which is 1,124,250 pairs; naming the
    // first leaves 1,124,249 more.
    ASSERT_TRUE(m_device.SetSchedule(std::vector<ScheduleItem>(1500, TuesdayEntry())));
    setDisplayClock(m_clock.now(), false);
    open();
    m_prompts.clear();
    // No is queued for the overlap question, so nothing is written.
    m_prompts.answerNext(UserPrompts::Answer::No);
    find<QPushButton>("setScheduleButton")->click();
    ASSERT_TRUE(WaitUntil([&] { return !m_prompts.shown().empty(); }, 60000));
    EXPECT_TRUE(m_prompts.lastText().startsWith(QStringLiteral(
        "Some entries play at the same time: 'Spring Sale' overlaps 'Spring Sale' on Tuesday 10:30\u201312:15, and "
        "1124249 more pairs.")))
        << m_prompts.lastText().toStdString();
    EXPECT_EQ(m_prompts.shown().size(), 1u);
    // After the answer the button is enabled again, even though the overlap search ran on a
    // worker.
    EXPECT_TRUE(find<QPushButton>("setScheduleButton")->isEnabled());
    EXPECT_TRUE(scheduleWrites().empty());

    // Changed while Set Schedule waits: that press was for a schedule no longer there, and the button is
    // free again for the one that is.
    auto* list = find<QTreeWidget>("scheduleList");
    m_prompts.clear();
    list->clearSelection();
    list->topLevelItem(0)->setSelected(true);
    m_prompts.answerNext(UserPrompts::Answer::Yes);
    find<QPushButton>("deleteButton")->click();
    // This press comes after a delete, so the overlaps must be looked for again and the button
    // stays disabled until they are known.
    find<QPushButton>("setScheduleButton")->click();
    EXPECT_FALSE(find<QPushButton>("setScheduleButton")->isEnabled()) << "waiting for the overlaps";
    // Deleting every entry while that press waits must drop it and enable the button again.
    list->selectAll();
    m_prompts.answerNext(UserPrompts::Answer::Yes);
    find<QPushButton>("deleteButton")->click();
    EXPECT_TRUE(m_dialog->schedule().empty());
    EXPECT_TRUE(find<QPushButton>("setScheduleButton")->isEnabled());
    QTest::qWait(2000);
    // After two seconds no overlap question has come for the dropped press.
    EXPECT_EQ(m_prompts.shown().size(), 2u) << "only the two delete questions";
}

// Simulated displays keep their schedule in the window's records: a group write reaches those records.
TEST(ScheduleEditorGroupTest, SimulatedMembersKeepTheWrittenSchedule)
{
    // A group target: two device records that each hold the Tuesday entry, one queue per member,
    // and the first member's queue acting as the display the editor reads.
    ScriptedPrompts prompts;
    DeviceTable devices;
    DeviceQueues queues;
    ScheduleTarget target;
    target.group = true;
    for (const char* sn : {"LXV1", "LXV2"}) {
        DeviceItem& record = devices[QString::fromLatin1(sn)];
        record.sn = sn;
        record.name = sn;
        // Each member gets its own address, so the two queues reach different simulated displays.
        record.ip = std::string("127.0.0.") + (sn[3] == '1' ? "10" : "11");
        record.schedules = {TuesdayEntry()};
        target.members.push_back(record);
        target.memberQueues.push_back(&queues.of(record));
    }
    target.display = target.memberQueues.front();
    QString finalText;
    const TestClock clock(OrdinaryMorning());
    // For a group write the editor opens the progress dialog through this hook. The hook waits for
    // the Close button, which appears once the work ends with a message, keeps the status text and
    // clicks Close.
    CEditScheduleDlg editor(nullptr, prompts, clock, target, [&](QDialog& shown) {
        shown.show();
        auto* close = shown.findChild<QPushButton*>(QStringLiteral("closeButton"));
        EXPECT_TRUE(WaitUntil([&] { return close->isVisible(); }, 15000));
        finalText = shown.findChild<QLabel*>(QStringLiteral("statusLabel"))->text();
        close->click();
        return shown.result();
    });
    ASSERT_TRUE(WaitUntil([&] { return editor.loaded(); }));
    // The members hold the same entry, and the editor shows it as a single row.
    ASSERT_EQ(editor.schedule().size(), 1u) << "both hold the same entry";
    editor.findChild<QTreeWidget*>(QStringLiteral("scheduleList"))->topLevelItem(0)->setSelected(true);
    prompts.answerNext(UserPrompts::Answer::Yes);
    editor.findChild<QPushButton*>(QStringLiteral("deleteButton"))->click();
    editor.findChild<QPushButton*>(QStringLiteral("setScheduleButton"))->click();
    EXPECT_EQ(finalText, QStringLiteral("Program Scheduled on 2 devices Successfully"));
    // The write reaches the window's own device records, so both members' schedules are now empty.
    for (const auto& [key, record] : devices)
        EXPECT_TRUE(record.schedules.empty()) << record.sn;
}

TEST_F(ScheduleEditorTest, Screenshot)
{
    if (DialogPictureFolder().isEmpty())
        GTEST_SKIP() << "set LUMASLAB_SCREENSHOT_DIR to take the pictures";
    // A shop's week: breakfast and lunch on workdays, weekend offers, and a one-off sale over Tuesday's lunch.
    const QDate monday = WeekStartOf(m_clock.now().date()).date().addDays(1);
    const auto at = [&](int day, int hour, int minute = 0) {
        return AutomationDate::fromDateTime(QDateTime(monday.addDays(day), QTime(hour, minute)));
    };
    const auto entry
        = [&](int day, int fromHour, int fromMinute, int toHour, int toMinute, const char* program, int weekdays = 0) {
              ScheduleItem item;
              item.start = at(day, fromHour, fromMinute);
              item.end = at(day, toHour, toMinute);
              item.program = program;
              item.repeat = weekdays != 0 ? 1 : 0;
              item.weekdays = static_cast<std::uint8_t>(weekdays);
              // A repeating entry runs until 60 days after its first day at its own end time; the
              // others take the value TuesdayEntry uses for no repeat.
              item.until = weekdays != 0 ? at(day + 60, toHour, toMinute) : AutomationDate::fromParts(1899, 12, 30);
              return item;
          };
    // A day mask built by or-ing the day flags and stored in ScheduleItem::weekdays.
    constexpr int kWorkdays = Monday | Tuesday | Wednesday | Thursday | Friday;
    const std::vector<ScheduleItem> week
        = {entry(0, 7, 0, 10, 30, "Breakfast", kWorkdays), entry(0, 11, 0, 14, 30, "Lunch Menu", kWorkdays),
            entry(5, 9, 0, 18, 0, "Weekend Offers", Saturday | Sunday), entry(1, 12, 0, 13, 0, "Spring Sale")};
    ASSERT_TRUE(m_device.SetSchedule(week));
    setDisplayClock(m_clock.now(), false);
    open();
    m_dialog->resize(820, 760);
    // Scrolls the calendar so the 7 AM row is in view.
    find<CMultilineList>("calendar")->EnsureRowVisible(7);
    SaveDialogPicture(*m_dialog, "schedule-editor");

    ScheduleTarget target;
    target.display = m_queue.get();
    // Passing the first week entry opens the entry dialog filled in with it.
    CAddScheduleItemDlg addDialog(nullptr, m_prompts, m_clock, target, &week[0]);
    ASSERT_TRUE(WaitUntil([&] { return addDialog.programsRead(); }));
    SaveDialogPicture(addDialog, "schedule-entry");
}

} // namespace
