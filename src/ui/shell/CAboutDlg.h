#pragma once

#include <QDialog>

#include <memory>

class DesktopActions;

namespace Ui {
class CAboutDlg;
}

// "About Lumaslab": the version and a link to the maker's site.
class CAboutDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CAboutDlg)

public:
    CAboutDlg(QWidget* parent, DesktopActions& desktop);
    ~CAboutDlg() override;

private:
    std::unique_ptr<Ui::CAboutDlg> m_ui;
};
