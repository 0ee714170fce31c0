#pragma once

#include "config/NetworkSettings.h"

#include <QDialog>

#include <memory>

class DeviceQueue;
class DisplayStatus;
class UserPrompts;

namespace Ui {
class CNetworkDlg;
}

// "Network": switches one display between its Wi-Fi hotspot, a Wi-Fi network and the wired LAN with
// automatic or static addressing. It opens at once and fills in what the display reports when that comes.
// Each "Apply" writes and says how it went; the dialog stays open, and closing it writes nothing.
class CNetworkDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CNetworkDlg)

public:
    CNetworkDlg(QWidget* parent, UserPrompts& prompts, DeviceQueue& queue);
    ~CNetworkDlg() override;

private:
    void loadInterfaces(const std::vector<NetworkInterface>& interfaces);
    void enableFor(int mode);
    void fillChannels(HotspotBand band);
    NetworkChoice choice() const;
    void apply();
    void showOutcome(NetworkApplyOutcome outcome);
    void showDetails();

    std::unique_ptr<Ui::CNetworkDlg> m_ui;
    UserPrompts& m_prompts;
    DeviceQueue& m_queue;
    DisplayStatus* m_status = nullptr;
};
