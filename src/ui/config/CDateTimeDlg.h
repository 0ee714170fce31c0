#pragma once

#include <QDialog>

#include <memory>
#include <string>

class Clock;
class DeviceQueue;
class DisplayStatus;
class QDateTime;

namespace Ui {
class CDateTimeDlg;
}

// "Lumaslab Date / Time": sets a display's clock by hand, which stops it following the PC's clock.
// The pickers start at the computer's time (the clock given) and take the display's once it tells it,
// unless the user has picked already; OK sends what they show and closes at once.
class CDateTimeDlg final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CDateTimeDlg)

public:
    CDateTimeDlg(QWidget* parent, const Clock& clock, DeviceQueue& queue);
    ~CDateTimeDlg() override;

    void accept() override;

    static QString NoAnswerText();
    static QString UnreadableTimeText();

private:
    void showPicked(const QDateTime& time);
    void showDisplayClock(const std::string& reply, bool answered);

    std::unique_ptr<Ui::CDateTimeDlg> m_ui;
    DeviceQueue& m_queue;
    DisplayStatus* m_status = nullptr;
    bool m_picked = false;
};
