/*
 * Tests drive the network dialog, the connection-details dialog and the Wi-Fi search dialog
 * against the fixture's simulated display, reached through its request queue. Each test sets the
 * simulator's network state or faults, then opens the dialog with open(), which clears recorded
 * requests and waits for the queue to settle. It then checks widgets by object name and the
 * requests that were sent. apply() clicks Apply, waits, and returns the single prompt text with
 * the JSON bodies of all writes joined, so a refused Apply shows as an empty second element. The
 * last test builds its own queue from a device record with a 127. address and uses no fixture.
 */
#include "DisplayDialogFixture.h"
#include "config/CConnectionDetails.h"
#include "config/CNetworkDlg.h"
#include "config/CWifiSearchDlg.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <array>

namespace {

// Exactly one of these is expected checked when an interface is enabled, and none when nothing is.
const char* const kModeRadios[] = {"hotspotRadio", "wifiClientRadio", "lanRadio"};
// One control of each group the modes enable: hotspot, Wi-Fi client, LAN choice, LAN details, addresses.
const char* const kGroupControls[]
    = {"hotspotSsidEdit", "clientSsidEdit", "lanStaticRadio", "lanDetailsButton", "ipEdit"};

// Compared both as std::string and, through fromLatin1, as QString.
const QByteArray kUpdated = "Network setting has been updated. You may need to re-connect to the device.";

class NetworkDialogTest : public DisplayDialogTest {
protected:
    // Clearing recorded requests first means received() afterwards holds only what this dialog
    // sent; a failed ASSERT here returns from this helper only, not from the calling test.
    void open()
    {
        ASSERT_TRUE(m_sim->clearRequests());
        // The new dialog is built before the assignment destroys the one from an earlier open().
        m_dialog = std::make_unique<CNetworkDlg>(nullptr, m_prompts, *m_queue);
        ASSERT_TRUE(settle());
    }
    template <typename T> T* find(const char* name) const { return child<T>(m_dialog.get(), name); }
    // Sets the text directly, without key events, unlike the keyClicks used where typing matters.
    void type(const char* edit, const char* text) { find<QLineEdit>(edit)->setText(QString::fromUtf8(text)); }
    // Applies and gives the message shown and the network document posted ("" when none was).
    std::pair<std::string, std::string> apply()
    {
        // Cleared so the size check below counts only the prompts raised by this Apply.
        m_prompts.clear();
        find<QPushButton>("applyButton")->click();
        EXPECT_TRUE(settle());
        std::string posted;
        // Keeps each write from its first brace on, dropping the method and path, so a refusal
        // with no write yields an empty string.
        for (const std::string& line : writes())
            posted += line.substr(line.find('{'));
        // Every Apply, success or failure, is expected to raise exactly one message.
        EXPECT_EQ(m_prompts.shown().size(), 1u);
        EXPECT_EQ(m_prompts.lastCaption(), QStringLiteral("Lumaslab"));
        return {m_prompts.lastText().toStdString(), posted};
    }

