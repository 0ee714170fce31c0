/*
 * Shows and edits one display's or a group's schedule: a list of entries, a week calendar of when
 * they play, and the display's clock. load reads the schedules through the queues, and showLoaded
 * enables the edit controls only when a schedule was read. Each change runs scheduleChanged, which
 * works out overlaps, refills the list and redraws the calendar. Overlaps among more than
 * kOverlapsAtOnce entries are searched on a background worker, and m_overlapRound tells stale
 * results apart. setSchedule checks the length and the overlaps, then writes to a single display
 * after a clock check, or to a group through the progress dialog, whose StartTask submits the
 * member writes to the task pool.
 */
#include "CEditScheduleDlg.h"

#include "CAddScheduleItemDlg.h"
#include "CCopyScheduleDaysDlg.h"
#include "CMultilineList.h"
#include "comm/CTerminalInterfaceEx.h"
#include "comm/DeviceQueue.h"
#include "config/DisplayClock.h"
#include "devices/VirtualDevice.h"
#include "groups/GroupScheduleWrite.h"
#include "groups/MemberRequests.h"
#include "schedules/ScheduleBody.h"
#include "schedules/ScheduleCalendar.h"
#include "schedules/ScheduleFile.h"
#include "shell/BackgroundWorker.h"
#include "shell/CProgressBarDlg.h"
#include "shell/Clock.h"
#include "shell/DisplayStatus.h"
#include "shell/ListColumns.h"
#include "shell/TaskPool.h"
#include "shell/TextUtil.h"
#include "shell/UserPrompts.h"

#include "ui_CEditScheduleDlg.h"

#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <optional>

namespace {

// The clock label is read again once a second while the dialog is open.
constexpr int kClockIntervalMs = 1000;
constexpr int kRowHeight = 40;
constexpr int kTimeColumnWidth = 60;
constexpr int kDayColumnWidth = 82;
// 4,950 pairs at most: a few milliseconds.
constexpr std::size_t kOverlapsAtOnce = 100;

// Entries beyond the palette's count are shown on white.
QColor RowColor(std::size_t index)
{
    return index < static_cast<std::size_t>(kScheduleColorCount) ? QColor(QRgb(ScheduleColor(index)))
                                                                 : QColor(Qt::white);
}

QString NoAnswerNotice(bool group)
{
    return group ? QStringLiteral("Not every display of the group answered, so their schedules are not known.")
                 : QStringLiteral("The display does not answer, so its schedule is not known.");
}

// What "Set Schedule" asks before writing, if anything.
QString ClockQuestion(DisplayClockCheck clock)
{
    switch (clock) {
    case DisplayClockCheck::Agrees:
        // A clock that agrees asks nothing: the empty string lets the write go ahead.
        break;
    case DisplayClockCheck::Differs:
        return ScheduleClockQuestion();
    case DisplayClockCheck::Unknown:
        return ScheduleClockUnreadQuestion();
    }
    return {};
}

} // namespace

