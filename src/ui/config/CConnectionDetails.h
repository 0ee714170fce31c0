#pragma once

#include <QDialog>

#include <memory>

class CTerminalInterfaceEx;

namespace Ui {
class CConnectionDetails;
}

// "Connection Details": the live addresses of the display's enabled network interface.
class CConnectionDetails final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CConnectionDetails)

public:
    CConnectionDetails(QWidget* parent, CTerminalInterfaceEx& device);
    ~CConnectionDetails() override;

private:
    std::unique_ptr<Ui::CConnectionDetails> m_ui;
};