    std::unique_ptr<CNetworkDlg> m_dialog;
};

TEST_F(NetworkDialogTest, OpensInTheModeOfTheEnabledInterface)
{
    struct Case {
        const char* what;
        QByteArray types; // the display's network configuration; empty: as it leaves the factory
        const char* modeRadio; // null: none checked
        // Indexed like kGroupControls; e.g. automatic LAN enables the LAN choice and details
        // button but not the address edits, while static LAN swaps the details button for the
        // addresses.
        std::array<bool, 5> enabled; // of kGroupControls
    };
    const Case cases[] = {
        {"automatic LAN", {}, "lanRadio", {false, false, true, true, false}},
        {"static LAN",
            R"([{"type":"lan","enabled":1,"isstatic":1,
                "ips":{"ip":"192.168.77.10","mask":"255.255.255.0","gateway":"192.168.77.1"}}])",
            "lanRadio", {false, false, true, false, true}},
        {"hotspot", R"([{"type":"wifi ap","SSID":"Poster","pass":"abcdefgh","channel":11,"enabled":1},
                        {"type":"lan","enabled":0,"isstatic":1}])",
            "hotspotRadio", {true, false, false, false, false}},
        {"Wi-Fi", R"([{"type":"wifi","SSID":"Office","pass":"secret12","enabled":1}])", "wifiClientRadio",
            {false, true, false, false, false}},
        {"nothing enabled", R"([{"type":"lan","enabled":0}])", nullptr, {true, true, true, true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Skipping setState for an empty configuration gives factory state only because that case
        // runs first, before any state is set.
        if (!c.types.isEmpty())
            setState(R"({"network":{"types":)" + c.types + "}}");
        open();
        // Opening is expected to make only this one read.
        EXPECT_EQ(received(), std::vector<std::string>{"GET /api/ifstatus.json "});
        for (const char* radio : kModeRadios)
            EXPECT_EQ(find<QRadioButton>(radio)->isChecked(), c.modeRadio && std::string(radio) == c.modeRadio)
                << radio;
        for (std::size_t i = 0; i < std::size(kGroupControls); ++i)
            EXPECT_EQ(find<QWidget>(kGroupControls[i])->isEnabled(), c.enabled[i]) << kGroupControls[i];
    }

    // The last one opened: the static addresses start empty, whatever the display uses.
    setState(R"({"network":{"types":[{"type":"lan","enabled":1,"isstatic":1,
        "ips":{"ip":"192.168.77.10","mask":"255.255.255.0","gateway":"192.168.77.1"}}]}})");
    open();
    EXPECT_TRUE(find<QRadioButton>("lanStaticRadio")->isChecked());
    for (const char* edit : {"ipEdit", "maskEdit", "gatewayEdit"})
        EXPECT_TRUE(find<QLineEdit>(edit)->text().isEmpty()) << edit;
}

TEST_F(NetworkDialogTest, OpensWithTheHotspotAndNetworkNamesAndMaskedPasswords)
{
    setState(R"({"network":{"types":[{"type":"wifi ap","SSID":"Poster","pass":"abcdefgh","channel":11,"enabled":0},
        {"type":"wifi","SSID":"Office","pass":"secret12","enabled":1}]}})");
    open();
    EXPECT_EQ(find<QLineEdit>("hotspotSsidEdit")->text(), QStringLiteral("Poster"));
    EXPECT_EQ(find<QLineEdit>("hotspotPasswordEdit")->text(), QStringLiteral("abcdefgh"));
    EXPECT_EQ(find<QComboBox>("channelCombo")->currentText(), QStringLiteral("11"));
    // The channel list has 11 entries, and the stored channel 11 is selected.
    EXPECT_EQ(find<QComboBox>("channelCombo")->count(), 11);
    EXPECT_EQ(find<QLineEdit>("clientSsidEdit")->text(), QStringLiteral("Office"));
    EXPECT_EQ(find<QLineEdit>("clientPasswordEdit")->text(), QStringLiteral("*")) << "displays never tell it";
    for (const char* edit : {"hotspotPasswordEdit", "clientPasswordEdit"})
        EXPECT_EQ(find<QLineEdit>(edit)->echoMode(), QLineEdit::Password) << edit;
    // isHidden is true only for widgets hidden explicitly, so this holds although the dialog was
    // never shown.
    for (const char* hidden : {"hotspotShowPasswordCheck", "clientShowPasswordCheck", "band24Radio", "band5Radio",
             "searchWifiButton", "lanDetailsButton"})
        EXPECT_TRUE(find<QWidget>(hidden)->isHidden()) << hidden;
}