CEditScheduleDlg::CEditScheduleDlg(
    QWidget* parent, UserPrompts& prompts, const Clock& clock, ScheduleTarget target, DialogRunner runDialog)
    : QDialog(parent),
      m_ui(std::make_unique<Ui::CEditScheduleDlg>()),
      m_prompts(prompts),
      m_clock(clock),
      m_target(std::move(target)),
      m_runDialog(std::move(runDialog))
{
    m_ui->setupUi(this);
    QTreeWidget* list = m_ui->scheduleList;
    // Widths for the start, end, program and repetition columns, before they are scaled for the
    // screen's DPI.
    const int widths[] = {135, 135, 150, 120};
    for (int column = 0; column < 4; ++column)
        list->setColumnWidth(column, widths[column]);
    ScaleListColumnsForDpi(*list, logicalDpiX());
    list->setUniformRowHeights(true);
    // Dates and repetitions are shown whole; the program gets the room that is left.
    list->header()->setStretchLastSection(false);
    for (const int column : {0, 1, 3})
        list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    list->header()->setSectionResizeMode(2, QHeaderView::Stretch);

    CMultilineList* calendar = m_ui->calendar;
    calendar->SetGridSize(kCalendarColumns, kCalendarRows);
    calendar->SetColumnTitle(0, QStringLiteral("Time"));
    // Each hour's two times on two lines, whatever the font: a fixed width would break them further.
    calendar->SetColumnWidth(
        0, std::max(kTimeColumnWidth, calendar->fontMetrics().horizontalAdvance(QStringLiteral("12:00 AM")) + 8));
    for (int hour = 0; hour < kCalendarRows; ++hour)
        calendar->SetRowLabel(hour, HourRowLabel(hour));
    // The days share the width; the times keep theirs.
    calendar->SetStretchFrom(1);
    calendar->verticalScrollBar()->setAccessibleName(QStringLiteral("Hours"));
    calendar->horizontalScrollBar()->setAccessibleName(QStringLiteral("Days"));

    m_ui->groupHeadingLabel->setText(GroupScheduleHeading());
    m_ui->groupHeadingLabel->hide();
    m_ui->listStack->setCurrentWidget(m_ui->listPage);
    // Nothing to add to, delete from or write before the schedule is known.
    for (QWidget* control : editControls())
        control->setEnabled(false);
    m_ui->clockLabel->setText(QStringLiteral("Unknown"));

    m_status = new DisplayStatus(m_ui->statusLabel, {m_ui->scheduleList, m_ui->setScheduleButton}, this);
    // A group has no single display to bind the status to.
    if (!m_target.group)
        m_status->bind(m_target.display);

    connect(m_ui->addButton, &QPushButton::clicked, this, &CEditScheduleDlg::addEntry);
    connect(m_ui->editButton, &QPushButton::clicked, this, &CEditScheduleDlg::editEntry);
    connect(m_ui->copyButton, &QPushButton::clicked, this, &CEditScheduleDlg::copyToDays);
    connect(m_ui->deleteButton, &QPushButton::clicked, this, &CEditScheduleDlg::deleteEntries);
    // A double-click does nothing while Edit is disabled, e.g. before the schedule is read;
    // otherwise the clicked row becomes the only selection, so selectedEntry finds exactly one.
    connect(m_ui->scheduleList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) {
        if (!m_ui->editButton->isEnabled())
            return;
        m_ui->scheduleList->clearSelection();
        row->setSelected(true);
        editEntry();
    });
    // Each way of moving goes through showWeek; fillCalendar sets the picker under a signal
    // blocker, so its own update does not come back here.
    connect(m_ui->todayButton, &QPushButton::clicked, this, [this] { showWeek(WeekStartOf(m_clock.now().date())); });
    connect(m_ui->previousWeekButton, &QToolButton::clicked, this, [this] { showWeek(m_weekStart.addDays(-7)); });
    connect(m_ui->nextWeekButton, &QToolButton::clicked, this, [this] { showWeek(m_weekStart.addDays(7)); });
    connect(m_ui->weekPicker, &QDateEdit::dateChanged, this, [this](QDate date) { showWeek(WeekStartOf(date)); });
    connect(m_ui->setScheduleButton, &QPushButton::clicked, this, &CEditScheduleDlg::setSchedule);
    connect(m_ui->closeButton, &QPushButton::clicked, this, &CEditScheduleDlg::reject);

    m_clockTimer = new QTimer(this);
    m_clockTimer->setInterval(kClockIntervalMs);
    connect(m_clockTimer, &QTimer::timeout, this, &CEditScheduleDlg::readClock);
    m_clockTimer->start();

    // The calendar is drawn before any schedule is known; load's reply draws it again.
    showWeek(WeekStartOf(m_clock.now().date()));
    load();
    // Read once straight away so the label does not wait for the first tick.
    readClock();
}

CEditScheduleDlg::~CEditScheduleDlg()
{
    // A search still under way is for nobody now.
    m_overlapRound->store(-1);
}

std::vector<QWidget*> CEditScheduleDlg::editControls() const
{
    // These five are enabled and disabled together: off until load, then set by whether the
    // schedule became known.
    return {m_ui->addButton, m_ui->editButton, m_ui->copyButton, m_ui->deleteButton, m_ui->setScheduleButton};
}

