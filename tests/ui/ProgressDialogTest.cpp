/*
 * Tests the progress dialog by driving it from a scripted handler that sends progress messages
 * from a one-thread pool. ScriptedWork takes the window handle through SetProgressWindow, and the
 * worker reads that handle, so it must be set before StartTask. StartTask keeps the argument it
 * receives and queues one job that sends each step in order and then raises m_done. Each test
 * waits on m_done from the GUI thread, then finds the dialog's controls by object name and checks
 * them. The steps show that code 240 ends with a message and a Close button, and code 255 closes
 * the dialog at once.
 */
#include "shell/CProgressBarDlg.h"
#include "shell/TaskPool.h"

#include "TestEnv.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include <atomic>

namespace {

// Work that sends a scripted sequence of progress messages from a pool worker.
class ScriptedWork final : public CProgressBarHandler {
public:
    // One progress message: the code passed to SendProgress and the text that goes with it.
    struct Step {
        int code;
        QString text;
    };

    explicit ScriptedWork(std::vector<Step> steps) : m_steps(std::move(steps)) { }
    void SetProgressWindow(WindowHandle window) override { m_window = std::move(window); }
    void StartTask(void* argument) override
    {
        // Kept so the first test can check that the dialog's third constructor argument reaches
        // StartTask unchanged.
        m_argument = argument;
        // The job captures this, so it reads m_steps and m_window on the worker thread while the
        // test watches m_done on the GUI thread.
        m_pool.submit([this] {
            for (const Step& step : m_steps)
                SendProgress(m_window, step.code, step.text);
            m_done = true;
        });
    }

    void* m_argument = nullptr;
    // Atomic because the worker writes it and WaitUntil reads it on the GUI thread.
    std::atomic<bool> m_done{false};

private:
    std::vector<Step> m_steps;
    WindowHandle m_window;
    TaskPool m_pool{1};
};

struct Controls {
    QProgressBar* bar;
    QLabel* status;
    QLabel* percent;
    QPushButton* close;
};

// Looks each control up by object name; any name that does not match yields a null pointer, which
// a later check would then dereference.
Controls ControlsOf(const QDialog& dialog)
{
    return {dialog.findChild<QProgressBar*>(QStringLiteral("progressBar")),
        dialog.findChild<QLabel*>(QStringLiteral("statusLabel")),
        dialog.findChild<QLabel*>(QStringLiteral("percentLabel")),
        dialog.findChild<QPushButton*>(QStringLiteral("closeButton"))};
}

TEST(ProgressDialogTest, ProgressCodeSetsBarPercentAndText)
{
    ScriptedWork work({{50, QStringLiteral("Uploading")}});
    int argument = 7;
    CProgressBarDlg dialog(nullptr, work, &argument);
    const Controls controls = ControlsOf(dialog);
    // Before the dialog is shown and any message arrives, the status reads "1 of 1" and the
    // percent label "0%".
    EXPECT_EQ(controls.status->text(), QStringLiteral("1 of 1"));
    EXPECT_EQ(controls.percent->text(), QStringLiteral("0%"));
    dialog.show();
    ASSERT_TRUE(WaitUntil([&] { return work.m_done.load(); }));
    EXPECT_EQ(work.m_argument, &argument);
    // Code 50 moves the bar and the percent label to 50 and makes the step's text the status.
    EXPECT_EQ(controls.bar->value(), 50);
    EXPECT_EQ(controls.percent->text(), QStringLiteral("50%"));
    EXPECT_EQ(controls.status->text(), QStringLiteral("Uploading"));
    EXPECT_TRUE(controls.bar->isVisible());
    EXPECT_FALSE(controls.close->isVisible());
    // reject() is what Escape or the title-bar close would call; the work has not sent a finishing
    // code, so the dialog must stay open.
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible()) << "running work cannot be dismissed";
}

TEST(ProgressDialogTest, FinishWithMessageWaitsForClose)
{
    ScriptedWork work({{30, QStringLiteral("Uploading")}, {240, QStringLiteral("Upload finished")}});
    CProgressBarDlg dialog(nullptr, work, nullptr);
    dialog.show();
    ASSERT_TRUE(WaitUntil([&] { return work.m_done.load(); }));
    const Controls controls = ControlsOf(dialog);
    EXPECT_FALSE(controls.bar->isVisible());
    EXPECT_FALSE(controls.percent->isVisible());
    EXPECT_TRUE(controls.close->isVisible());
    EXPECT_EQ(controls.status->text(), QStringLiteral("Upload finished"));
    EXPECT_TRUE(dialog.isVisible()) << "stays until the user closes it";
    controls.close->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(ProgressDialogTest, FinishedCodeClosesAtOnce)
{
    // After "a", code 255 closes the dialog and its text is dropped, so the status still reads "a"
    // once exec() returns.
    ScriptedWork work({{10, QStringLiteral("a")}, {255, QStringLiteral("ignored")}});
    CProgressBarDlg dialog(nullptr, work, nullptr);
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(ControlsOf(dialog).status->text(), QStringLiteral("a"));
}

TEST(ProgressDialogTest, PlacedOverItsParent)
{
    QWidget parent;
    parent.setGeometry(100, 200, 800, 600);
    parent.show();
    ScriptedWork work({{255, QString()}});
    CProgressBarDlg dialog(&parent, work, nullptr);
    dialog.exec();
    const QPoint origin = parent.mapToGlobal(QPoint(0, 0));
    // Centred across the parent and 10 pixels to the right, and a third of the way down. For
    // example, a dialog 300 wide and 150 high over this 800 by 600 parent lands at origin plus
    // (260, 150).
    EXPECT_EQ(dialog.x(), origin.x() + (800 - dialog.width()) / 2 + 10);
    EXPECT_EQ(dialog.y(), origin.y() + (600 - dialog.height()) / 3);
}

} // namespace
