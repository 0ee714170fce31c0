/*
 * Tests the text written for the USB network setup and the checks around writing it.
 * NetworkUsbConfigText builds CRLF-ended key and value lines for a Wi-Fi client or a hotspot.
 * WriteNetworkUsbDrive validates the inputs and the drive, puts that text in config.txt at the
 * drive root, and reports an outcome, a path and a message.
 */
#include "config/NetworkUsbDrive.h"
#include "StoreTestFixture.h"

namespace {

TEST(NetworkUsbDriveTest, ConfigTextOfBothModes)
{
    EXPECT_EQ(
        NetworkUsbConfigText(NetworkUsbMode::WifiClient, QStringLiteral("Office"), QStringLiteral("p\u00e4ssword")),
        "wifi.enabled = true\r\nwifi.ssid = Office\r\nwifi.pass = p\xC3\xA4ssword\r\nis.wifi.p2p = false\r\n"
        "lan.enabled = false\r\nftp.service.enabled = true\r\n");
    // The expected strings fix every byte, including the spacing around each equals sign and
    // channel 1 for the hotspot.
    EXPECT_EQ(NetworkUsbConfigText(NetworkUsbMode::Hotspot, QStringLiteral("Show Floor"), QStringLiteral("12345678")),
        "wifi.enabled=false\r\nwifi.ap.ssid = Show Floor\r\nwifi.ap.pass = 12345678\r\nwifi.ap.channel = 1\r\n"
        "is.wifi.p2p = true\r\nlan.enabled = false\r\nftp.service.enabled = true\r\n");
}

class NetworkUsbWriteTest : public StoreTest { };

TEST_F(NetworkUsbWriteTest, ChecksThenWritesToTheDriveRoot)
{
    const QString drive = path(QStringLiteral("E"));
    QDir().mkpath(drive);
    struct Case {
        const char* ssid;
        const char* password;
        QString drive;
        NetworkUsbOutcome outcome;
        const char* message;
    };
    const Case cases[] = {
        {"", "12345678", drive, NetworkUsbOutcome::MissingInput, "Please enter SSID and Password"},
        {"Office", "", drive, NetworkUsbOutcome::MissingInput, "Please enter SSID and Password"},
        {"Office", "1234567", drive, NetworkUsbOutcome::ShortPassword, "Password has to be at least 8 characters"},
        {"Office", "12345678", {}, NetworkUsbOutcome::NoDrive, "Please select a target USB Drive"},
    };
    // None of these refused cases may write anything, which the empty snapshot of the drive
    // confirms after the loop.
    for (const Case& c : cases) {
        const NetworkUsbResult result = WriteNetworkUsbDrive(
            NetworkUsbMode::WifiClient, QString::fromUtf8(c.ssid), QString::fromUtf8(c.password), c.drive);
        EXPECT_EQ(result.outcome, c.outcome) << c.ssid << '/' << c.password;
        EXPECT_EQ(result.message.toStdString(), c.message);
    }
    EXPECT_TRUE(Snapshot(drive).empty());

    // An existing config.txt does not stop the write; its content is replaced, as the check for
    // the Office line shows.
    put(QStringLiteral("E/config.txt"), "older");
    const NetworkUsbResult written
        = WriteNetworkUsbDrive(NetworkUsbMode::WifiClient, QStringLiteral("Office"), QStringLiteral("12345678"), drive);
    EXPECT_EQ(written.outcome, NetworkUsbOutcome::Written);
    EXPECT_EQ(written.path, path(QStringLiteral("E/config.txt")));
    EXPECT_EQ(written.message.toStdString(),
        "Network settings have been successfully written to drive \"" + drive.toStdString()
            + "\",\nplugging this USB drive into a Lumaslab will set its network to the specified settings.");
    // Six CRLF-ended lines split on the newline give seven parts, the last one empty.
    EXPECT_EQ(ReadFile(written.path).split('\n').size(), 7) << "six lines, each ended";
    EXPECT_TRUE(ReadFile(written.path).contains("wifi.ssid = Office\r\n"));

    // A drive folder that does not exist passes the input checks but makes the write itself fail.
    const NetworkUsbResult pulled = WriteNetworkUsbDrive(
        NetworkUsbMode::Hotspot, QStringLiteral("Office"), QStringLiteral("12345678"), path(QStringLiteral("gone")));
    EXPECT_EQ(pulled.outcome, NetworkUsbOutcome::WriteFailed);
}

} // namespace