void CEditScheduleDlg::load()
{
    std::vector<DeviceQueue*> queues
        = m_target.group ? m_target.memberQueues : std::vector<DeviceQueue*>{m_target.display};
    // A member without a queue (not online) is one whose schedule is not known.
    queues.resize(m_target.group ? m_target.members.size() : 1, nullptr);
    m_reading = true;
    ReadFromEach(
        this, queues,
        [](CTerminalInterfaceEx& device) -> std::optional<std::vector<ScheduleItem>> {
            std::vector<ScheduleItem> items = device.GetSchedule();
            if (device.unansweredExchanges() != 0)
                return std::nullopt;
            return items;
        },
        [this](std::vector<std::optional<std::vector<ScheduleItem>>> schedules, bool answered) {
            m_reading = false;
            if (!m_target.group) {
                // For one display, known means it answered; an unanswered read shows as an empty
                // list behind the no-answer notice.
                showLoaded(schedules.front().value_or(std::vector<ScheduleItem>()), false, answered, answered);
                return;
            }
            // The group's list comes from the members that told theirs; a silent member's is not taken for
            // empty, which would make every member's list "inconsistent" and start the group from nothing.
            m_memberUnread.assign(schedules.size(), false);
            std::vector<std::vector<ScheduleItem>> read;
            for (std::size_t i = 0; i < schedules.size(); ++i) {
                if (schedules[i])
                    read.push_back(std::move(*schedules[i]));
                else
                    m_memberUnread[i] = true;
            }
            GroupSchedule combined = CombineMemberSchedules(read);
            // Known when at least one member told its schedule, even if others stayed silent.
            showLoaded(std::move(combined.items), combined.inconsistent, answered, !read.empty());
        });
}

void CEditScheduleDlg::showLoaded(std::vector<ScheduleItem> items, bool inconsistent, bool answered, bool known)
{
    m_schedule = std::move(items);
    m_inconsistent = inconsistent;
    m_answered = answered;
    m_loaded = true;
    // The next fillList may show a notice instead of the list.
    m_firstFill = true;
    // Nothing is built on a schedule that could not be read: it would replace the one the display has.
    for (QWidget* control : editControls())
        control->setEnabled(known);
    scheduleChanged();
}

void CEditScheduleDlg::fillList()
{
    QTreeWidget* list = m_ui->scheduleList;
    list->clear();
    // The notice can replace the list only on the first fill after a load; after any edit the list
    // is shown, even when empty.
    if (m_firstFill) {
        m_firstFill = false;
        // A schedule that could not be read is said so, never shown as empty.
        const QString notice = m_answered ? ScheduleNotice(m_target.group, m_inconsistent, m_schedule.empty())
                                          : NoAnswerNotice(m_target.group);
        if (!notice.isEmpty()) {
            m_ui->noticeLabel->setText(notice);
            m_ui->listStack->setCurrentWidget(m_ui->noticePage);
            return;
        }
    }
    m_ui->listStack->setCurrentWidget(m_ui->listPage);
    m_ui->groupHeadingLabel->setVisible(m_target.group);
    for (std::size_t k = 0; k < m_schedule.size(); ++k) {
        const ScheduleItem& item = m_schedule[k];
        auto* row = new QTreeWidgetItem(list);
        row->setText(0, ScheduleTimeText(item.start));
        row->setText(1, ScheduleTimeText(item.end));
        row->setText(2, ToWide(item.program));
        row->setText(3, RepeatText(item));
        for (int column = 0; column < 4; ++column)
            row->setBackground(column, RowColor(k));
        // The program column stretches, so its hint only sets the height.
        row->setSizeHint(2, QSize(1, kRowHeight));
    }
    // Marks rows from the overlaps found so far; for a long schedule the marks come later, from
    // the worker's reply.
    showOverlaps();
}

void CEditScheduleDlg::showWeek(const QDateTime& weekStart)
{
    // An invalid start keeps the week already shown.
    if (!weekStart.isValid())
        return;
    m_weekStart = weekStart;
    fillCalendar();
}

