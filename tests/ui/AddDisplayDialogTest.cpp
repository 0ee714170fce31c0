/*
 * Tests for the add-display dialog, which talks only to FakeDisplays and reports finds to a
 * NoticeSink that stands in for the main window. The dialog gets its fetcher when it is built and
 * asks through it for each address it checks. Each display it finds reaches the sink as a parsed
 * notice, and the tests compare those notices with the dialog's status text and its address list.
 * SetUp empties the stored address book before each test, so every test begins with no remembered
 * displays.
 */
#include "DialogPicture.h"
#include "ScriptedPrompts.h"
#include "TestEnv.h"
#include "devices/CAddDisplayDlg.h"
#include "devices/DeviceNotice.h"
#include "devices/DisplayAddressBook.h"
#include "shell/WindowMessage.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include <mutex>
#include <set>
#include <thread>

namespace {

// Displays answer at 10.9.8.20 and 10.9.8.200; every other address stays silent. Their information pages
// leave the name out, as real displays' do; the one at 10.9.8.20 is named "Hall" on its name page, the other
// has none. Nothing is sent anywhere.
class FakeDisplays {
public:
    // Builds the fetch function the dialog calls for each request; delayMs holds each answer back
    // to keep a scan running long enough to cancel.
    AddressFetcher fetcher(int delayMs = 0)
    {
        return [this, delayMs](const std::string& url, int, HttpOutcome* outcome) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            const std::string host = url.substr(7, url.find('/', 7) - 7);
            {
                const std::lock_guard lock(m_mutex);
                // Hosts are kept in a set, so a host asked several times is counted once; the lock
                // is the same one askedCount takes.
                m_asked.insert(host);
            }
            const bool display = host == "10.9.8.20" || host == "10.9.8.200";
            if (!display) {
                *outcome = HttpOutcome::NoAnswer;
                return std::string();
            }
            if (url.ends_with("/api/terminal.json")) {
                *outcome = host == "10.9.8.20" ? HttpOutcome::Answered : HttpOutcome::Refused;
                return host == "10.9.8.20" ? std::string(R"({"name":"Hall","leddescription":""})") : std::string();
            }
            *outcome = HttpOutcome::Answered;
            return R"({"sn":"LX10FAKE)" + host.substr(6) + R"(","model":"LX-A1"})";
        };
    }
    // Counts distinct hosts asked, not requests, so a display asked for both its pages still
    // counts once.
    std::size_t askedCount()
    {
        const std::lock_guard lock(m_mutex);
        return m_asked.size();
    }

private:
    std::mutex m_mutex;
    std::set<std::string> m_asked;
};

// Stands in for the main window and keeps the notices it receives.
class NoticeSink {
public:
    NoticeSink()
    {
        // Each notice's lParam is read back as text and parsed, and the sink keeps "serial@ip" and
        // the name in the order the notices came.
        SetMainWindowTarget(MessageTarget::create(&m_owner, [this](unsigned, std::uintptr_t, std::intptr_t lParam) {
            DeviceInfo record;
            ParseDeviceInfo(NoticeText(lParam), record);
            sns.push_back(record.sn + "@" + record.ip);
            names.push_back(record.name);
            return std::intptr_t{0};
        }));
    }
    // Clears the target so that no notice reaches a sink that has been destroyed.
    ~NoticeSink() { SetMainWindowTarget({}); }

    std::vector<std::string> sns;
    std::vector<std::string> names;

private:
    QObject m_owner;
};

class AddDisplayDialogTest : public testing::Test {
protected:
    // Forgets every remembered address so each test starts from an empty address book.
    void SetUp() override
    {
        for (const std::string& address : LoadDisplayAddresses())
            ForgetDisplayAddress(address);
    }