TEST_F(NetworkDialogTest, ApplyChecksTheInputThenWritesTheCheckedMode)
{
    open();
    // Shown so the isVisible check at the end of the test means something.
    m_dialog->show();
    received();

    find<QRadioButton>("wifiClientRadio")->click();
    EXPECT_TRUE(find<QLineEdit>("clientSsidEdit")->isEnabled());
    EXPECT_FALSE(find<QRadioButton>("lanStaticRadio")->isEnabled());
    type("clientSsidEdit", "Office");
    type("clientPasswordEdit", "1234567");
    // Seven characters are refused before anything is posted.
    EXPECT_EQ(apply(), std::make_pair(std::string("WiFi password needs at least 8 characters"), std::string()));
    type("clientPasswordEdit", "12345678");
    auto [message, posted] = apply();
    EXPECT_EQ(message, kUpdated.toStdString());
    // The posted document ends with the chosen interface; its keys come out sorted, and client
    // mode sends channel 0, empty ips and isstatic 0.
    EXPECT_TRUE(posted.ends_with(
        R"({"SSID":"Office","channel":0,"enabled":1,"ips":{},"isstatic":0,"pass":"12345678","type":"wifi"}]})"
        "\n"))
        << posted;
    // An empty SSID gets a different message from a short password.
    type("clientSsidEdit", "");
    EXPECT_EQ(apply(), std::make_pair(std::string("Please enter SSID and Password"), std::string()));

    find<QRadioButton>("hotspotRadio")->click();
    type("hotspotSsidEdit", "Poster");
    type("hotspotPasswordEdit", "abcdefgh");
    find<QComboBox>("channelCombo")->setCurrentIndex(-1);
    std::tie(message, posted) = apply();
    EXPECT_EQ(message, kUpdated.toStdString());
    EXPECT_TRUE(posted.ends_with(
        R"({"SSID":"Poster","channel":1,"enabled":1,"ips":{},"isstatic":0,"pass":"abcdefgh","type":"wifi ap"}]})"
        "\n"))
        << "no channel selected goes as channel 1: " << posted;

    find<QRadioButton>("lanRadio")->click();
    find<QRadioButton>("lanStaticRadio")->click();
    EXPECT_TRUE(find<QLineEdit>("gatewayEdit")->isEnabled());
    type("ipEdit", "192.168.77.50");
    type("maskEdit", "255.255.255.0");
    EXPECT_EQ(apply(), std::make_pair(std::string("Please input complete address information."), std::string()))
        << "blank gateway";
    type("gatewayEdit", "0.0.0.0");
    EXPECT_EQ(apply().second, "") << "the text of a blank address";
    type("gatewayEdit", "192.168.77.1");
    std::tie(message, posted) = apply();
    EXPECT_EQ(message, kUpdated.toStdString());
    EXPECT_TRUE(posted.ends_with(
        R"({"enabled":1,"ips":{"gateway":"192.168.77.1","ip":"192.168.77.50","mask":"255.255.255.0"},"isstatic":1,)"
        R"("type":"lan"}]})"
        "\n"))
        << posted;

    // Switching to DHCP disables the address edits, and the post carries empty ips and isstatic 0
    // even though the edits still hold addresses.
    find<QRadioButton>("lanDhcpRadio")->click();
    EXPECT_FALSE(find<QLineEdit>("gatewayEdit")->isEnabled());
    std::tie(message, posted) = apply();
    EXPECT_TRUE(posted.ends_with(R"({"enabled":1,"ips":{},"isstatic":0,"type":"lan"}]})"
                                 "\n"))
        << posted;

    // What went wrong is said: refused, or no answer at all.
    setFaults(R"({"status":500,"paths":["/api/network"],"methods":["POST"]})");
    std::tie(message, posted) = apply();
    EXPECT_EQ(message, "Failed to update network setting. The display refused it.");
    setFaults(R"({"reset":true,"paths":["/api/network"],"methods":["POST"]})");
    std::tie(message, posted) = apply();
    EXPECT_EQ(message, NetworkApplyMessage(NetworkApplyOutcome::NoAnswer).toStdString());
    EXPECT_TRUE(message.starts_with("Failed to update network setting. The display did not answer"));

    // Without the display's current settings nothing is written: the static address stays.
    for (const char* unreadable : {R"({"malformed":true,"paths":["/api/network.json"]})",
             R"({"cutAfter":30,"paths":["/api/network.json"]})"}) {
        SCOPED_TRACE(unreadable);
        setFaults(unreadable);
        EXPECT_EQ(apply(),
            std::make_pair(std::string("The display's current network settings could not be read; nothing was changed."),
                std::string()));
    }
    // No outcome above closes the dialog.
    EXPECT_TRUE(m_dialog->isVisible()) << "the dialog stays open after every Apply";
}

