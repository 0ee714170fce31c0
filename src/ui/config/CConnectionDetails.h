#pragma once

#include <QDialog>

#include <memory>

class DeviceQueue;
struct NetworkInterface;

namespace Ui {
class CConnectionDetails;
}

// "Connection Details": the live addresses of the display's enabled network interface, filled in when the
// display has told them.
class CConnectionDetails final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CConnectionDetails)

public:
    CConnectionDetails(QWidget* parent, DeviceQueue& queue);
    ~CConnectionDetails() override;

private:
    void showInterface(const NetworkInterface& shown);

    std::unique_ptr<Ui::CConnectionDetails> m_ui;
};