    template <typename T> T* child(CAddDisplayDlg& dialog, const char* name)
    {
        return dialog.findChild<T*>(QString::fromLatin1(name));
    }
    void enter(CAddDisplayDlg& dialog, const QString& text)
    {
        child<QLineEdit>(dialog, "addressEdit")->setText(text);
        QTest::mouseClick(child<QPushButton>(dialog, "addButton"), Qt::LeftButton);
    }
    static QStringList listed(CAddDisplayDlg& dialog)
    {
        QStringList rows;
        auto* list = dialog.findChild<QListWidget*>(QStringLiteral("addressList"));
        for (int row = 0; row < list->count(); ++row)
            rows << list->item(row)->text();
        return rows;
    }
    QString status(CAddDisplayDlg& dialog) { return child<QLabel>(dialog, "statusLabel")->text(); }

    NoticeSink m_sink;
    ScriptedPrompts m_prompts;
    FakeDisplays m_displays;
};

// Covers the whole path of one address: it is remembered, asked at once, reported in the status
// and to the main window, and can be removed.
TEST_F(AddDisplayDialogTest, AnAddressIsRememberedAskedAtOnceAndCanBeRemoved)
{
    ASSERT_TRUE(RememberDisplayAddresses({"10.1.1.1"}));
    CAddDisplayDlg dialog(nullptr, m_prompts, m_displays.fetcher());
    EXPECT_EQ(listed(dialog), QStringList{QStringLiteral("10.1.1.1")});

    enter(dialog, QStringLiteral(" 10.9.8.20 "));
    EXPECT_EQ(listed(dialog), (QStringList{QStringLiteral("10.1.1.1"), QStringLiteral("10.9.8.20")}));
    EXPECT_TRUE(child<QLineEdit>(dialog, "addressEdit")->text().isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return status(dialog).startsWith(u"Found"); }, 5000))
        << status(dialog).toStdString();
    EXPECT_EQ(status(dialog), QStringLiteral("Found Hall (LX10FAKE.20) at 10.9.8.20."));
    EXPECT_EQ(m_sink.sns, std::vector<std::string>{"LX10FAKE.20@10.9.8.20"});
    EXPECT_EQ(m_sink.names, std::vector<std::string>{"Hall"});

    enter(dialog, QStringLiteral("10.9.8.21"));
    // An address where nothing answers is still remembered, as the next expectation shows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status(dialog).startsWith(u"No display"); }, 5000));
    EXPECT_EQ(LoadDisplayAddresses(), (std::vector<std::string>{"10.1.1.1", "10.9.8.20", "10.9.8.21"}));

    auto* list = child<QListWidget>(dialog, "addressList");
    auto* remove = child<QPushButton>(dialog, "removeButton");
    // Remove stays disabled until a row is selected.
    EXPECT_FALSE(remove->isEnabled());
    list->setCurrentRow(0);
    QTest::mouseClick(remove, Qt::LeftButton);
    EXPECT_EQ(LoadDisplayAddresses(), (std::vector<std::string>{"10.9.8.20", "10.9.8.21"}));
    EXPECT_EQ(listed(dialog), (QStringList{QStringLiteral("10.9.8.20"), QStringLiteral("10.9.8.21")}));
    // Nothing in this sequence asks the user anything.
    EXPECT_TRUE(m_prompts.shown().empty());

    if (!DialogPictureFolder().isEmpty())
        SaveDialogPicture(dialog, "add-display-by-address");

    // A display without a name is found by its serial number alone.
    enter(dialog, QStringLiteral("10.9.8.200"));
    // With no name on its name page, the status shows the serial in the name's place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return status(dialog).contains(u"at 10.9.8.200"); }, 5000))
        << status(dialog).toStdString();
    EXPECT_EQ(status(dialog), QStringLiteral("Found LX10FAKE.200 at 10.9.8.200."));
}