// An address field keeps what was typed, and what is not an address is refused with a message.
TEST_F(NetworkDialogTest, AddressThatIsNoAddressIsRefusedAsTyped)
{
    // keyClicks types one character at a time as a user would, so any filtering in the edits would
    // show in the text.
    open();
    received();
    find<QRadioButton>("lanRadio")->click();
    find<QRadioButton>("lanStaticRadio")->click();
    for (const char* edit : {"ipEdit", "maskEdit", "gatewayEdit"})
        QTest::keyClicks(find<QLineEdit>(edit), QStringLiteral("1.2.3.4"));
    find<QLineEdit>("gatewayEdit")->clear();
    // An out-of-range first octet is kept as typed and only refused when Apply is pressed.
    QTest::keyClicks(find<QLineEdit>("gatewayEdit"), QStringLiteral("999.1.2.3"));
    EXPECT_EQ(find<QLineEdit>("gatewayEdit")->text(), QStringLiteral("999.1.2.3")) << "nothing dropped";
    EXPECT_EQ(
        apply(), std::make_pair(NetworkApplyMessage(NetworkApplyOutcome::InvalidAddress).toStdString(), std::string()));
}

// Closed while the display has not answered yet: nothing more is sent and nothing comes back to it.
TEST_F(NetworkDialogTest, ClosedBeforeTheDisplayAnswersSendsNothingMore)
{
    // Every answer is held for two seconds, so the opening read is still pending when the dialog
    // is destroyed.
    setFaults(R"({"delayMs":2000})");
    ASSERT_TRUE(m_sim->clearRequests());
    auto dialog = std::make_unique<CNetworkDlg>(nullptr, m_prompts, *m_queue);
    dialog->show();
    EXPECT_FALSE(child<QPushButton>(dialog.get(), "applyButton")->isEnabled()) << "waits for the display";
    // Waits until the opening read has reached the simulator before closing.
    ASSERT_TRUE(WaitUntil([&] { return m_sim->httpRequests().size() >= 1; }));
    QElapsedTimer closing;
    closing.start();
    // Destroying the dialog must not wait for the pending answer: 500 ms is well under the 2000 ms
    // delay.
    dialog.reset();
    EXPECT_LT(closing.elapsed(), 500);
    ASSERT_TRUE(settle());
    // Only the opening read was ever sent, and no write followed.
    EXPECT_EQ(received(), std::vector<std::string>{"GET /api/ifstatus.json "});
}

TEST_F(NetworkDialogTest, NothingCheckedIsAFailureAndAnAddressingChoiceChoosesTheLan)
{
    setState(R"({"network":{"types":[{"type":"lan","enabled":0}]}})");
    open();
    received();
    // With no interface enabled and no mode radio checked, Apply fails with NothingChosen and
    // posts nothing.
    EXPECT_EQ(
        apply(), std::make_pair(NetworkApplyMessage(NetworkApplyOutcome::NothingChosen).toStdString(), std::string()));

    // Choosing an addressing option also checks the LAN mode, which disables the hotspot controls,
    // and Apply then succeeds.
    find<QRadioButton>("lanDhcpRadio")->click();
    EXPECT_TRUE(find<QRadioButton>("lanRadio")->isChecked());
    EXPECT_FALSE(find<QLineEdit>("hotspotSsidEdit")->isEnabled());
    EXPECT_EQ(apply().first, kUpdated.toStdString());
}

