#pragma once

#include "shell/WindowMessage.h"

#include <QMainWindow>

#include <cstdint>

// The main window. It is the process's WM_DEVICE_NOTICE target while it is open.
class CWinLumaslabDlg final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CWinLumaslabDlg)

public:
    explicit CWinLumaslabDlg(QWidget* parent = nullptr);
    ~CWinLumaslabDlg() override;

    // Stops taking messages: later sends from other threads return at once.
    void stopMessages();

private:
    std::intptr_t handleMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);

    WindowHandle m_messageTarget;
};
