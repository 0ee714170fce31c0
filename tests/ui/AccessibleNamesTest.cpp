/*
 * A GoogleTest that walks the Qt accessibility tree of the main window and of each dialog it can
 * open. It records every interactive control whose accessible name has no letter or digit, and
 * fails with the full list. The fixture builds the main window with three displays and one
 * two-member group, using stub services that reject every dialog. Each table row either activates
 * a device-list row and inspects the whole main window, or builds one dialog with the arguments
 * its opening panel would pass and inspects that.
 */
#include "ScriptedPrompts.h"
#include "comm/DeviceQueue.h"
#include "config/CAdvancedSettings.h"
#include "config/CConnectionDetails.h"
#include "config/CDateTimeDlg.h"
#include "config/CDeviceConfigDlg.h"
#include "config/CDeviceRenameDlg.h"
#include "config/CIdentityDlg.h"
#include "config/CNetworkDlg.h"
#include "config/CNetworkResetDrive.h"
#include "config/CResetOptionsDlg.h"
#include "config/CWifiSearchDlg.h"
#include "devices/CAddDisplayDlg.h"
#include "devices/DeviceNotice.h"
#include "devices/VirtualDevice.h"
#include "groups/CCascadeWizardDlg.h"
#include "groups/CGroupConfigDlg.h"
#include "groups/GroupItem.h"
#include "programs/COptionsDlg.h"
#include "programs/CProgramEditDlg.h"
#include "programs/CProgramListDlg.h"
#include "programs/CUSBDriveSelectDlg.h"
#include "schedules/CAddScheduleItemDlg.h"
#include "schedules/CEditScheduleDlg.h"
#include "shell/CAboutDlg.h"
#include "shell/CVirtualDeviceDlg.h"
#include "shell/CWinLumaslabDlg.h"

#include "TestEnv.h"

#include <QAccessible>
#include <QMetaEnum>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace {

// Builds a display record under the given serial. Its 320x960 size matches the display size given
// to the new-program inputs in the test, and it has zero missed heartbeats.
DeviceItem Display(const std::string& sn)
{
    DeviceItem record;
    record.sn = sn;
    record.name = "Display " + sn;
    record.model = "LX-C1";
    record.ip = "127.0.0.10"; // simulated: no request leaves the process
    record.width = 320;
    record.height = 960;
    record.action = ActionFound;
    record.missingHeartBeatCount = 0;
    return record;
}

// Only these roles are checked for a name. List, Tree, Table, ComboBox and SpinBox are included so
// that the container control itself must be named, even though its items are not searched.
bool Interactive(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::List:
    case QAccessible::Tree:
    case QAccessible::Table:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::MenuItem:
        return true;
    default:
        return false;
    }
}

// Controls whose children are their own items, named by their text.
bool Composite(QAccessible::Role role)
{
    // CollectUnnamed stops descending at these roles. The control is still checked, because
    // Interactive accepts all five roles, but its rows or entries are not each required to carry a
    // name.
    return role == QAccessible::List || role == QAccessible::Tree || role == QAccessible::Table
        || role == QAccessible::ComboBox || role == QAccessible::SpinBox;
}

// Maps a role value to its enumerator name through Qt's meta-object, so QAccessible::PushButton
// prints as "PushButton". The QMetaEnum is looked up once and kept in a static.
QString RoleName(QAccessible::Role role)
{
    static const QMetaEnum roles
        = QAccessible::staticMetaObject.enumerator(QAccessible::staticMetaObject.indexOfEnumerator("Role"));
    return QString::fromLatin1(roles.valueToKey(role));
}

// "<dialog>: <objectName> (<role>)" for every interactive control whose name says nothing: empty or
// only punctuation such as "...", "?" or an arrow.
void CollectUnnamed(QAccessibleInterface* node, const QString& dialog, QStringList& unnamed, int depth = 0)
{
    // Null or invalid interfaces are skipped, and the depth cap of 64 bounds the recursion on deep
    // or looping trees.
    if (!node || !node->isValid() || depth > 64)
        return;
    const QAccessible::Role role = node->role();
    if (Interactive(role)) {
        const QString name = node->text(QAccessible::Name);
        // A name passes if it holds at least one letter or digit: "OK" passes, while "..." or "→"
        // fail. An empty name also fails, because none_of over an empty range is true.
        if (std::none_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber(); })) {
            // Reports the control by objectName, falling back to its class name. The id stays
            // empty when the interface has no QObject behind it.
            QString id = node->object() ? node->object()->objectName() : QString();
            if (id.isEmpty() && node->object())
                id = QString::fromLatin1(node->object()->metaObject()->className());
            unnamed << QStringLiteral("%1: %2 (%3)").arg(dialog, id, RoleName(role));
        }
    }
    // The composite's own name is checked before this return, so only its children are skipped.
    if (Composite(role))
        return;
    for (int i = 0; i < node->childCount(); ++i)
        CollectUnnamed(node->child(i), dialog, unnamed, depth + 1);
}