void CEditScheduleDlg::fillCalendar()
{
    CMultilineList* calendar = m_ui->calendar;
    for (int day = 0; day < 7; ++day) {
        calendar->SetColumnTitle(day + 1, DayColumnTitle(m_weekStart.date().addDays(day)));
        calendar->SetColumnWidth(day + 1, kDayColumnWidth);
    }
    m_ui->weekLabel->setText(WeekLabel(m_weekStart));
    {
        // Blocked so that the picker's dateChanged does not call showWeek again.
        const QSignalBlocker quiet(m_ui->weekPicker);
        m_ui->weekPicker->setDate(m_weekStart.date());
    }
    // All bands are cleared first, so an entry deleted or moved leaves nothing behind.
    calendar->ClearAllBands();
    const WeekCalendar week = BuildWeekCalendar(m_schedule, m_weekStart, m_clock.now());
    for (const auto& [cell, bands] : week.cells)
        calendar->SetCellBands(cell.first, cell.second, bands);
    // A whole row at the top, so that the hours read from their start.
    calendar->ShowRowAtTop(week.visibleRow);
}

void CEditScheduleDlg::addEntry()
{
    CAddScheduleItemDlg dialog(this, m_prompts, m_clock, m_target);
    if (RunDialog(m_runDialog, dialog) != QDialog::Accepted)
        return;
    m_schedule.push_back(dialog.item());
    // The new entry is always the last row.
    scheduleChanged(m_schedule.size() - 1);
}

std::optional<std::size_t> CEditScheduleDlg::selectedEntry()
{
    const QList<QTreeWidgetItem*> selected = m_ui->scheduleList->selectedItems();
    // row is -1 unless exactly one row is selected; the range check also covers a list out of step
    // with m_schedule.
    const int row = selected.size() == 1 ? m_ui->scheduleList->indexOfTopLevelItem(selected.front()) : -1;
    if (row < 0 || row >= static_cast<int>(m_schedule.size())) {
        m_prompts.message(this, QStringLiteral("Lumaslab"),
            selected.empty() ? QStringLiteral("No item is selected.") : QStringLiteral("Select one entry."),
            UserPrompts::Buttons::Ok, UserPrompts::Icon::Warning);
        return std::nullopt;
    }
    return static_cast<std::size_t>(row);
}

void CEditScheduleDlg::editEntry()
{
    const std::optional<std::size_t> index = selectedEntry();
    if (!index)
        return;
    CAddScheduleItemDlg dialog(this, m_prompts, m_clock, m_target, &m_schedule[*index]);
    // An entry returned unchanged redraws nothing.
    if (RunDialog(m_runDialog, dialog) != QDialog::Accepted || dialog.item() == m_schedule[*index])
        return;
    m_schedule[*index] = dialog.item();
    scheduleChanged(*index);
}

void CEditScheduleDlg::copyToDays()
{
    const std::optional<std::size_t> index = selectedEntry();
    if (!index)
        return;
    // Only a one-time entry can be copied to days.
    if (m_schedule[*index].repeat != 0) {
        m_prompts.message(this, QStringLiteral("Lumaslab"),
            QStringLiteral("This entry repeats already: choose Edit to change its days."), UserPrompts::Buttons::Ok,
            UserPrompts::Icon::Information);
        return;
    }
    CCopyScheduleDaysDlg dialog(this, m_prompts, m_schedule[*index]);
    if (RunDialog(m_runDialog, dialog) != QDialog::Accepted)
        return;
    // The entry is replaced in place by its repeating form, not added beside it.
    m_schedule[*index] = dialog.item();
    scheduleChanged(*index);
}

void CEditScheduleDlg::scheduleChanged(std::optional<std::size_t> changed)
{
    // Overlaps come first: fillList ends in showOverlaps, which reads what findOverlaps just set.
    findOverlaps();
    fillList();
    fillCalendar();
    // The entry just made or changed stays chosen, to be changed again.
    if (QTreeWidgetItem* row = changed ? m_ui->scheduleList->topLevelItem(static_cast<int>(*changed)) : nullptr) {
        m_ui->scheduleList->setCurrentItem(row);
        row->setSelected(true);
    }
}

