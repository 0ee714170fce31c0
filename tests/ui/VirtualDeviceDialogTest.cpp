/*
 * Checks that CVirtualDeviceDlg turns a name and a model choice into a device notice for the main
 * window target. The serial number, loopback address and default name come from a shared
 * VirtualDeviceCounter. NoticeSink registers a MessageTarget for the main window and parses each
 * notice's text back into DeviceInfo, so tests read what the main window would receive. Refused
 * input must give a prompt, send no notice and leave the counter unchanged.
 */
#include "ScriptedPrompts.h"
#include "devices/DeviceNotice.h"
#include "devices/VirtualDevice.h"
#include "shell/CVirtualDeviceDlg.h"
#include "shell/WindowMessage.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>

namespace {

// Stands in for the main window and keeps the notices it receives.
class NoticeSink {
public:
    NoticeSink()
    {
        // Only lParam is used; its notice text is parsed and kept in order of arrival. The target
        // is removed again in the destructor.
        SetMainWindowTarget(MessageTarget::create(&m_owner, [this](unsigned, std::uintptr_t, std::intptr_t lParam) {
            DeviceInfo record;
            ParseDeviceInfo(NoticeText(lParam), record);
            records.push_back(record);
            return std::intptr_t{0};
        }));
    }
    ~NoticeSink() { SetMainWindowTarget({}); }

    std::vector<DeviceInfo> records;

private:
    QObject m_owner;
};

TEST(VirtualDeviceDialogTest, NumbersNamesAndAddressesFollowTheCounter)
{
    NoticeSink sink;
    ScriptedPrompts prompts;
    VirtualDeviceCounter counter;
    for (int n = 1; n <= 2; ++n) {
        CVirtualDeviceDlg dialog(nullptr, prompts, counter);
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("nameEdit"));
        auto* type = dialog.findChild<QComboBox*>(QStringLiteral("typeCombo"));
        EXPECT_EQ(name->text(), n == 1 ? QStringLiteral("Dummy Device") : QStringLiteral("Dummy Device 2"));
        ASSERT_EQ(type->count(), 7);
        EXPECT_EQ(type->currentIndex(), -1);
        type->setCurrentIndex(0); // LX-A1, hardware code LX10
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_TRUE(prompts.shown().empty());
    ASSERT_EQ(sink.records.size(), 2u);
    const DeviceInfo& first = sink.records[0];
    // The serial is the model's hardware code, LX10, followed by the counter padded to six digits.
    EXPECT_EQ(first.sn, "LX10000001");
    EXPECT_EQ(first.ip, "127.0.0.1");
    EXPECT_EQ(first.name, "Dummy Device");
    EXPECT_EQ(first.model, "LX-A1");
    EXPECT_EQ(first.controller, "a200");
    EXPECT_EQ(first.port_count, 4);
    EXPECT_EQ(first.connectionType, 4);
    EXPECT_EQ(first.missingHeartBeatCount, -10000);
    EXPECT_EQ(first.action, ActionFound);
    EXPECT_EQ(sink.records[1].sn, "LX10000002");
    EXPECT_EQ(sink.records[1].ip, "127.0.0.2");
    EXPECT_EQ(counter.current(), 3);
}

TEST(VirtualDeviceDialogTest, ModelRowGivesSizeAndSerialCode)
{
    NoticeSink sink;
    ScriptedPrompts prompts;
    VirtualDeviceCounter counter;
    CVirtualDeviceDlg dialog(nullptr, prompts, counter);
    dialog.findChild<QComboBox*>(QStringLiteral("typeCombo"))->setCurrentIndex(5); // LX-C1
    dialog.accept();
    ASSERT_EQ(sink.records.size(), 1u);
    // LX-C1 gives code LX31 and its own size, with counter value 1 because the counter is new.
    EXPECT_EQ(sink.records[0].sn, "LX31000001");
    EXPECT_EQ(sink.records[0].width, 288);
    EXPECT_EQ(sink.records[0].height, 972);
    EXPECT_EQ(sink.records[0].max_width, 1920);
}

TEST(VirtualDeviceDialogTest, EmptyNameOrNoTypeIsRefused)
{
    NoticeSink sink;
    ScriptedPrompts prompts;
    VirtualDeviceCounter counter;
    CVirtualDeviceDlg dialog(nullptr, prompts, counter);
    dialog.findChild<QLineEdit*>(QStringLiteral("nameEdit"))->clear();
    dialog.findChild<QComboBox*>(QStringLiteral("typeCombo"))->setCurrentIndex(1);
    // An empty name with a type is refused, and so is a name with no type; both give the same
    // error.
    dialog.accept();
    dialog.findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(QStringLiteral("Shop"));
    dialog.findChild<QComboBox*>(QStringLiteral("typeCombo"))->setCurrentIndex(-1);
    dialog.accept();
    ASSERT_EQ(prompts.shown().size(), 2u);
    EXPECT_EQ(prompts.lastCaption(), QStringLiteral("Error"));
    EXPECT_EQ(prompts.lastText(), QStringLiteral("Please input a device name and select the device type"));
    EXPECT_TRUE(sink.records.empty());
    // Refusals use up no counter value.
    EXPECT_EQ(counter.current(), 1);
}

// Only the literal prefix "127." counts: "127." alone passes, while "127" and "1270.0.0.1" fail.
TEST(VirtualDeviceTest, OnlyAddressesStartingWith127DotAreSimulated)
{
    for (const char* ip : {"127.0.0.1", "127.1.2.3", "127."})
        EXPECT_TRUE(IsSimulatedAddress(ip)) << ip;
    for (const char* ip : {"12.7.0.1", "127", "", "1270.0.0.1"})
        EXPECT_FALSE(IsSimulatedAddress(ip)) << ip;
}

} // namespace
