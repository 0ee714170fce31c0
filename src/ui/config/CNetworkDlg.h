#pragma once

#include "config/NetworkSettings.h"

#include <QDialog>

#include <memory>

class CTerminalInterfaceEx;
class UserPrompts;

namespace Ui {
class CNetworkDlg;
}

// "Network": switches one display between its Wi-Fi hotspot, a Wi-Fi network and the wired LAN with
// automatic or static addressing. Each "Apply" writes at once and says how it went; the dialog stays
// open, and closing it writes nothing.
class CNetworkDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CNetworkDlg)

public:
    CNetworkDlg(QWidget* parent, UserPrompts& prompts, CTerminalInterfaceEx& device);
    ~CNetworkDlg() override;

private:
    void loadInterfaces();
    void enableFor(int mode);
    void fillChannels(HotspotBand band);
    NetworkChoice choice() const;
    void apply();
    void showDetails();

    std::unique_ptr<Ui::CNetworkDlg> m_ui;
    UserPrompts& m_prompts;
    CTerminalInterfaceEx& m_device;
};
