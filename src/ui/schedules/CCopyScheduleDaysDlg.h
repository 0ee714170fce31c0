#pragma once

#include "schedules/ScheduleItem.h"

#include <QDialog>

#include <memory>

class UserPrompts;

namespace Ui {
class CCopyScheduleDaysDlg;
}

// "Copy to Days": an entry that plays once becomes one that plays at the same times on the weekdays chosen,
// its own day among them, from its date through the date given.
class CCopyScheduleDaysDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CCopyScheduleDaysDlg)

public:
    CCopyScheduleDaysDlg(QWidget* parent, UserPrompts& prompts, const ScheduleItem& once);
    ~CCopyScheduleDaysDlg() override;

    // The repeating entry made, once the dialog ended with OK.
    const ScheduleItem& item() const { return m_item; }

    void accept() override;

private:
    std::unique_ptr<Ui::CCopyScheduleDaysDlg> m_ui;
    UserPrompts& m_prompts;
    ScheduleItem m_once;
    ScheduleItem m_item;
};
