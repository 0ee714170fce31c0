#pragma once

#include "config/AdvancedSettings.h"
#include "config/ContentOffset.h"

#include <QDialog>
#include <QTimer>

#include <memory>
#include <string>

class Clock;
class DeviceItem;
class DeviceQueue;
class QLineEdit;
class SliderSettle;
class UserPrompts;

namespace Ui {
class CAdvancedSettings;
}

// "Advanced Settings" for one display: content offset, test patterns, colour temperature and clock.
// Every change goes to the display's queue at once; there is nothing to apply. However it is closed, the
// offset is kept in the record, and Enter closes nothing. A value the display tells is shown once it has
// told it; until then, and when it does not answer, its control shows none.
class CAdvancedSettings final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CAdvancedSettings)

public:
    // The record is the queue's. `programText` is the program the display goes back to when test mode ends
    // (may be empty). The clock is the computer's time, which the display follows when told to and the date
    // and time dialog starts from; it outlives the requests queued.
    CAdvancedSettings(
        QWidget* parent, UserPrompts& prompts, const Clock& clock, DeviceQueue& queue, const QString& programText);
    ~CAdvancedSettings() override;

    void accept() override;
    void reject() override;

protected:
    // A right double-click on the background shows "Aging Mode".
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    struct Reading;

    void readOpening();
    void showOpening(const Reading& opening);
    void showReading(const Reading& reading);
    // Asks again for what the display did not answer so far.
    void readUnread();
    void readClock();
    void showDisplayClock(const std::string& reply);

    void changeOffset(int x, int y); // shows it and sends it
    void stepOffset(bool horizontal, OffsetStep step);
    void showOffset();
    void offsetTyped(QLineEdit* edit);
    void settleTypedOffset();
    void offsetEditFinished(QLineEdit* edit);

    void testModeClicked(bool checked);
    void showTestPattern(TestPattern pattern);
    TestPattern checkedPattern() const;
    void colorTemperatureMoved(int position);
    void sendColorTemperature(int position);
    void syncClockClicked(bool checked);
    void modifyClock();

    std::unique_ptr<Ui::CAdvancedSettings> m_ui;
    const Clock& m_clock;
    DeviceQueue& m_queue;
    DeviceItem& m_record;
    QString m_programText;
    OffsetArea m_area;
    int m_x = 0; // the record's until the display tells its offset
    int m_y = 0;
    bool m_offsetTold = false;
    bool m_colorTemperatureAnswered = false;
    QLineEdit* m_typedEdit = nullptr; // whose typing is settling
    QTimer m_offsetSettle;
    QTimer m_clockTimer;
    bool m_clockTold = false;
    SliderSettle* m_colorTemperatureSettle = nullptr;
    // The owner of every read: gone once the dialog is closed, so that nothing more is read for it.
    std::unique_ptr<QObject> m_reads;
};
