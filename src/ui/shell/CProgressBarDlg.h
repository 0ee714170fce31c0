#pragma once

#include "shell/Progress.h"

#include <QDialog>

#include <memory>

namespace Ui {
class CProgressBarDlg;
}

// A small modal dialog in front of work that runs on the task pool. The work drives it with WM_PROGRESS:
// 0..100 move the bar, 240 shows a final text with "Close", 255 closes it.
class CProgressBarDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CProgressBarDlg)

public:
    CProgressBarDlg(QWidget* parent, CProgressBarHandler& handler, void* argument);
    ~CProgressBarDlg() override;

    // While the work runs the dialog cannot be dismissed; the work always ends it.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::intptr_t handleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    void placeOverParent();

    std::unique_ptr<Ui::CProgressBarDlg> m_ui;
    CProgressBarHandler& m_handler;
    void* m_argument;
    WindowHandle m_window;
    bool m_started = false;
    bool m_finished = false;
};
