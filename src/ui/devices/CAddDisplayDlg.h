#pragma once

#include "devices/DisplayProbe.h"

#include <QDialog>
#include <QPointer>

#include <atomic>
#include <memory>

class QProgressDialog;
class UserPrompts;

namespace Ui {
class CAddDisplayDlg;
}

// "Add Display by Address...": remembers the address of a display beyond the local broadcast and asks it
// at once, or scans a subnet and remembers the displays found; lists the remembered addresses for removal.
// Probes and scans run off the GUI thread; a display found is reported to the main window as discovery
// reports one.
class CAddDisplayDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CAddDisplayDlg)

public:
    // `fetch` asks the displays; tests give their own.
    CAddDisplayDlg(QWidget* parent, UserPrompts& prompts, AddressFetcher fetch = FetchAddressPage);
    ~CAddDisplayDlg() override;

private:
    void add();
    void remove();
    void showAddresses();
    void probe(const std::string& address);
    void scan(const std::string& subnet, std::vector<std::uint32_t> hosts);
    void scanProgress(std::size_t done, std::size_t total);
    void scanFinished(const std::string& subnet, std::size_t found, bool cancelled, bool remembered);
    void setStatus(const QString& text);

    std::unique_ptr<Ui::CAddDisplayDlg> m_ui;
    UserPrompts& m_prompts;
    AddressFetcher m_fetch;
    QPointer<QProgressDialog> m_progress;
    std::shared_ptr<std::atomic<bool>> m_cancel; // the scan under way, if any
};