void CEditScheduleDlg::findOverlaps()
{
    // Each call starts a new round; an older search still running sees the round differ and stops,
    // and its posted result is dropped.
    const int round = m_overlapRound->load() + 1;
    m_overlapRound->store(round);
    // A Set Schedule still waiting was pressed for the schedule as it was: it is pressed again for this one.
    if (m_setWhenOverlapsKnown) {
        m_setWhenOverlapsKnown = false;
        m_ui->setScheduleButton->setEnabled(true);
    }
    // A short schedule's pairs are few: looked for at once, so that the marks never come late.
    if (m_schedule.size() <= kOverlapsAtOnce) {
        m_overlaps = SummarizeScheduleOverlaps(m_schedule);
        m_overlapsKnown = true;
        return;
    }
    m_overlapsKnown = false;
    // Cleared so rows carry no marks until the worker's answer arrives.
    m_overlaps = {};
    if (!m_overlapWorker)
        m_overlapWorker = std::make_unique<BackgroundWorker>();
    // The QPointer turns null if the dialog is destroyed, so the posted reply then does nothing.
    QPointer<CEditScheduleDlg> self(this);
    // The worker gets its own copy of the entries and shares the round counter, so neither depends
    // on the dialog staying alive.
    m_overlapWorker->run([self, round, latest = m_overlapRound, items = m_schedule] {
        OverlapSummary found = SummarizeScheduleOverlaps(items, [&] { return latest->load() != round; });
        // A search cut short posts nothing.
        if (!found.complete)
            return;
        PostToGuiThread([self, round, found = std::move(found)]() mutable {
            if (!self || round != self->m_overlapRound->load())
                return;
            self->m_overlaps = std::move(found);
            self->m_overlapsKnown = true;
            self->showOverlaps();
            // A Set Schedule pressed during the search goes on now, with the button enabled again.
            if (self->m_setWhenOverlapsKnown) {
                self->m_setWhenOverlapsKnown = false;
                self->m_ui->setScheduleButton->setEnabled(true);
                self->setSchedule();
            }
        });
    });
}

// Rows whose entry plays at the same time as another's carry a mark and say which, and when.
void CEditScheduleDlg::showOverlaps()
{
    QTreeWidget* list = m_ui->scheduleList;
    const QIcon mark = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    // Bounded by both counts; while the notice page is shown the list is empty and nothing is
    // marked.
    for (int k = 0; k < list->topLevelItemCount() && k < static_cast<int>(m_schedule.size()); ++k) {
        QTreeWidgetItem* row = list->topLevelItem(k);
        const QString tip
            = m_overlapsKnown ? OverlapToolTip(m_schedule, m_overlaps, static_cast<std::size_t>(k)) : QString();
        row->setIcon(2, tip.isEmpty() ? QIcon() : mark);
        for (int column = 0; column < 4; ++column)
            row->setToolTip(column, tip);
    }
}

void CEditScheduleDlg::deleteEntries()
{
    std::vector<int> rows;
    for (QTreeWidgetItem* row : m_ui->scheduleList->selectedItems())
        rows.push_back(m_ui->scheduleList->indexOfTopLevelItem(row));
    if (rows.empty()) {
        m_prompts.message(this, QStringLiteral("Lumaslab"), QStringLiteral("No item is selected."),
            UserPrompts::Buttons::Ok, UserPrompts::Icon::Warning);
        return;
    }
    if (!m_prompts.askYesNo(this, QStringLiteral("Lumaslab"),
            QStringLiteral("Are you sure you want to delete %1 item(s)?").arg(rows.size())))
        return;
    // Erased from the highest index down, so earlier erasures do not shift rows still to go: e.g.
    // rows 1 and 3 erase 3 first, then 1.
    std::sort(rows.rbegin(), rows.rend());
    for (const int row : rows) {
        if (row >= 0 && row < static_cast<int>(m_schedule.size()))
            m_schedule.erase(m_schedule.begin() + row);
    }
    scheduleChanged();
}

void CEditScheduleDlg::readClock()
{
    // Without a display nothing is read and the label stays Unknown.
    if (!m_target.display)
        return;
    m_target.display->post(
        this, [](CTerminalInterfaceEx& device) { return device.GetRtc(); },
        [this](const std::string& reply, bool answered) {
            // An unanswered read shows Unknown.
            const QDateTime time = answered ? DisplayClockTime(ReadDisplayClock(reply).time) : QDateTime();
            m_ui->clockLabel->setText(time.isValid() ? DisplayClockLabel(time) : QStringLiteral("Unknown"));
            // The display answers again: the schedule it did not tell is read now.
            if (answered && !m_answered && !m_target.group && !m_reading)
                load();
        },
        DeviceQueue::Read("clock", DeviceQueue::Same::Skip));
}

