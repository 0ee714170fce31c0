#pragma once

#include "ScheduleTarget.h"
#include "schedules/ScheduleItem.h"

#include <QDialog>

#include <memory>
#include <optional>

class Clock;
class DisplayStatus;
class UserPrompts;

namespace Ui {
class CAddScheduleItemDlg;
}

// "Add Schedule": one new entry, once or repeating on chosen weekdays until a date; given an entry, "Edit
// Schedule" changes it instead. The programs offered are the ones the display (or every member of the group)
// holds on its own storage; they are read through the displays' queues and appear when they come. The entry
// offered starts 90 minutes from the clock's now. A repeating entry plays each of its days from the From time
// to the To time, so its To date follows the From date.
class CAddScheduleItemDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CAddScheduleItemDlg)

public:
    CAddScheduleItemDlg(QWidget* parent, UserPrompts& prompts, const Clock& clock, const ScheduleTarget& target,
        const ScheduleItem* editing = nullptr);
    ~CAddScheduleItemDlg() override;

    // The entry made, once the dialog ended with OK.
    const ScheduleItem& item() const { return m_item; }
    // The programs have been read.
    bool programsRead() const { return m_programsRead; }

    void accept() override;

private:
    void readPrograms(const ScheduleTarget& target);
    void showRepeat(bool shown);
    void fill(const ScheduleItem& item);
    ScheduleItem entry() const;

    std::unique_ptr<Ui::CAddScheduleItemDlg> m_ui;
    UserPrompts& m_prompts;
    ScheduleItem m_item;
    // Editing: the entry given, and what the fields said when filled with it.
    std::optional<ScheduleItem> m_editing;
    ScheduleItem m_filled;
    bool m_programsRead = false;
    DisplayStatus* m_status = nullptr;
};
