// The limits of the device dialogs that the command line shares, and the upload's progress.
#include "config/DeviceCommands.h"
#include "comm/ProgramUpload.h"
#include "config/AdvancedSettings.h"
#include "config/ContentOffset.h"
#include "config/NetworkSettings.h"
#include "devices/DeviceInfo.h"

#include "TestEnv.h"

namespace {

// Only width and height are set, so the 1920×1080 canvas seen here comes from the record's
// defaults: 1920 − 288 = 1632 and 1080 − 972 = 108. A panel taller than the canvas gets a range of
// 0.
TEST(DeviceCommandsTest, RangesOfAdvancedSettings)
{
    DeviceInfo record;
    record.width = 288;
    record.height = 972;
    EXPECT_EQ(OffsetAreaOf(record).maxX(), 1632);
    EXPECT_EQ(OffsetAreaOf(record).maxY(), 108);
    record.height = 2000;
    EXPECT_EQ(OffsetAreaOf(record).maxY(), 0);

    // Only whole hundreds from 2000 to 10000 are valid choices; unlike the slider, nothing is
    // rounded or clamped.
    for (const int kelvin : {2000, 6500, 10000})
        EXPECT_TRUE(IsColorTemperatureChoice(kelvin)) << kelvin;
    for (const int kelvin : {1900, 6550, 10100, 0})
        EXPECT_FALSE(IsColorTemperatureChoice(kelvin)) << kelvin;

    // Names are matched case-sensitively in lower case, and "rotate" maps to Rotating.
    TestPattern pattern = TestPattern::White;
    EXPECT_TRUE(TestPatternFromName("rotate", pattern));
    EXPECT_EQ(pattern, TestPattern::Rotating);
    EXPECT_TRUE(TestPatternFromName("blue", pattern));
    EXPECT_EQ(pattern, TestPattern::Blue);
    EXPECT_FALSE(TestPatternFromName("Blue", pattern));
}

TEST(DeviceCommandsTest, NetworkChoicesAreCheckedAsTheDialogDoes)
{
    // Builds a choice with a fixed SSID, IP and mask; only the mode, password and gateway vary per
    // case.
    const auto choice = [](int mode, const char* password, const char* gateway = "192.168.1.1") {
        NetworkChoice c;
        c.mode = mode;
        c.ssid = QStringLiteral("Office");
        c.password = QString::fromUtf8(password);
        c.ip = QStringLiteral("192.168.1.20");
        c.mask = QStringLiteral("255.255.255.0");
        c.gateway = QString::fromUtf8(gateway);
        return c;
    };
    // WiFi client and hotspot need a password of at least 8 characters, and DHCP needs none.
    // Static LAN needs a gateway that is neither empty nor 0.0.0.0.
    const struct {
        NetworkChoice choice;
        NetworkApplyOutcome outcome;
    } cases[] = {
        {choice(NetworkWifiClient, "1234567"), NetworkApplyOutcome::ShortPassword},
        {choice(NetworkWifiClient, "12345678"), NetworkApplyOutcome::Updated},
        {choice(NetworkHotspot, ""), NetworkApplyOutcome::ShortPassword},
        {choice(NetworkLanDhcp, ""), NetworkApplyOutcome::Updated},
        {choice(NetworkLanStatic, "", "0.0.0.0"), NetworkApplyOutcome::IncompleteAddress},
        {choice(NetworkLanStatic, "", ""), NetworkApplyOutcome::IncompleteAddress},
        {choice(NetworkLanStatic, ""), NetworkApplyOutcome::Updated},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CheckNetworkChoice(c.choice), c.outcome) << c.choice.password.toStdString();
    EXPECT_EQ(NetworkApplyMessage(NetworkApplyOutcome::ShortPassword), u"WiFi password needs at least 8 characters");
    EXPECT_EQ(
        NetworkApplyMessage(NetworkApplyOutcome::IncompleteAddress), u"Please input complete address information.");
    EXPECT_EQ(NetworkApplyMessage(NetworkApplyOutcome::Updated),
        u"Network setting has been updated. You may need to re-connect to the device.");
}

// The bar counts the bytes of every file of the upload, and reaches 100 only when the last one went whole.
TEST(DeviceCommandsTest, UploadProgressPercentAndText)
{
    // Three files of 100, 700 and 200 bytes; the callback counts each request's framing as well.
    const struct {
        int file;
        std::uint64_t total;
        std::uint64_t sent;
        int percent;
    } cases[] = {{0, 300, 0, 0}, {0, 300, 150, 5}, {0, 300, 300, 10}, {1, 900, 450, 45}, {1, 900, 900, 80},
        {2, 400, 399, 99}, {2, 400, 400, 100}, {2, 0, 0, 100}};
    const std::uint64_t sizes[] = {100, 700, 200};
    for (const auto& c : cases) {
        UploadProgress progress;
        progress.fileCount = 3;
        progress.fileIndex = c.file;
        progress.bytesBefore = c.file == 0 ? 0 : c.file == 1 ? 100 : 800;
        progress.fileBytes = sizes[c.file];
        progress.bytesTotal = 1000;
        EXPECT_EQ(UploadPercent(progress, c.total, c.sent), c.percent) << c.file << ": " << c.total << '/' << c.sent;
    }
    UploadProgress empty;
    empty.fileCount = 2;
    // No bytes at all on the first of two files gives 0, not a division by zero or 100.
    EXPECT_EQ(UploadPercent(empty, 100, 100), 0) << "files of no bytes: only the last says 100";

    UploadProgress progress;
    progress.fileName = "photo.jpg";
    progress.fileCount = 1;
    // One file shows no count. The index shows one-based, and a member name is quoted after "to".
    EXPECT_EQ(UploadStatusText(progress), u"Uploading photo.jpg");
    progress.fileCount = 5;
    progress.fileIndex = 1;
    EXPECT_EQ(UploadStatusText(progress), u"Uploading photo.jpg (2 of 5 files)");
    progress.member = "Lobby";
    EXPECT_EQ(UploadStatusText(progress), u"Uploading photo.jpg to 'Lobby' (2 of 5 files)");
}

} // namespace