void CEditScheduleDlg::setSchedule()
{
    // The length is checked before anything else, including the overlap wait.
    if (const QString problem = ScheduleLengthProblem(m_schedule.size()); !problem.isEmpty()) {
        m_prompts.message(
            this, QStringLiteral("Lumaslab"), problem, UserPrompts::Buttons::Ok, UserPrompts::Icon::Warning);
        return;
    }
    // Asked once, before the clock; a long schedule's overlaps may still be looked for.
    if (!m_overlapsKnown) {
        // The button stays off until the worker's result calls setSchedule again, or a further
        // change turns it back on through findOverlaps.
        m_setWhenOverlapsKnown = true;
        m_ui->setScheduleButton->setEnabled(false);
        return;
    }
    // Asked only when OverlapQuestion returns text; any answer but Yes leaves the schedule
    // unwritten.
    if (const QString question = OverlapQuestion(m_schedule, m_overlaps); !question.isEmpty()
        && m_prompts.message(
               this, QStringLiteral("Warning"), question, UserPrompts::Buttons::YesNo, UserPrompts::Icon::Warning)
            != UserPrompts::Answer::Yes)
        return;
    if (m_target.group) {
        // The progress dialog drives the group write through this object's StartTask.
        CProgressBarDlg progress(this, *this, nullptr);
        RunDialog(m_runDialog, progress);
        return;
    }
    if (m_target.display)
        writeToDisplay();
}

// The display plays by its own clock: one that is off is asked about before its schedule is replaced.
void CEditScheduleDlg::writeToDisplay()
{
    DeviceQueue* queue = m_target.display;
    // Off until the write's reply arrives, or the user declines the clock question, so a second
    // press cannot queue another write.
    m_ui->setScheduleButton->setEnabled(false);
    queue->post(
        this, [](CTerminalInterfaceEx& device) { return device.GetRtc(); },
        [this, queue](const std::string& reply, bool answered) {
            const QString question
                = ClockQuestion(answered ? CheckDisplayClock(reply, AutomationDate::fromDateTime(m_clock.now()))
                                         : DisplayClockCheck::Unknown);
            if (!question.isEmpty()
                && m_prompts.message(this, QStringLiteral("Warning"), question, UserPrompts::Buttons::YesNo,
                       UserPrompts::Icon::Warning)
                    != UserPrompts::Answer::Yes) {
                m_ui->setScheduleButton->setEnabled(true);
                return;
            }
            queue->post(
                this, [items = m_schedule](CTerminalInterfaceEx& device) { return device.SetSchedule(items); },
                [this](bool written, bool) {
                    m_ui->setScheduleButton->setEnabled(true);
                    m_prompts.message(this, QStringLiteral("Lumaslab"), ScheduleSetMessage(written),
                        UserPrompts::Buttons::Ok, written ? UserPrompts::Icon::Information : UserPrompts::Icon::Error);
                });
        },
        DeviceQueue::Read());
}

void CEditScheduleDlg::SetProgressWindow(WindowHandle window)
{
    // Kept for StartTask, which passes it on to the group write.
    m_progressWindow = std::move(window);
}

void CEditScheduleDlg::StartTask(void*)
{
    // A simulated member keeps its schedule in the window's record, which only this thread may change; the
    // worker's write to its copy then only counts it.
    for (std::size_t i = 0; i < m_target.members.size() && i < m_target.memberQueues.size(); ++i) {
        DeviceQueue* queue = m_target.memberQueues[i];
        if (queue && IsSimulatedAddress(queue->record().ip)) {
            CTerminalInterfaceEx device(&queue->record());
            device.SetSchedule(m_schedule);
        }
    }
    // The task takes copies of the members, entries, window and unread flags, so it runs on its
    // own data after this returns.
    SubmitTask([members = m_target.members, items = m_schedule, window = m_progressWindow, unread = m_memberUnread] {
        RunGroupScheduleWrite(members, items, window, {}, unread);
    });
}
