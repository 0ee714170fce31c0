/*
 * Tests the logic behind the network settings dialog and its apply step. NetworkControlsFor maps a
 * mode to the controls it enables, and NetworkDialogStateFrom fills the dialog from the interfaces
 * a device reports. CompleteIpv4Address normalizes typed addresses. ApplyNetworkChoice checks a
 * choice first and only then makes one call on a RecordingTerminal, whose recorded calls show
 * exactly what would be written. NetworkApplyMessage gives the text for each outcome.
 */
#include "config/NetworkSettings.h"

#include "RecordingTerminal.h"

#include <gtest/gtest.h>

namespace {

// Builds an interface with only mode and enabled set; every other field keeps its default.
NetworkInterface Interface(int mode, bool enabled)
{
    NetworkInterface entry;
    entry.mode = mode;
    entry.enabled = enabled;
    return entry;
}

TEST(NetworkSettingsTest, EachModeEnablesItsOwnControls)
{
    struct Case {
        int mode;
        NetworkControls controls; // hotspot, Wi-Fi client, LAN choice, LAN details, static addresses
    };
    // NetworkNoMode and any mode outside the four known ones, such as 7, enable every control.
    const Case cases[] = {
        {NetworkHotspot, {true, false, false, false, false}},
        {NetworkWifiClient, {false, true, false, false, false}},
        {NetworkLanDhcp, {false, false, true, true, false}},
        {NetworkLanStatic, {false, false, true, false, true}},
        {NetworkNoMode, {true, true, true, true, true}},
        {7, {true, true, true, true, true}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(NetworkControlsFor(c.mode) == c.controls) << "mode " << c.mode;
}

TEST(NetworkSettingsTest, DialogOpensWithTheLastEnabledInterfacesMode)
{
    NetworkInterface hotspot = Interface(NetworkHotspot, true);
    hotspot.SSID = "Poster";
    hotspot.password = "secret12";
    hotspot.channel = 6;
    NetworkInterface client = Interface(NetworkWifiClient, false);
    client.SSID = "Office";
    client.password = "*";
    // The client and LAN fields come from the disabled entries of their kind, so each kind's
    // settings are read whether or not that interface is enabled.
    const NetworkDialogState opened
        = NetworkDialogStateFrom({hotspot, client, Interface(NetworkLanStatic, false), Interface(NetworkNoMode, true)});
    EXPECT_EQ(opened.enabledMode, NetworkHotspot) << "an interface of another kind is passed over";
    EXPECT_EQ(opened.hotspotSsid, QStringLiteral("Poster"));
    EXPECT_EQ(opened.hotspotPassword, QStringLiteral("secret12"));
    EXPECT_EQ(opened.hotspotChannel, 6);
    EXPECT_EQ(opened.clientSsid, QStringLiteral("Office"));
    EXPECT_EQ(opened.clientPassword, QStringLiteral("*"));
    EXPECT_EQ(opened.lanMode, NetworkLanStatic);

    // With two enabled interfaces, the later one in the list sets enabledMode.
    EXPECT_EQ(NetworkDialogStateFrom({hotspot, Interface(NetworkLanDhcp, true)}).enabledMode, NetworkLanDhcp);
    // When no interface is enabled, the mode falls back to NetworkNoMode and the hotspot channel
    // to -1.
    const NetworkDialogState none = NetworkDialogStateFrom({Interface(NetworkLanDhcp, false)});
    EXPECT_EQ(none.enabledMode, NetworkNoMode);
    EXPECT_EQ(none.hotspotChannel, -1);
}

TEST(NetworkSettingsTest, HotspotChannelsPerBandAndTheDefaultChoice)
{
    EXPECT_EQ(HotspotChannels(HotspotBand::Band24G).size(), 11u);
    EXPECT_EQ(HotspotChannels(HotspotBand::Band24G).front(), 1);
    EXPECT_EQ(HotspotChannels(HotspotBand::Band5G).size(), 21u);
    EXPECT_EQ(HotspotChannels(HotspotBand::Band5G).front(), 36);
    EXPECT_EQ(HotspotChannels(HotspotBand::Band5G).back(), 165);
    EXPECT_EQ(ChosenHotspotChannel(QStringLiteral("11")), 11);
    // An empty selection gives channel 1 rather than an error.
    EXPECT_EQ(ChosenHotspotChannel(QString()), 1) << "no channel selected";
}

TEST(NetworkSettingsTest, AddressesMustBeCompleteAndNotBlank)
{
    const std::pair<const char*, const char*> cases[] = {
        {"192.168.77.50", "192.168.77.50"},
        {"192.168.001.010", "192.168.1.10"},
        {" 10.0.0.1 ", "10.0.0.1"},
        {"0.0.0.0", ""},
        {"", ""},
        {"192.168.1", ""},
        {"192.168.1.", ""},
        {"192.168.1.256", ""},
        {"192.168.1.1.1", ""},
        {"192.168.-1.1", ""},
        {"192.168.+1.1", ""},
        {"a.b.c.d", ""},
    };
    for (const auto& [text, address] : cases)
        EXPECT_EQ(CompleteIpv4Address(QString::fromLatin1(text)).toStdString(), address) << '"' << text << '"';
}

TEST(NetworkSettingsTest, ApplyChecksFirstAndWritesOnlyWhatPasses)
{
    using Outcome = NetworkApplyOutcome;
    struct Case {
        const char* what;
        NetworkChoice choice;
        Outcome outcome;
        std::vector<std::string> calls;
    };
    // Channel defaults to 1 for cases that do not set one.
    auto wifi = [](int mode, const char* ssid, const char* password, int channel = 1) {
        NetworkChoice choice;
        choice.mode = mode;
        choice.ssid = QString::fromUtf8(ssid);
        choice.password = QString::fromUtf8(password);
        choice.channel = channel;
        return choice;
    };
    auto lan = [](int mode, const char* ip, const char* mask, const char* gateway) {
        NetworkChoice choice;
        choice.mode = mode;
        choice.ip = QString::fromLatin1(ip);
        choice.mask = QString::fromLatin1(mask);
        choice.gateway = QString::fromLatin1(gateway);
        return choice;
    };
    // Each case runs on a fresh device, and an empty calls list means the choice was refused
    // before anything was written. The password rule counts characters, not UTF-8 bytes, and texts
    // reach the device as UTF-8. A blank address gives IncompleteAddress and a malformed one gives
    // InvalidAddress; when both occur, the last case shows InvalidAddress wins.
    const Case cases[] = {
        {"7 characters", wifi(NetworkWifiClient, "Office", "1234567"), Outcome::ShortPassword, {}},
        {"8 characters", wifi(NetworkWifiClient, "Office", "12345678"), Outcome::Updated,
            {"SetWifiClient Office 12345678"}},
        {"7 characters in 8 bytes", wifi(NetworkWifiClient, "Office", "p\xC3\xA4sswor"), Outcome::ShortPassword, {}},
        {"texts go as UTF-8", wifi(NetworkWifiClient, "B\xC3\xBCro", "p\xC3\xA4sswort"), Outcome::Updated,
            {"SetWifiClient B\xC3\xBCro p\xC3\xA4sswort"}},
        {"hotspot", wifi(NetworkHotspot, "Poster", "abcdefgh", 11), Outcome::Updated,
            {"SetWifiHotspot Poster abcdefgh 11"}},
        {"hotspot, 7 characters", wifi(NetworkHotspot, "Poster", "abcdefg"), Outcome::ShortPassword, {}},
        {"no network name", wifi(NetworkWifiClient, "", "12345678"), Outcome::MissingSsid, {}},
        {"automatic LAN", lan(NetworkLanDhcp, "", "", ""), Outcome::Updated, {"SetLanDhcp"}},
        {"static LAN", lan(NetworkLanStatic, "192.168.77.50", "255.255.255.0", "192.168.077.001"), Outcome::Updated,
            {"SetLanStatic 192.168.77.50 255.255.255.0 192.168.77.1"}},
        {"blank gateway", lan(NetworkLanStatic, "192.168.77.50", "255.255.255.0", "0.0.0.0"),
            Outcome::IncompleteAddress, {}},
        {"empty mask", lan(NetworkLanStatic, "192.168.77.50", "", "192.168.77.1"), Outcome::IncompleteAddress, {}},
        {"not an address", lan(NetworkLanStatic, "192.168.77.50", "255.255.255.0", "999.1.2.3"),
            Outcome::InvalidAddress, {}},
        {"not an address beside a blank one", lan(NetworkLanStatic, "", "255.255.255.0", "1.2.3"),
            Outcome::InvalidAddress, {}},
        {"nothing checked", NetworkChoice{}, Outcome::NothingChosen, {}},
    };
    for (const Case& c : cases) {
        RecordingTerminal device;
        EXPECT_EQ(ApplyNetworkChoice(device, c.choice), c.outcome) << c.what;
        EXPECT_EQ(device.calls, c.calls) << c.what;
    }

    RecordingTerminal refusing;
    // With writesSucceed off, the checks pass but the device refuses the write, which maps to
    // Failed.
    refusing.writesSucceed = false;
    EXPECT_EQ(ApplyNetworkChoice(refusing, wifi(NetworkWifiClient, "Office", "12345678")), Outcome::Failed);
}

TEST(NetworkSettingsTest, EveryOutcomeHasItsMessage)
{
    const std::pair<NetworkApplyOutcome, const char*> cases[] = {
        {NetworkApplyOutcome::Updated, "Network setting has been updated. You may need to re-connect to the device."},
        {NetworkApplyOutcome::Failed, "Failed to update network setting. The display refused it."},
        {NetworkApplyOutcome::MissingSsid, "Please enter SSID and Password"},
        {NetworkApplyOutcome::ShortPassword, "WiFi password needs at least 8 characters"},
        {NetworkApplyOutcome::IncompleteAddress, "Please input complete address information."},
    };
    for (const auto& [outcome, text] : cases)
        EXPECT_EQ(NetworkApplyMessage(outcome).toStdString(), text);
}

TEST(NetworkSettingsTest, ConnectionDetailsShowTheLastEnabledInterface)
{
    NetworkInterface first = Interface(NetworkWifiClient, true);
    first.ip = "10.0.0.7";
    NetworkInterface second = Interface(NetworkLanDhcp, true);
    second.ip = "192.168.77.10";
    // Of the two enabled interfaces, the later one is shown. A list with none enabled gives a null
    // pointer.
    const std::vector<NetworkInterface> both = {first, Interface(NetworkHotspot, false), second};
    ASSERT_NE(ShownConnection(both), nullptr);
    EXPECT_EQ(ShownConnection(both)->ip, "192.168.77.10");
    EXPECT_EQ(ShownConnection({Interface(NetworkHotspot, false)}), nullptr);
}

} // namespace