// The main window with a display and a group listed, and what the panels hand their dialogs.
class AccessibleNamesTest : public testing::Test {
protected:
    // m_queue is built from m_record, which is only valid because m_record is declared before
    // m_queue and so is initialized first.
    AccessibleNamesTest() : m_record(Display("LX1")), m_queue(m_record)
    {
        // loadGroups captures this, so it returns whatever m_groups holds when it is called.
        // runDialog rejects every dialog, so no modal loop blocks the test.
        MainWindowServices services(m_prompts, m_desktop, m_counter);
        services.loadGroups = [this] { return m_groups; };
        services.runDialog = [](QDialog&) { return int(QDialog::Rejected); };
        m_window = std::make_unique<CWinLumaslabDlg>(services);
        m_window->resize(900, 600);
        // LX1 to LX3 are listed first. Then group G1 ("Shop"), with LX2 and LX3 as members, is
        // stored in m_groups before its own notification.
        NotifyMainWindow(Display("LX1"));
        NotifyMainWindow(Display("LX2"));
        NotifyMainWindow(Display("LX3"));
        GroupItem group;
        group.sn = "G1";
        group.name = "Shop";
        group.model = "Group";
        group.type = RecordGroup;
        group.action = ActionFound;
        for (const char* member : {"LX2", "LX3"}) {
            DeviceItem record;
            record.sn = member;
            group.members.push_back(record);
        }
        m_groups["G1"] = group;
        NotifyMainWindow(group);
    }

    void showRow(const QString& sn)
    {
        // Emits itemActivated for every top-level row whose column 2 equals the serial, as a user
        // activation would, so the main window switches to that record's panel.
        auto* list = m_window->findChild<QTreeWidget*>(QStringLiteral("deviceList"));
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            if (list->topLevelItem(row)->text(2) == sn)
                Q_EMIT list->itemActivated(list->topLevelItem(row), 0);
        }
    }

    // Finds a child widget of the main window by objectName; it is used to give each dialog the
    // panel that opens it as its parent.
    QWidget* panel(const char* name) const { return m_window->findChild<QWidget*>(QString::fromLatin1(name)); }

    ScriptedPrompts m_prompts;
    RecordingDesktop m_desktop;
    VirtualDeviceCounter m_counter;
    // The groups handed out through loadGroups.
    std::map<std::string, GroupItem> m_groups;
    std::unique_ptr<CWinLumaslabDlg> m_window;
    DeviceItem m_record;
    // The per-display queue for LX1 that the single-display dialogs and the schedule targets are
    // given.
    DeviceQueue m_queue;
    // m_queues and m_devices are filled and used only by the cascade wizard row.
    DeviceQueues m_queues;
    DeviceTable m_devices;
};

