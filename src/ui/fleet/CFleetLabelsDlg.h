#pragma once

#include "devices/DisplayLabels.h"

#include <QDialog>

#include <memory>
#include <vector>

class UserPrompts;

namespace Ui {
class CFleetLabelsDlg;
}

// "Edit Tags": the location and tags of one display or of several at once. With several, the tags shown are
// those every one carries; tags only some carry are named and stay as they are, and a location that differs
// between them is changed only when one is typed. OK refuses a tag the store would not take.
class CFleetLabelsDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CFleetLabelsDlg)

public:
    // `names` of the displays, for the heading, in the order of `labels`.
    CFleetLabelsDlg(QWidget* parent, UserPrompts& prompts, const QStringList& names, std::vector<DisplayLabels> labels);
    ~CFleetLabelsDlg() override;

    // What to write to every display once the dialog ended with OK.
    const DisplayLabelsChange& change() const { return m_change; }

    void accept() override;

private:
    std::unique_ptr<Ui::CFleetLabelsDlg> m_ui;
    UserPrompts& m_prompts;
    std::vector<DisplayLabels> m_labels;
    bool m_oneLocation = true; // every display has the same location (or there is one display)
    bool m_locationTyped = false;
    DisplayLabelsChange m_change;
};
