#pragma once

#include <QDialog>

#include <memory>

class CTerminalInterfaceEx;

namespace Ui {
class CDateTimeDlg;
}

// "Lumaslab Date / Time": sets a display's clock by hand, which stops it following the PC's clock.
class CDateTimeDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CDateTimeDlg)

public:
    CDateTimeDlg(QWidget* parent, CTerminalInterfaceEx& device);
    ~CDateTimeDlg() override;

    void accept() override;

private:
    std::unique_ptr<Ui::CDateTimeDlg> m_ui;
    CTerminalInterfaceEx& m_device;
};
