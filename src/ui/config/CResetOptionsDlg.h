#pragma once

#include "config/DeviceSettings.h"

#include <QDialog>

#include <memory>

namespace Ui {
class CResetOptionsDlg;
}

// "Reset": what a factory reset keeps and whether it sends the custom wallpaper.
class CResetOptionsDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CResetOptionsDlg)

public:
    explicit CResetOptionsDlg(QWidget* parent);
    ~CResetOptionsDlg() override;

    // Valid once the dialog ended with OK.
    ResetChoices choices() const { return m_choices; }

    void accept() override;

private:
    std::unique_ptr<Ui::CResetOptionsDlg> m_ui;
    ResetChoices m_choices;
};
