// How long the window's thread is held while the device panel and "Advanced Settings" talk to a display
// that answers every request after 5 s. A 5 ms timer on the window's thread measures the longest gap
// between its ticks beyond the 5 ms it asked for, in three phases of the same run:
//   idle      nothing happens: the reference for the machine's own scheduling noise;
//   blocking  one brightness read made on the window's thread, the way a dialog would wait for its
//             answer: what a slow display costs a window that waits on it;
//   queue     a user session through the display's request queue: the panel loads the display, the
//             brightness keys, "Prioritize HDMI input", "Internal Media", then "Advanced Settings" with its
//             clock running, a colour temperature, a typed offset and test mode, and the dialog closed.
// Run through bench/gui-stall.sh, never by hand outside a private network namespace.
#include "comm/CTerminalInterfaceEx.h"
#include "comm/DeviceQueue.h"
#include "config/CAdvancedSettings.h"
#include "config/CDeviceConfigDlg.h"
#include "devices/DeviceItem.h"
#include "shell/Clock.h"
#include "shell/UiResources.h"
#include "shell/UserPrompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int kTickMs = 5;

// The longest gap between ticks of a 5 ms timer beyond those 5 ms while it runs.
class StallProbe {
public:
    StallProbe()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kTickMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestNs = std::max(m_longestNs, now - m_lastNs - qint64(kTickMs) * 1000000);
            m_lastNs = now;
        });
    }
    void start()
    {
        m_longestNs = 0;
        m_clock.start();
        m_lastNs = 0;
        m_timer.start();
    }
    double stop()
    {
        m_timer.stop();
        return double(std::max<qint64>(m_longestNs, 0)) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_longestNs = 0;
};

void RunEventsFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the steps one after the other from the event loop, `gapMs` apart, as a user would.
void Play(const std::vector<std::function<void()>>& steps, int gapMs)
{
    for (const auto& step : steps) {
        step();
        RunEventsFor(gapMs);
    }
}

template <typename T> T* Find(const QObject& parent, const char* name)
{
    T* child = parent.findChild<T*>(QString::fromLatin1(name));
    if (!child) {
        std::fprintf(stderr, "no %s\n", name);
        std::exit(2);
    }
    return child;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    LoadUiResources();
    const QString address = qEnvironmentVariable("LUMASLAB_BENCH_DISPLAY", QStringLiteral("192.168.77.10"));

    DeviceItem record;
    record.sn = "LX31000342";
    record.ip = address.toStdString();
    record.name = "Lobby";
    record.model = "LX-C1";
    record.width = 288;
    record.height = 972;
    record.max_width = 1920;
    record.max_height = 1080;
    record.canvasWidth = 1920;
    record.canvasHeight = 1080;
    record.brightness = 40;
    SystemPrompts prompts;
    DeviceQueues queues;
    StallProbe probe;

    probe.start();
    RunEventsFor(5000);
    const double idle = probe.stop();

    probe.start();
    QTimer::singleShot(0, [&] {
        CTerminalInterfaceEx device(&record);
        int percent = 0;
        device.GetBrightness(percent);
    });
    RunEventsFor(7000);
    const double blocking = probe.stop();

    CDeviceConfigDlg panel(nullptr, prompts, SystemClock(), queues);
    panel.resize(600, 700);
    panel.show();
    QElapsedTimer session;
    session.start();
    probe.start();
    QSlider* brightness = Find<QSlider>(panel, "brightnessSlider");
    Play({[&] { panel.showDevice(&record); },
             [&] {
                 for (int i = 0; i < 3; ++i)
                     brightness->triggerAction(QAbstractSlider::SliderSingleStepAdd);
             },
             [&] { Find<QCheckBox>(panel, "hdmiPriorityCheck")->click(); },
             [&] { Find<QRadioButton>(panel, "internalMediaRadio")->click(); }},
        400);
    qint64 closeNs = 0;
    {
        CAdvancedSettings advanced(nullptr, prompts, SystemClock(), queues.of(record), QStringLiteral("A"));
        advanced.show();
        QSlider* colour = Find<QSlider>(advanced, "colorTemperatureSlider");
        QLineEdit* offsetX = Find<QLineEdit>(advanced, "offsetXEdit");
        Play({[&] { colour->triggerAction(QAbstractSlider::SliderSingleStepAdd); },
                 [&] {
                     offsetX->setFocus();
                     offsetX->selectAll();
                     offsetX->insert(QStringLiteral("1000"));
                 },
                 [&] { Find<QCheckBox>(advanced, "testModeCheck")->click(); }, [] { RunEventsFor(12000); }},
            400);
        QElapsedTimer closing;
        closing.start();
        advanced.reject();
        closeNs = closing.nsecsElapsed();
    }
    RunEventsFor(2000);
    const double queued = probe.stop();
    const double sessionS = double(session.elapsed()) / 1000.0;
    const bool stillBusy = queues.of(record).busy();

    std::printf("reference_idle_longest_stall_ms %.1f\n", idle);
    std::printf("blocking_read_longest_stall_ms %.1f\n", blocking);
    std::printf("queue_session_longest_stall_ms %.1f (goal below 100)\n", queued);
    std::printf(
        "queue_session_s %.1f (display still working through the queue: %s)\n", sessionS, stillBusy ? "yes" : "no");
    std::printf("dialog_close_ms %.1f\n", double(closeNs) / 1e6);
    std::printf("stall_ratio_queue_over_blocking %.4f\n", blocking > 0 ? queued / blocking : 0.0);
    std::printf("stall_ratio_queue_over_idle %.2f\n", idle > 0 ? queued / idle : 0.0);
    std::fflush(stdout);
    // The queue's worker may still be waiting on the display.
    std::_Exit(queued < 100.0 ? 0 : 1);
}