TEST_F(NetworkDialogTest, ConnectionDetailsShowTheEnabledInterface)
{
    setState(R"({"network":{"types":[{"type":"wifi ap","SSID":"Poster","pass":"abcdefgh","channel":6,"enabled":0},
        {"type":"wifi","SSID":"Office","pass":"secret12","enabled":1}]}})");
    // The expected MAC is read from the device so the check does not depend on a fixed value.
    const NetworkInterface active = m_device.GetActiveInterface();
    ASSERT_FALSE(active.mac.empty());
    ASSERT_TRUE(m_sim->clearRequests());
    {
        CConnectionDetails details(nullptr, *m_queue);
        ASSERT_TRUE(settle());
        EXPECT_EQ(received(), std::vector<std::string>{"GET /api/ifstatus.json "});
        const std::pair<const char*, std::string> shown[]
            = {{"connectionTypeLabel", "wifi"}, {"statusLabel", "up"}, {"ipLabel", "192.168.77.10"},
                {"maskLabel", "255.255.255.0"}, {"gatewayLabel", "192.168.77.1"}, {"macLabel", active.mac}};
        for (const auto& [label, text] : shown)
            EXPECT_EQ(child<QLabel>(&details, label)->text().toStdString(), text) << label;
    }

    // Nothing enabled: not connected, rather than the form's sample addresses.
    setState(R"({"network":{"types":[{"type":"lan","enabled":0}]}})");
    CConnectionDetails none(nullptr, *m_queue);
    ASSERT_TRUE(settle());
    // With nothing enabled the status reads Not Connected and the IP label is empty.
    EXPECT_EQ(child<QLabel>(&none, "statusLabel")->text(), QStringLiteral("Not Connected"));
    EXPECT_EQ(child<QLabel>(&none, "ipLabel")->text(), QString());

    // The network dialog opens them too.
    open();
    bool opened = false;
    // The zero-delay timer fires inside the modal loop that the details button starts; it closes
    // whichever modal opened so the click below returns instead of hanging.
    QTimer::singleShot(0, [&] {
        auto* details = qobject_cast<CConnectionDetails*>(QApplication::activeModalWidget());
        opened = details != nullptr;
        if (details)
            child<QPushButton>(details, "okButton")->click();
        else if (QApplication::activeModalWidget())
            QApplication::activeModalWidget()->close();
    });
    find<QPushButton>("detailsButton")->click();
    EXPECT_TRUE(opened);
}

TEST(WifiSearchDialogTest, ListsNothing)
{
    // Built without a display or queue, the search dialog shows an empty list.
    CWifiSearchDlg search(nullptr);
    EXPECT_EQ(search.windowTitle(), QStringLiteral("WiFi"));
    EXPECT_EQ(search.findChild<QListWidget*>(QStringLiteral("networkList"))->count(), 0);
}

// A display at a 127. address answers from its record: its interfaces, and every write succeeds.
TEST(SimulatedNetworkDialogTest, WorksOnTheRecord)
{
    DeviceItem record;
    record.ip = "127.0.0.4";
    NetworkInterface lan;
    lan.mode = 2;
    lan.enabled = true;
    lan.status = "up";
    lan.ip = record.ip;
    lan.mask = "255.255.255.0";
    record.interfaces = {lan};
    DeviceQueue queue(record);
    // The ASSERT inside the lambda returns only from the lambda, so a timeout is recorded but the
    // test goes on.
    const auto settle = [&] { ASSERT_TRUE(WaitUntil([&] { return !queue.busy(); })); };
    ScriptedPrompts prompts;
    CNetworkDlg dialog(nullptr, prompts, queue);
    settle();
    // The record's single enabled interface opens the dialog in LAN mode with DHCP addressing.
    EXPECT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("lanRadio"))->isChecked());
    EXPECT_TRUE(dialog.findChild<QRadioButton*>(QStringLiteral("lanDhcpRadio"))->isChecked());
    dialog.findChild<QPushButton*>(QStringLiteral("applyButton"))->click();
    settle();
    // The write to a 127. address is answered from the record, so Apply reports success.
    EXPECT_EQ(prompts.lastText(), QString::fromLatin1(kUpdated));

    CConnectionDetails details(nullptr, queue);
    settle();
    // The details show the record's own address and status.
    EXPECT_EQ(details.findChild<QLabel*>(QStringLiteral("ipLabel"))->text(), QStringLiteral("127.0.0.4"));
    EXPECT_EQ(details.findChild<QLabel*>(QStringLiteral("statusLabel"))->text(), QStringLiteral("up"));
}

} // namespace
