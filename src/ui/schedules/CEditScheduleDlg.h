#pragma once

#include "ScheduleTarget.h"
#include "schedules/ScheduleItem.h"
#include "shell/DialogRunner.h"
#include "shell/Progress.h"

#include <QDateTime>
#include <QDialog>

#include <memory>
#include <string>
#include <vector>

class Clock;
class DisplayStatus;
class QTimer;
class UserPrompts;

namespace Ui {
class CEditScheduleDlg;
}

// "Program Schedule": the schedule of one display, or the common schedule of a group's members, as a list
// and as a week calendar; entries are added and deleted here and written with "Set Schedule". Reads and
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

    // The group write.
    void SetProgressWindow(WindowHandle window) override;
    void StartTask(void* argument) override;

private:
    void load();
    // The schedule as read; `answered` is false when the display (or a member) did not give its own.
    void showLoaded(std::vector<ScheduleItem> items, bool inconsistent, bool answered, bool known);
    void fillList();
    void fillCalendar();
    void showWeek(const QDateTime& weekStart);
    void addEntry();
    void deleteEntries();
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
    QTimer* m_clockTimer = nullptr;
    DisplayStatus* m_status = nullptr;
    WindowHandle m_progressWindow;
};
