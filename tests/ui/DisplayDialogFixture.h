#pragma once

#include "ScriptedPrompts.h"

#include "DisplayNetwork.h"
#include "TestEnv.h"
#include "comm/CTerminalInterfaceEx.h"
#include "comm/DeviceQueue.h"
#include "devices/DeviceItem.h"

#include <QDateTime>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

// One simulated display, a 288 × 972 panel on a 1920 × 1080 canvas, on a test network of the test's
// own, and the record and device object a panel would hand the dialog under test.
class DisplayDialogTest : public testing::Test {
protected:
    static const QString kAddress;

    void SetUp() override;

    // What the display received since the last call, one "METHOD path body" line each, and forgets it.
    std::vector<std::string> received();
    // The same without the reads, which a dialog's clock makes every second.
    std::vector<std::string> writes();
    void setState(const QByteArray& state);
    void setFaults(const QByteArray& faults);
    // Lets the event loop run until the display's queue has nothing left to do.
    bool settle(int timeoutMs = 15000);
    // Sets the display's clock as if it had been told this local time just now.
    void setDisplayClock(const QDateTime& time, bool automatic);

    template <typename T> static T* child(const QWidget* parent, const char* name)
    {
        return parent->findChild<T*>(QString::fromLatin1(name));
    }

    std::unique_ptr<DisplayNetwork> m_network;
    DisplaySimulator* m_sim = nullptr;
    ScriptedPrompts m_prompts;
    DeviceItem m_record;
    CTerminalInterfaceEx m_device;
    std::unique_ptr<DeviceQueue> m_queue; // the record's, as a panel would hand it on
};