// Each malformed, too large or loopback entry brings an error prompt with its own wording, and
// none of them is stored or asked.
TEST_F(AddDisplayDialogTest, BadInputIsRefusedInWords)
{
    CAddDisplayDlg dialog(nullptr, m_prompts, m_displays.fetcher());
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"10.9.8", "Enter an IPv4 address such as 192.168.1.20 or a subnet such as 192.168.1.0/24."},
        {"10.9.0.0/16", "The subnet is too large: at most a /22 (1024 addresses) can be scanned."},
        {"127.0.0.1", "This address belongs to the computer itself (loopback)."},
    };
    for (const auto& c : cases) {
        m_prompts.clear();
        enter(dialog, QString::fromLatin1(c.text));
        EXPECT_EQ(m_prompts.lastCaption(), QStringLiteral("Error")) << c.text;
        EXPECT_EQ(m_prompts.lastText(), QString::fromLatin1(c.message)) << c.text;
    }
    EXPECT_TRUE(LoadDisplayAddresses().empty());
    // Refused input never reaches the fetcher.
    EXPECT_EQ(m_displays.askedCount(), 0u);
}

// A /24 asks its 254 host addresses, .1 to .254, behind a progress dialog, and keeps the two that
// answer.
TEST_F(AddDisplayDialogTest, ASubnetScanShowsProgressAndRemembersTheDisplaysFound)
{
    CAddDisplayDlg dialog(nullptr, m_prompts, m_displays.fetcher());
    enter(dialog, QStringLiteral("10.9.8.0/24"));
    auto* progress = dialog.findChild<QProgressDialog*>(QStringLiteral("scanProgress"));
    ASSERT_NE(progress, nullptr);
    // 256 addresses less the network and broadcast addresses gives 254.
    EXPECT_EQ(progress->maximum(), 254);
    // Add stays disabled while the scan runs.
    EXPECT_FALSE(child<QPushButton>(dialog, "addButton")->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return status(dialog).contains(u"found"); }, 10000));
    EXPECT_EQ(status(dialog), QStringLiteral("2 display(s) found in 10.9.8.0/24."));
    EXPECT_EQ(m_displays.askedCount(), 254u);
    EXPECT_EQ(listed(dialog), (QStringList{QStringLiteral("10.9.8.20"), QStringLiteral("10.9.8.200")}));
    EXPECT_EQ(m_sink.sns, (std::vector<std::string>{"LX10FAKE.20@10.9.8.20", "LX10FAKE.200@10.9.8.200"}));
    // In the notice, the display without a name is called "unknown", while the status text uses
    // its serial.
    EXPECT_EQ(m_sink.names, (std::vector<std::string>{"Hall", "unknown"}));
    EXPECT_TRUE(child<QPushButton>(dialog, "addButton")->isEnabled());
    // The progress dialog is gone once the scan ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog.findChild<QProgressDialog*>(); }, 2000));
}

// A 100 ms delay per answer keeps the scan running long enough for the cancel click to land in the
// middle of it.
TEST_F(AddDisplayDialogTest, CancellingTheScanStopsAskingAndKeepsWhatWasFound)
{
    CAddDisplayDlg dialog(nullptr, m_prompts, m_displays.fetcher(100));
    enter(dialog, QStringLiteral("10.9.8.0/24"));
    auto* progress = dialog.findChild<QProgressDialog*>(QStringLiteral("scanProgress"));
    ASSERT_NE(progress, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return progress->value() >= 40; }, 5000));
    // Clicks the progress dialog's own cancel button.
    QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return status(dialog).contains(u"cancelled"); }, 5000));
    EXPECT_EQ(status(dialog), QStringLiteral("1 display(s) found in 10.9.8.0/24 before the scan was cancelled."));
    // Fewer than 254 hosts asked shows the cancel stopped the scan; the one display found before
    // it is kept.
    EXPECT_LT(m_displays.askedCount(), 254u);
    EXPECT_EQ(LoadDisplayAddresses(), std::vector<std::string>{"10.9.8.20"});
}

} // namespace
