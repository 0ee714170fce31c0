#include "DisplayDialogFixture.h"
#include "config/CAdvancedSettings.h"
#include "config/CConnectionDetails.h"
#include "config/CDateTimeDlg.h"
#include "config/CNetworkDlg.h"
#include "config/CWifiSearchDlg.h"
#include "shell/Clock.h"

#include <QDir>
#include <QTest>

namespace {

// Pictures of the device dialogs against a simulated display, for looking at them and for the README.
// Runs only when LUMASLAB_SCREENSHOT_DIR names the folder to write to, e.g. under Xvfb on display :99 with
//   LUMASLAB_TEST_NETNS=1 LUMASLAB_SCREENSHOT_DIR=/tmp/shots DISPLAY=:99 tests/netns-run build/tests/ui_tests
//   --gtest_filter='DialogScreenshotTest.*'
// LUMASLAB_SCREENSHOT_HOLD_MS keeps each dialog on the screen that long, for a screen grab.
class DialogScreenshotTest : public DisplayDialogTest {
protected:
    void SetUp() override
    {
        m_folder = qEnvironmentVariable("LUMASLAB_SCREENSHOT_DIR");
        if (m_folder.isEmpty())
            GTEST_SKIP() << "set LUMASLAB_SCREENSHOT_DIR to take the pictures";
        DisplayDialogTest::SetUp();
    }

    void shoot(QDialog& dialog, const char* name)
    {
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        QTest::qWait(qEnvironmentVariableIntValue("LUMASLAB_SCREENSHOT_HOLD_MS") + 300);
        const QString path = QDir(m_folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        EXPECT_TRUE(dialog.grab().save(path)) << path.toStdString();
        dialog.hide();
    }

    QString m_folder;
};

TEST_F(DialogScreenshotTest, DeviceDialogs)
{
    setState(R"({"offsetX":300,"offsetY":100,"colorTemperature":6500,"timezone":"0"})");
    setDisplayClock(QDateTime(QDate(2024, 3, 1), QTime(8, 5, 9)), false);
    {
        CAdvancedSettings advanced(nullptr, m_prompts, SystemClock(), *m_queue, QStringLiteral("Spring Sale"));
        ASSERT_TRUE(settle());
        shoot(advanced, "advanced-settings");
    }
    {
        CDateTimeDlg dateTime(nullptr, SystemClock(), *m_queue);
        ASSERT_TRUE(settle());
        shoot(dateTime, "date-time");
    }
    setState(R"({"network":{"types":[{"type":"wifi ap","SSID":"Lumaslab-0342","pass":"12345678","channel":6,
        "enabled":0},{"type":"wifi","SSID":"Office","pass":"secret12","enabled":1},{"type":"lan","enabled":0}]}})");
    {
        CNetworkDlg network(nullptr, m_prompts, *m_queue);
        shoot(network, "network");
    }
    {
        CConnectionDetails details(nullptr, *m_queue);
        shoot(details, "connection-details");
    }
    CWifiSearchDlg search(nullptr);
    shoot(search, "wifi-search");
}

} // namespace