TEST_F(AccessibleNamesTest, EveryInteractiveControlHasAName)
{
    using Make = std::function<std::unique_ptr<QWidget>()>;
    struct Row {
        const char* dialog;
        Make make; // null: the main window itself, as it is at this row
    };
    // single targets LX1's queue. group lists two copies of LX1's record, the second with no
    // queue, so the group dialogs are built with one member lacking one.
    ScheduleTarget single;
    single.display = &m_queue;
    ScheduleTarget group;
    group.group = true;
    group.display = &m_queue;
    group.members = {m_record, m_record};
    group.memberQueues = {&m_queue, nullptr};
    // A new program in device mode sized to the 320x960 displays.
    ProgramEditInputs newProgram;
    newProgram.deviceMode = true;
    newProgram.displayWidth = 320;
    newProgram.displayHeight = 960;
    // One row per dialog reachable from the main window, built as the panel or window that opens it does.
    const Row rows[] = {
        {"main window with a display", nullptr},
        {"CAdvancedSettings",
            [this] {
                // Every make builds the widget under the parent the real opener uses: the device
                // panel, the group panel, or the main window.
                return std::make_unique<CAdvancedSettings>(
                    panel("devicePanel"), m_prompts, m_queue, QStringLiteral("Program 1"));
            }},
        {"CDateTimeDlg", [this] { return std::make_unique<CDateTimeDlg>(panel("devicePanel"), m_queue); }},
        {"CNetworkDlg", [this] { return std::make_unique<CNetworkDlg>(panel("devicePanel"), m_prompts, m_queue); }},
        {"CWifiSearchDlg", [this] { return std::make_unique<CWifiSearchDlg>(panel("devicePanel")); }},
        {"CConnectionDetails", [this] { return std::make_unique<CConnectionDetails>(panel("devicePanel"), m_queue); }},
        {"CIdentityDlg", [this] { return std::make_unique<CIdentityDlg>(panel("devicePanel"), m_queue); }},
        {"CDeviceRenameDlg",
            [this] {
                return std::make_unique<CDeviceRenameDlg>(panel("devicePanel"), m_prompts, QStringLiteral("Lobby"));
            }},
        {"CResetOptionsDlg", [this] { return std::make_unique<CResetOptionsDlg>(panel("devicePanel")); }},
        {"CProgramListDlg",
            [this] {
                return std::make_unique<CProgramListDlg>(
                    panel("devicePanel"), m_prompts, ProgramListMode::Device, &m_queue);
            }},
        {"CProgramEditDlg",
            [&] { return std::make_unique<CProgramEditDlg>(panel("devicePanel"), m_prompts, newProgram); }},
        {"CEditScheduleDlg",
            [&] { return std::make_unique<CEditScheduleDlg>(panel("devicePanel"), m_prompts, single); }},
        {"CAddScheduleItemDlg",
            [&] { return std::make_unique<CAddScheduleItemDlg>(panel("devicePanel"), m_prompts, single); }},
        {"CAboutDlg", [this] { return std::make_unique<CAboutDlg>(m_window.get(), m_desktop); }},
        {"CVirtualDeviceDlg",
            [this] { return std::make_unique<CVirtualDeviceDlg>(m_window.get(), m_prompts, m_counter); }},
        {"CAddDisplayDlg", [this] { return std::make_unique<CAddDisplayDlg>(m_window.get(), m_prompts); }},
        {"CNetworkResetDrive", [this] { return std::make_unique<CNetworkResetDrive>(m_window.get(), m_prompts); }},
        {"COptionsDlg", [this] { return std::make_unique<COptionsDlg>(m_window.get(), m_prompts); }},
        {"CUSBDriveSelectDlg",
            [this] {
                return std::make_unique<CUSBDriveSelectDlg>(m_window.get(), m_prompts, QStringLiteral("Program 1"),
                    [] { return std::vector<RemovableDrive>(); });
            }},
        {"main window with a group", nullptr},
        {"CProgramListDlg for a group",
            [&] {
                // The lambdas built with [&] hold newProgram, single and group by reference; they
                // stay valid because rows is used only within this function.
                return std::make_unique<CProgramListDlg>(
                    panel("groupPanel"), m_prompts, ProgramListMode::Group, nullptr, group.members);
            }},
        {"CEditScheduleDlg for a group",
            [&] { return std::make_unique<CEditScheduleDlg>(panel("groupPanel"), m_prompts, group); }},
        {"CCascadeWizardDlg",
            [this] {
                // Registers LX2 and LX3 in m_devices under their serials and passes the same
                // records as the wizard's displays. m_queues is left empty.
                std::vector<DeviceItem> displays;
                for (const char* sn : {"LX2", "LX3"}) {
                    DeviceItem record = Display(sn);
                    m_devices[QString::fromLatin1(sn)] = record;
                    displays.push_back(record);
                }
                return std::make_unique<CCascadeWizardDlg>(m_window.get(), m_queues, m_devices, displays);
            }},
    };

    QStringList unnamed;
    for (const Row& row : rows) {
        const QString dialog = QString::fromLatin1(row.dialog);
        if (!row.make) {
            // "main window with a group" ends in "group" and selects G1; "main window with a
            // display" selects LX1. The main window keeps that selection for the rows that follow.
            showRow(dialog.endsWith(QStringLiteral("group")) ? QStringLiteral("G1") : QStringLiteral("LX1"));
            CollectUnnamed(QAccessible::queryAccessibleInterface(m_window.get()), dialog, unnamed);
            continue;
        }
        // Each dialog is destroyed at the end of its iteration, before the next one is built.
        const std::unique_ptr<QWidget> widget = row.make();
        CollectUnnamed(QAccessible::queryAccessibleInterface(widget.get()), dialog, unnamed);
    }
    // On failure, prints one line per unnamed control in the form "dialog: id (Role)".
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u'\n').toStdString();
}

} // namespace
