#pragma once

#include <QDialog>

#include <memory>

class UserPrompts;

namespace Ui {
class CDeviceRenameDlg;
}

// "Name": edits a display's or a group's name. OK refuses a name that does not fit the rename request.
class CDeviceRenameDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CDeviceRenameDlg)

public:
    CDeviceRenameDlg(QWidget* parent, UserPrompts& prompts, const QString& name);
    ~CDeviceRenameDlg() override;

    // The name given, until the dialog ends with OK; the edited one after.
    QString name() const { return m_name; }

    void accept() override;

private:
    std::unique_ptr<Ui::CDeviceRenameDlg> m_ui;
    UserPrompts& m_prompts;
    QString m_name;
};
