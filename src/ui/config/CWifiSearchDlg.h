#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class CWifiSearchDlg;
}

// "WiFi": the list of networks a display can see. Displays offer no search, so the list stays empty.
class CWifiSearchDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CWifiSearchDlg)

public:
    explicit CWifiSearchDlg(QWidget* parent);
    ~CWifiSearchDlg() override;

private:
    std::unique_ptr<Ui::CWifiSearchDlg> m_ui;
};
