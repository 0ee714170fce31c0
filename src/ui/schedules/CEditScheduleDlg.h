#pragma once

#include "ScheduleTarget.h"
#include "schedules/ScheduleItem.h"
#include "schedules/ScheduleOccurrences.h"
#include "shell/DialogRunner.h"
#include "shell/Progress.h"

#include <QDateTime>
#include <QDialog>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class BackgroundWorker;
class Clock;
class DisplayStatus;
class QTimer;
class UserPrompts;

namespace Ui {
class CEditScheduleDlg;
}

// "Program Schedule": the schedule of one display, or the common schedule of a group's members, as a list
// and as a week calendar; entries are added, edited, copied to more days and deleted here and written with
// "Set Schedule", which asks first when entries overlap. Reads and
// the single display's write go through the displays' queues; the group write runs behind the progress
// dialog. The display's clock is shown once a second. The week shown first, "Today" and the entry offered by
// "Add" follow the computer's clock given.
class CEditScheduleDlg final : public QDialog, public CProgressBarHandler {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CEditScheduleDlg)

public:
    CEditScheduleDlg(
        QWidget* parent, UserPrompts& prompts, const Clock& clock, ScheduleTarget target, DialogRunner runDialog = {});
    ~CEditScheduleDlg() override;

    const std::vector<ScheduleItem>& schedule() const { return m_schedule; }
    const QDateTime& weekStart() const { return m_weekStart; }
    // The first read of the schedule has ended, answered or not.
    bool loaded() const { return m_loaded; }
    // The overlaps of the schedule as it is now have been looked for.
    bool overlapsKnown() const { return m_overlapsKnown; }

    // The group write.
    void SetProgressWindow(WindowHandle window) override;
    void StartTask(void* argument) override;

private:
    std::vector<QWidget*> editControls() const;
    void load();
    // The schedule as read; `answered` is false when the display (or a member) did not give its own.
    void showLoaded(std::vector<ScheduleItem> items, bool inconsistent, bool answered, bool known);
    void fillList();
    void fillCalendar();
    void showWeek(const QDateTime& weekStart);
    void addEntry();
    void editEntry();
    void copyToDays();
    void deleteEntries();
    // The one entry selected, or nothing after saying why.
    std::optional<std::size_t> selectedEntry();
    // The schedule changed: list, calendar and overlaps follow; the entry changed, if one, is selected.
    void scheduleChanged(std::optional<std::size_t> changed = std::nullopt);
    void findOverlaps();
    void showOverlaps();
    void readClock();
    void setSchedule();
    void writeToDisplay();

    std::unique_ptr<Ui::CEditScheduleDlg> m_ui;
    UserPrompts& m_prompts;
    const Clock& m_clock;
    ScheduleTarget m_target;
    DialogRunner m_runDialog;
    std::vector<ScheduleItem> m_schedule;
    QDateTime m_weekStart;
    bool m_firstFill = true;
    bool m_inconsistent = false;
    bool m_loaded = false;
    bool m_answered = true; // the last read got the schedule of every display asked
    bool m_reading = false;
    std::vector<bool> m_memberUnread; // group mode: the members whose schedule the last read did not get
    // Overlaps are looked for off the GUI thread: a long schedule has many pairs.
    std::unique_ptr<BackgroundWorker> m_overlapWorker;
    bool m_overlapsKnown = false;
    bool m_setWhenOverlapsKnown = false;
    OverlapSummary m_overlaps;
    // The latest search; the worker's search stops once it is not.
    std::shared_ptr<std::atomic<int>> m_overlapRound = std::make_shared<std::atomic<int>>(0);
    QTimer* m_clockTimer = nullptr;
    DisplayStatus* m_status = nullptr;
    WindowHandle m_progressWindow;
};
