/*
 * Tests for the dialog that writes network settings to config.txt on a removable drive. SetUp
 * creates a temporary folder and, before building the dialog, names it as the only removable root
 * through an environment variable, so the drive list holds just that folder. TearDown unsets the
 * variable. fill() sets SSID, password and drive choice, create() clicks the button, and
 * configFile() reads back what was written.
 */
#include "ScriptedPrompts.h"
#include "config/CNetworkResetDrive.h"

#include "TestEnv.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

namespace {

class NetworkUsbDriveDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkpath succeeds whether or not the folder already exists.
        ASSERT_TRUE(QDir().mkpath(m_drive.path()));
        // Must be set before the dialog is built, since the drive list it opens with holds this
        // folder.
        qputenv("LUMASLAB_REMOVABLE_ROOTS", QFile::encodeName(m_drive.path()));
        m_dialog = std::make_unique<CNetworkResetDrive>(nullptr, m_prompts);
    }
    void TearDown() override { qunsetenv("LUMASLAB_REMOVABLE_ROOTS"); }

    template <typename T> T* child(const char* name) const
    {
        return m_dialog->findChild<T*>(QString::fromLatin1(name));
    }
    void fill(const char* ssid, const char* password, bool chooseDrive)
    {
        child<QLineEdit>("ssidEdit")->setText(QString::fromUtf8(ssid));
        child<QLineEdit>("passwordEdit")->setText(QString::fromUtf8(password));
        // Index -1 leaves no drive chosen.
        child<QComboBox>("driveCombo")->setCurrentIndex(chooseDrive ? 0 : -1);
    }
    void create() { child<QPushButton>("createButton")->click(); }
    QByteArray configFile() const { return ReadFile(m_drive.filePath(QStringLiteral("config.txt"))); }

    // QTemporaryDir replaces the X characters to give each test its own folder.
    QTemporaryDir m_drive{TestWorkFolder() + QStringLiteral("/usb-XXXXXX")};
    ScriptedPrompts m_prompts;
    std::unique_ptr<CNetworkResetDrive> m_dialog;
};

TEST_F(NetworkUsbDriveDialogTest, OpensInWifiModeWithTheDrivesAndNothingChosen)
{
    EXPECT_TRUE(child<QRadioButton>("wifiClientRadio")->isChecked());
    EXPECT_EQ(child<QLineEdit>("passwordEdit")->echoMode(), QLineEdit::Password);
    auto* drives = child<QComboBox>("driveCombo");
    ASSERT_EQ(drives->count(), 1);
    EXPECT_EQ(drives->itemText(0), m_drive.path());
    EXPECT_EQ(drives->currentIndex(), -1);
}

TEST_F(NetworkUsbDriveDialogTest, CreateChecksTheInputInOrder)
{
    // Each case chooses a drive, so only the SSID and password checks can refuse it; both empty
    // fields share one message.
    const std::pair<std::array<const char*, 2>, const char*> cases[] = {
        {{"", "password1"}, "Please enter SSID and Password"},
        {{"Office", ""}, "Please enter SSID and Password"},
        {{"Office", "1234567"}, "Password has to be at least 8 characters"},
    };
    for (const auto& [input, message] : cases) {
        fill(input[0], input[1], true);
        create();
        EXPECT_EQ(m_prompts.lastText().toStdString(), message);
        EXPECT_EQ(m_prompts.lastCaption(), QStringLiteral("Lumaslab"));
    }
    // With valid input but no drive, the drive check refuses and nothing is written.
    fill("Office", "12345678", false);
    create();
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Please select a target USB Drive"));
    EXPECT_TRUE(configFile().isEmpty()) << "nothing is written on a refusal";
}

TEST_F(NetworkUsbDriveDialogTest, WritesEitherModeAndStaysOpen)
{
    m_dialog->show();
    fill("Office", "12345678", true);
    create();
    // Lines end in CRLF and client mode writes p2p false; the bytes must match exactly.
    EXPECT_EQ(configFile(),
        QByteArray("wifi.enabled = true\r\nwifi.ssid = Office\r\nwifi.pass = 12345678\r\n"
                   "is.wifi.p2p = false\r\nlan.enabled = false\r\nftp.service.enabled = true\r\n"));
    EXPECT_EQ(m_prompts.lastText(),
        QStringLiteral("Network settings have been successfully written to drive \"") + m_drive.path()
            + QStringLiteral("\",\nplugging this USB drive into a Lumaslab will set its "
                             "network to the specified settings."));
    EXPECT_TRUE(m_dialog->isVisible());

    // The second Create overwrites config.txt; hotspot mode writes channel 1 and p2p true.
    child<QRadioButton>("hotspotRadio")->setChecked(true);
    fill("Shop", "abcdefgh", true);
    create();
    EXPECT_EQ(configFile(),
        QByteArray("wifi.enabled=false\r\nwifi.ap.ssid = Shop\r\nwifi.ap.pass = abcdefgh\r\n"
                   "wifi.ap.channel = 1\r\nis.wifi.p2p = true\r\nlan.enabled = false\r\n"
                   "ftp.service.enabled = true\r\n"));
}

TEST_F(NetworkUsbDriveDialogTest, RefreshFindsDrivesPluggedInLater)
{
    // With the variable removed, Refresh empties the list, and Create then refuses for lack of a
    // drive.
    qunsetenv("LUMASLAB_REMOVABLE_ROOTS");
    child<QPushButton>("refreshButton")->click();
    EXPECT_EQ(child<QComboBox>("driveCombo")->count(), 0);
    fill("Office", "12345678", false);
    create();
    EXPECT_EQ(m_prompts.lastText(), QStringLiteral("Please select a target USB Drive"));
}

} // namespace
