#pragma once

#include "config/AdvancedSettings.h"
#include "config/ContentOffset.h"

#include <QDialog>
#include <QTimer>

#include <memory>

class CTerminalInterfaceEx;
class DeviceItem;
class QLineEdit;
class SliderSettle;
class UserPrompts;

namespace Ui {
class CAdvancedSettings;
}

// "Advanced Settings" for one display: content offset, test patterns, colour temperature and clock.
// Every change goes to the display at once; there is nothing to apply. However it is closed, the
// offset is kept in the record, and Enter closes nothing.
class CAdvancedSettings final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CAdvancedSettings)

public:
    // `programText` is the program the display goes back to when test mode ends (may be empty).
    CAdvancedSettings(QWidget* parent, UserPrompts& prompts, CTerminalInterfaceEx& device, DeviceItem& record,
        const QString& programText);
    ~CAdvancedSettings() override;

    void accept() override;
    void reject() override;

protected:
    // A right double-click on the background shows "Aging Mode".
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void loadOffset();
    void loadColorTemperature();
    void loadClock();

    void changeOffset(int x, int y); // shows it and sends it
    void showOffset();
    void offsetTyped(QLineEdit* edit, bool horizontal);
    void offsetEditFinished(QLineEdit* edit);

    void testModeClicked(bool checked);
    TestPattern checkedPattern() const;
    void colorTemperatureMoved(int position);
    void sendColorTemperature(int position);
    void syncClockClicked(bool checked);
    void showDisplayClock(const std::string& reply);
    void modifyClock();

    std::unique_ptr<Ui::CAdvancedSettings> m_ui;
    CTerminalInterfaceEx& m_device;
    DeviceItem& m_record;
    QString m_programText;
    OffsetArea m_area;
    int m_x = 0;
    int m_y = 0;
    QTimer m_clockTimer;
    SliderSettle* m_colorTemperatureSettle = nullptr;
};
