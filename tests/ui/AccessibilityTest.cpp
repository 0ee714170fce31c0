/*
 * Checks accessibility across the main window and every dialog it can open. The fixture builds
 * CWinLumaslabDlg with three displays and a group. dialogs() lists one row per window, each with a
 * factory, and open() shows one row at a time after destroying the one before. The tests walk each
 * shown window's accessible tree, labels, read-only fields, mnemonics, Enter and Escape handling,
 * and Tab order. FocusTest compares pictures of self-painted controls taken with and without the
 * focus.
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
#include "fleet/CFleetDlg.h"
#include "fleet/CFleetLabelsDlg.h"
#include "groups/CCascadeWizardDlg.h"
#include "groups/CGroupConfigDlg.h"
#include "groups/CascadeTileRow.h"
#include "groups/GroupItem.h"
#include "programs/COptionsDlg.h"
#include "programs/CProgramEditDlg.h"
#include "programs/CProgramListDlg.h"
#include "programs/CUSBDriveSelectDlg.h"
#include "schedules/CAddScheduleItemDlg.h"
#include "schedules/CCopyScheduleDaysDlg.h"
#include "schedules/CEditScheduleDlg.h"
#include "schedules/CMultilineList.h"
#include "shell/CAboutDlg.h"
#include "shell/CProgressBarDlg.h"
#include "shell/CVirtualDeviceDlg.h"
#include "shell/CWinLumaslabDlg.h"
#include "shell/Clock.h"
#include "shell/UserPrompts.h"

#include "TestEnv.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMetaEnum>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

#include <algorithm>
#include <functional>
#include <map>
#include <string_view>

namespace {

// Builds a fresh record on each call. The serial also forms the name, so "LX1" gives "Display
// LX1".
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

// Roles a user operates directly. Nodes of any other role are not checked for a name, but their
// children are still walked.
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
    case QAccessible::ScrollBar:
        return true;
    default:
        return false;
    }
}

// Controls whose children are their own items, named by their text.
bool Composite(QAccessible::Role role)
{
    // These controls are checked themselves, but CollectUnnamed does not descend into their items.
    return role == QAccessible::List || role == QAccessible::Tree || role == QAccessible::Table
        || role == QAccessible::ComboBox || role == QAccessible::SpinBox;
}

QString RoleName(QAccessible::Role role)
{
    // The metaobject lookup is built once. valueToKey turns a role into its enum name, such as
    // "PushButton".
    static const QMetaEnum roles
        = QAccessible::staticMetaObject.enumerator(QAccessible::staticMetaObject.indexOfEnumerator("Role"));
    return QString::fromLatin1(roles.valueToKey(role));
}

// "<dialog>: <objectName> (<role>)" for every interactive control whose name says nothing: empty or
// only punctuation such as "...", "?" or an arrow.
void CollectUnnamed(QAccessibleInterface* node, const QString& dialog, QStringList& unnamed, int depth = 0)
{
    // The depth limit of 64 bounds the recursion on a very deep or looping accessible tree.
    if (!node || !node->isValid() || depth > 64)
        return;
    const QAccessible::Role role = node->role();
    if (Interactive(role)) {
        const QString name = node->text(QAccessible::Name);
        // A name counts as missing when it has no letter or digit. "..." and "?" are reported,
        // while "1" passes.
        if (std::none_of(name.begin(), name.end(), [](QChar c) { return c.isLetterOrNumber(); })) {
            // The object's name identifies the control, with its class name used when that is
            // empty. A node with no object gets an empty id.
            QString id = node->object() ? node->object()->objectName() : QString();
            if (id.isEmpty() && node->object())
                id = QString::fromLatin1(node->object()->metaObject()->className());
            unnamed << QStringLiteral("%1: %2 (%3)").arg(dialog, id, RoleName(role));
        }
    }
    if (Composite(role))
        return;
    for (int i = 0; i < node->childCount(); ++i)
        CollectUnnamed(node->child(i), dialog, unnamed, depth + 1);
}

QString Plain(QString text)
{
    // Removes every '&', so "Save &As" becomes "Save As" for comparisons and messages.
    return text.remove(u'&').trimmed();
}

bool HasLetter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

// Enter and Escape press these, so they need no letter of their own.
bool EnterOrEscapeButton(const QString& plain)
{
    // Compares the whole plain text, case-sensitively, so "Ok" or "Cancel all" still need a
    // mnemonic.
    static const QStringList keys = {QStringLiteral("OK"), QStringLiteral("Cancel"), QStringLiteral("Close"),
        QStringLiteral("Yes"), QStringLiteral("No")};
    return keys.contains(plain);
}

void CollectMenuFaults(QMenu* menu, const QString& dialog, QStringList& faults)
{
    if (!menu)
        return;
    // Each menu has its own letter map, so two different menus may reuse a letter.
    std::map<QKeySequence, QString> letters;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() || !action->isVisible())
            continue;
        const QString what
            = QStringLiteral("%1: menu %2, \"%3\"").arg(dialog, Plain(menu->title()), Plain(action->text()));
        // mnemonic() gives Alt plus the letter after '&', or an empty sequence when the text has
        // no '&'.
        const QKeySequence letter = QKeySequence::mnemonic(action->text());
        if (letter.isEmpty())
            faults << what + QStringLiteral(" has no mnemonic");
        else if (!letters.emplace(letter, what).second)
            faults << what + QStringLiteral(" shares its letter with ") + letters[letter];
        // Submenus are checked recursively, each with a fresh map. A null menu returns at once.
        CollectMenuFaults(action->menu(), dialog, faults);
    }
}

// Every command with a text has a mnemonic (but those Enter and Escape press), and no two commands of one
// window share a letter: a shared letter only moves the focus.
void CollectMnemonicFaults(QWidget* top, const QString& dialog, QStringList& faults)
{
    // One map per window covers menu bar titles and push buttons, so a button clashing with a menu
    // title is reported. Items inside menus are checked only by CollectMenuFaults.
    std::map<QKeySequence, QString> commands;
    auto claim = [&](const QKeySequence& letter, const QString& what) {
        const auto [known, fresh] = commands.emplace(letter, what);
        if (!fresh)
            faults << QStringLiteral("%1: %2 and %3 share %4").arg(dialog, known->second, what, letter.toString());
    };
    for (QMenuBar* bar : top->findChildren<QMenuBar*>()) {
        for (QAction* menu : bar->actions()) {
            const QKeySequence letter = QKeySequence::mnemonic(menu->text());
            if (letter.isEmpty())
                faults << QStringLiteral("%1: menu \"%2\" has no mnemonic").arg(dialog, Plain(menu->text()));
            else
                claim(letter, QStringLiteral("menu \"%1\"").arg(Plain(menu->text())));
            CollectMenuFaults(menu->menu(), dialog, faults);
        }
    }
    for (QAbstractButton* button : top->findChildren<QAbstractButton*>()) {
        // The toolbar repeats menu commands; symbol buttons are named for screen readers and reached by Tab.
        if (!button->isVisibleTo(top) || qobject_cast<QToolBar*>(button->parentWidget()) || !HasLetter(button->text())
            || EnterOrEscapeButton(Plain(button->text())))
            continue;
        // Check boxes and radio buttons must have a mnemonic, but only push buttons claim their
        // letter. A check box may share a letter with a button without a fault.
        const QString what = QStringLiteral("%1 \"%2\"").arg(button->objectName(), Plain(button->text()));
        const QKeySequence letter = QKeySequence::mnemonic(button->text());
        if (letter.isEmpty())
            faults << QStringLiteral("%1: %2 has no mnemonic").arg(dialog, what);
        else if (qobject_cast<QPushButton*>(button))
            claim(letter, what);
    }
}

// What a screen reader says with a value label: the captions that label it and its description.
QStringList CaptionsOf(QWidget* label)
{
    QStringList captions;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    if (!accessible)
        return captions;
    // Each relation pair's first member is the interface that labels this one, and its name is
    // compared after Plain.
    for (const auto& relation : accessible->relations(QAccessible::Label))
        captions << Plain(relation.first->text(QAccessible::Name));
    // The description is appended even when empty.
    captions << accessible->text(QAccessible::Description);
    return captions;
}

// The controls Tab stops at, in the order the window's focus chain holds them. Of a row of radio buttons
// Tab stops at the chosen one; the arrow keys reach the others.
QList<QWidget*> TabStops(QWidget* top)
{
    QList<QWidget*> stops;
    QWidget* widget = top;
    // Walks the focus chain once around, starting and ending at top.
    while ((widget = widget->nextInFocusChain()) != top) {
        // Excluded are widgets with a focus proxy and widgets from other windows that share the
        // chain.
        if ((widget->focusPolicy() & Qt::TabFocus) && widget->isVisible() && widget->isEnabled()
            && !widget->focusProxy() && widget->window() == top) {
            const auto* radio = qobject_cast<QRadioButton*>(widget);
            // An unchecked radio button is not a Tab stop, so it is left out.
            if (!radio || radio->isChecked())
                stops << widget;
        }
    }
    return stops;
}

QString Describe(const QWidget* widget)
{
    return widget
        ? QStringLiteral("%1 (%2)").arg(widget->objectName(), QString::fromLatin1(widget->metaObject()->className()))
        : QStringLiteral("nothing");
}

// One window under test. dialog names it in failure messages and, for rows without a factory, also
// chooses the main window's selection.
struct DialogRow {
    const char* dialog;
    std::function<std::unique_ptr<QWidget>()> make; // null: the main window itself, as it is at this row
    const char* enter = ""; // the button Enter presses when the dialog opens; empty: none
    bool escapeCloses = true;
};

// Work that never ends by itself, so the progress dialog stays in its running state.
class IdleWork final : public CProgressBarHandler {
public:
    // Both overrides do nothing, so the progress dialog never receives progress or a finish and
    // stays running.
    void SetProgressWindow(WindowHandle) override { }
    void StartTask(void*) override { }
};

// The main window with a display and a group listed, and what the panels hand their dialogs.
class AccessibilityTest : public testing::Test {
protected:
    // m_record is declared before m_queue, so it is already built when the queue is made from it.
    AccessibilityTest() : m_record(Display("LX1")), m_queue(m_record)
    {
        MainWindowServices services(m_prompts, m_desktop, m_counter, SystemClock());
        // The lambda reads m_groups when called, so the group stored after construction is what
        // the window loads.
        services.loadGroups = [this] { return m_groups; };
        // Any dialog the main window runs itself returns Rejected at once, so opening a panel
        // never blocks the test.
        services.runDialog = [](QDialog&) { return int(QDialog::Rejected); };
        m_window = std::make_unique<CWinLumaslabDlg>(services);
        m_window->resize(900, 600);
        NotifyMainWindow(Display("LX1"));
        NotifyMainWindow(Display("LX2"));
        NotifyMainWindow(Display("LX3"));
        GroupItem group;
        group.sn = "G1";
        group.name = "Shop";
        group.model = "Group";
        group.type = RecordGroup;
        group.action = ActionFound;
        // The member records carry only a serial, enough to tie the group to LX2 and LX3 notified
        // above.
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
        // Column 2 holds the serial, and each matching top-level row is activated as if
        // double-clicked.
        auto* list = m_window->findChild<QTreeWidget*>(QStringLiteral("deviceList"));
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            if (list->topLevelItem(row)->text(2) == sn)
                Q_EMIT list->itemActivated(list->topLevelItem(row), 0);
        }
    }

    // The window as it is at the row, or the row's dialog, shown and active.
    QWidget* open(const DialogRow& row)
    {
        // The previous row's dialog is destroyed before the next is built, so at most one row
        // dialog exists.
        m_dialog.reset();
        QWidget* top = m_window.get();
        if (row.make) {
            m_dialog = row.make();
            top = m_dialog.get();
        } else {
            // A factory-less row whose name ends in "group" selects G1; any other selects display
            // LX1.
            showRow(QString::fromLatin1(row.dialog).endsWith(QStringLiteral("group")) ? QStringLiteral("G1")
                                                                                      : QStringLiteral("LX1"));
        }
        top->show();
        // Activating the window and processing events lets visibility and focus settle before a
        // test inspects them.
        QApplication::setActiveWindow(top);
        QCoreApplication::processEvents();
        return top;
    }

    QWidget* panel(const char* name) const { return m_window->findChild<QWidget*>(QString::fromLatin1(name)); }

    // One row per dialog reachable from the main window, built as the panel or window that opens it does.
    std::vector<DialogRow> dialogs()
    {
        // These targets are filled on every call. The group gets two copies of m_record, and the
        // second has a null queue.
        m_single.display = &m_queue;
        m_group.group = true;
        m_group.display = &m_queue;
        m_group.members = {m_record, m_record};
        m_group.memberQueues = {&m_queue, nullptr};
        m_newProgram.deviceMode = true;
        m_newProgram.displayWidth = 320;
        m_newProgram.displayHeight = 960;
        // Row order matters. The rows before "main window with a group" look up devicePanel while
        // LX1 is selected, and the rows after it use groupPanel. panel() runs only when open()
        // calls a factory, not when this list is built.
        return {
            {"main window with a display", nullptr},
            {"CAdvancedSettings",
                [this] {
                    return std::make_unique<CAdvancedSettings>(
                        panel("devicePanel"), m_prompts, SystemClock(), m_queue, QStringLiteral("Program 1"));
                }},
            {"CDateTimeDlg",
                [this] { return std::make_unique<CDateTimeDlg>(panel("devicePanel"), SystemClock(), m_queue); }, "OK"},
            {"CNetworkDlg", [this] { return std::make_unique<CNetworkDlg>(panel("devicePanel"), m_prompts, m_queue); }},
            {"CWifiSearchDlg", [this] { return std::make_unique<CWifiSearchDlg>(panel("devicePanel")); }, "OK"},
            {"CConnectionDetails",
                [this] { return std::make_unique<CConnectionDetails>(panel("devicePanel"), m_queue); }, "OK"},
            {"CIdentityDlg", [this] { return std::make_unique<CIdentityDlg>(panel("devicePanel"), m_queue); }, "Close"},
            {"CDeviceRenameDlg",
                [this] {
                    return std::make_unique<CDeviceRenameDlg>(panel("devicePanel"), m_prompts, QStringLiteral("Lobby"));
                },
                "OK"},
            {"CResetOptionsDlg", [this] { return std::make_unique<CResetOptionsDlg>(panel("devicePanel")); }, "OK"},
            {"CProgramListDlg",
                [this] {
                    return std::make_unique<CProgramListDlg>(
                        panel("devicePanel"), m_prompts, ProgramListMode::Device, &m_queue);
                }},
            {"CProgramEditDlg",
                [this] { return std::make_unique<CProgramEditDlg>(panel("devicePanel"), m_prompts, m_newProgram); },
                "Save"},
            {"CEditScheduleDlg",
                [this] {
                    return std::make_unique<CEditScheduleDlg>(panel("devicePanel"), m_prompts, SystemClock(), m_single);
                },
                "Add"},
            {"CAddScheduleItemDlg",
                [this] {
                    return std::make_unique<CAddScheduleItemDlg>(
                        panel("devicePanel"), m_prompts, SystemClock(), m_single);
                },
                "OK"},
            {"CCopyScheduleDaysDlg",
                [this] {
                    ScheduleItem once;
                    once.start = AutomationDate::fromParts(2024, 2, 20, 12, 0);
                    once.end = AutomationDate::fromParts(2024, 2, 20, 13, 0);
                    once.program = "Spring Sale";
                    return std::make_unique<CCopyScheduleDaysDlg>(panel("devicePanel"), m_prompts, once);
                },
                "OK"},
            {"CAboutDlg", [this] { return std::make_unique<CAboutDlg>(m_window.get(), m_desktop); }, "OK"},
            {"CVirtualDeviceDlg",
                [this] { return std::make_unique<CVirtualDeviceDlg>(m_window.get(), m_prompts, m_counter); }, "OK"},
            {"CAddDisplayDlg", [this] { return std::make_unique<CAddDisplayDlg>(m_window.get(), m_prompts); }, "Add"},
            {"CFleetDlg",
                [this] {
                    // The fleet record is inserted only when the row is opened, not when the list
                    // is built.
                    m_fleetRecords[QStringLiteral("LX1")] = m_record;
                    return std::make_unique<CFleetDlg>(
                        m_window.get(), m_prompts, SystemClock(), FleetSources(m_fleetRecords, m_fleetQueues));
                },
                "", false},
            {"CFleetLabelsDlg",
                [this] {
                    return std::make_unique<CFleetLabelsDlg>(m_window.get(), m_prompts,
                        QStringList{QStringLiteral("Lobby"), QStringLiteral("Window")},
                        std::vector<DisplayLabels>{{QStringLiteral("Lobby"), {QStringLiteral("window")}},
                            {QStringLiteral("Street"), {QStringLiteral("Window"), QStringLiteral("sale")}}});
                },
                "OK"},
            {"CNetworkResetDrive", [this] { return std::make_unique<CNetworkResetDrive>(m_window.get(), m_prompts); },
                "Create"},
            {"COptionsDlg", [this] { return std::make_unique<COptionsDlg>(m_window.get(), m_prompts); }, "OK"},
            {"CUSBDriveSelectDlg",
                [this] {
                    return std::make_unique<CUSBDriveSelectDlg>(m_window.get(), m_prompts, QStringLiteral("Program 1"),
                        [] { return std::vector<RemovableDrive>(); });
                },
                "OK"},
            {"CProgressBarDlg",
                [this] { return std::make_unique<CProgressBarDlg>(m_window.get(), m_idleWork, nullptr); }, "", false},
            {"question box",
                [this] {
                    return MakeMessageBox(m_window.get(), QStringLiteral("Lumaslab"), QStringLiteral("Continue?"),
                        UserPrompts::Buttons::YesNo, UserPrompts::Icon::Question);
                },
                "Yes"},
            {"message box",
                [this] {
                    return MakeMessageBox(m_window.get(), QStringLiteral("Lumaslab"), QStringLiteral("Done."),
                        UserPrompts::Buttons::OkCancel, UserPrompts::Icon::Information);
                },
                "OK"},
            {"main window with a group", nullptr},
            {"CProgramListDlg for a group",
                [this] {
                    return std::make_unique<CProgramListDlg>(
                        panel("groupPanel"), m_prompts, ProgramListMode::Group, nullptr, m_group.members);
                }},
            {"CEditScheduleDlg for a group",
                [this] {
                    return std::make_unique<CEditScheduleDlg>(panel("groupPanel"), m_prompts, SystemClock(), m_group);
                },
                "Add"},
            {"CCascadeWizardDlg",
                [this] {
                    std::vector<DeviceItem> displays;
                    for (const char* sn : {"LX2", "LX3"}) {
                        DeviceItem record = Display(sn);
                        m_devices[QString::fromLatin1(sn)] = record;
                        displays.push_back(record);
                    }
                    return std::make_unique<CCascadeWizardDlg>(
                        m_window.get(), m_prompts, SystemClock(), m_queues, m_devices, displays);
                },
                "Next"},
        };
    }

    ScriptedPrompts m_prompts;
    RecordingDesktop m_desktop;
    VirtualDeviceCounter m_counter;
    std::map<std::string, GroupItem> m_groups;
    std::unique_ptr<CWinLumaslabDlg> m_window;
    DeviceItem m_record;
    DeviceQueue m_queue;
    DeviceQueues m_queues;
    DeviceTable m_devices;
    ScheduleTarget m_single;
    ScheduleTarget m_group;
    ProgramEditInputs m_newProgram;
    IdleWork m_idleWork;
    DeviceTable m_fleetRecords;
    DeviceQueues m_fleetQueues;
    std::unique_ptr<QWidget> m_dialog;
};

// Every interactive control has a name, and no text is hidden behind a name given to its label.
TEST_F(AccessibilityTest, EveryInteractiveControlHasAName)
{
    QStringList unnamed;
    for (const DialogRow& row : dialogs()) {
        const QString dialog = QString::fromLatin1(row.dialog);
        QWidget* top = open(row);
        CollectUnnamed(QAccessible::queryAccessibleInterface(top), dialog, unnamed);
        for (const QLabel* label : top->findChildren<QLabel*>()) {
            // A label with both text and an accessible name is flagged, because the name replaces
            // the text for a screen reader.
            if (!label->text().isEmpty() && !label->accessibleName().isEmpty())
                unnamed << QStringLiteral("%1: %2 is read as \"%3\", not its text")
                               .arg(dialog, label->objectName(), label->accessibleName());
        }
    }
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(u'\n').toStdString();
}

// A field the user cannot type into is said to be read-only, never editable.
TEST_F(AccessibilityTest, ReadOnlyFieldsAreAnnouncedReadOnly)
{
    QStringList faults;
    QStringList checked;
    for (const DialogRow& row : dialogs()) {
        const QString dialog = QString::fromLatin1(row.dialog);
        QWidget* top = open(row);
        for (QWidget* field : top->findChildren<QWidget*>()) {
            // Widgets without a readOnly property give an invalid variant and are skipped, and so
            // are disabled fields.
            const QVariant readOnly = field->property("readOnly");
            if (!readOnly.isValid() || !readOnly.toBool() || !field->isEnabled())
                continue;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(field);
            if (!accessible)
                continue;
            const QAccessible::State state = accessible->state();
            checked << QStringLiteral("%1: %2").arg(dialog, field->objectName());
            if (!state.readOnly || state.editable)
                faults << QStringLiteral("%1: %2 (%3) is announced as editable")
                              .arg(dialog, field->objectName(), RoleName(accessible->role()));
        }
    }
    // Requires that the walk reached one known read-only field, so an empty fault list cannot come
    // from a walk that found nothing.
    EXPECT_TRUE(checked.contains(QStringLiteral("CCascadeWizardDlg: shiftEdit"))) << checked.join(u'\n').toStdString();
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

TEST_F(AccessibilityTest, ValueLabelsAreTiedToTheirCaptions)
{
    struct Case {
        const char* dialog;
        const char* label;
        const char* caption;
    };
    const Case cases[] = {
        {"main window with a display", "nameLabel", "Name:"},
        {"main window with a display", "serialNumberLabel", "Serial Number:"},
        {"main window with a display", "modelLabel", "Model:"},
        {"main window with a display", "resolutionLabel", "Resolution:"},
        {"main window with a display", "brightnessPercentLabel", "Brightness"},
        {"main window with a display", "connectionTypeLabel", "Connection Type:"},
        {"main window with a display", "ipAddressLabel", "IP Address:"},
        {"CAdvancedSettings", "offsetXRangeLabel", "Horizontal Offset (X) pixels"},
        {"CAdvancedSettings", "offsetYRangeLabel", "Vertical Offset (Y) pixels"},
        {"CAdvancedSettings", "colorTemperatureMinLabel", "Color Temperature"},
        {"CAdvancedSettings", "clockLabel", "Lumaslab Time:"},
        {"CConnectionDetails", "statusLabel", "Status:"},
        {"CConnectionDetails", "macLabel", "MAC Address:"},
        {"CEditScheduleDlg", "clockLabel", "Time on device:"},
        {"main window with a group", "memberCountLabel", "Members:"},
    };
    const std::vector<DialogRow> rows = dialogs();
    for (const Case& test : cases) {
        // Each case opens its row afresh. A row name missing from dialogs() stops the test at the
        // ASSERT.
        const auto row = std::find_if(
            rows.begin(), rows.end(), [&](const DialogRow& r) { return std::string_view(r.dialog) == test.dialog; });
        ASSERT_NE(row, rows.end()) << test.dialog;
        QWidget* top = open(*row);
        auto* label = top->findChild<QLabel*>(QString::fromLatin1(test.label));
        ASSERT_NE(label, nullptr) << test.dialog << ": " << test.label;
        // The caption must equal a labelling name after Plain, or else the description exactly.
        EXPECT_TRUE(CaptionsOf(label).contains(QString::fromLatin1(test.caption)))
            << test.dialog << ": " << test.label << " comes with " << CaptionsOf(label).join(u'|').toStdString();
    }
}

TEST_F(AccessibilityTest, CommandsHaveMnemonics)
{
    QStringList faults;
    // Every row is opened in list order, and each window is checked with its own letter map.
    for (const DialogRow& row : dialogs())
        CollectMnemonicFaults(open(row), QString::fromLatin1(row.dialog), faults);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

TEST_F(AccessibilityTest, EnterPressesTheDefaultButtonAndEscapeCloses)
{
    QStringList faults;
    for (const DialogRow& row : dialogs()) {
        // Factory-less rows are the main window itself and are skipped.
        if (!row.make)
            continue;
        QWidget* window = open(row);
        auto* dialog = qobject_cast<QDialog*>(window);
        // A window of its own (the fleet view) has no default button and stays on Escape.
        if (!dialog && qobject_cast<QMainWindow*>(window) && !*row.enter && !row.escapeCloses)
            continue;
        ASSERT_NE(dialog, nullptr) << row.dialog;
        QString enter;
        // The last visible default button found wins. None leaves the text empty, which matches
        // rows whose enter is "".
        for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
            if (button->isDefault() && button->isVisible())
                enter = Plain(button->text());
        }
        if (enter != QString::fromLatin1(row.enter))
            faults << QStringLiteral("%1: Enter presses \"%2\"").arg(QString::fromLatin1(row.dialog), enter);
        // Escape goes to the focused widget, so the key passes through the same handling as a
        // user's press.
        QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : dialog;
        QTest::keyClick(focus, Qt::Key_Escape);
        // A fault when visibility matches escapeCloses: the dialog is still open but should have
        // closed, or it closed but should have stayed.
        if (dialog->isVisible() == row.escapeCloses)
            faults << QStringLiteral("%1: Escape %2")
                          .arg(QString::fromLatin1(row.dialog),
                              row.escapeCloses ? QStringLiteral("leaves it open")
                                               : QStringLiteral("abandons the work"));
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// Tab goes through every control and comes back where it started: nothing unreachable, nothing that keeps
// the focus.
TEST_F(AccessibilityTest, TabVisitsEveryControlOnce)
{
    QStringList faults;
    for (const DialogRow& row : dialogs()) {
        const QString dialog = QString::fromLatin1(row.dialog);
        QWidget* top = open(row);
        const QList<QWidget*> stops = TabStops(top);
        if (stops.isEmpty())
            continue;
        stops.first()->setFocus(Qt::TabFocusReason);
        // Date and time fields take a Tab per section before they let go.
        QSet<QWidget*> visited;
        // Allows four Tabs per stop for multi-section date and time fields. The loop ends early
        // once focus is back at the first stop after visiting some other widget.
        for (int i = 0; i < 4 * stops.size(); ++i) {
            visited << QApplication::focusWidget();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == stops.first() && visited.size() > 1)
                break;
        }
        // Ending anywhere but the first stop means Tab is caught in a cycle or held by one
        // control.
        if (QApplication::focusWidget() != stops.first())
            faults << QStringLiteral("%1: Tab never comes back; it stays at %2")
                          .arg(dialog, Describe(QApplication::focusWidget()));
        // Each stop found in the focus chain must have received focus at least once during the
        // walk.
        for (QWidget* stop : stops) {
            if (!visited.contains(stop))
                faults << QStringLiteral("%1: Tab never reaches %2").arg(dialog, Describe(stop));
        }
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(u'\n').toStdString();
}

// The controls that paint themselves show where the keyboard focus is.
TEST(FocusTest, SelfPaintedControlsShowTheFocus)
{
    // Each case gets its own window with an extra button to hold the focus first. The control's
    // picture must change when it takes the focus.
    struct Case {
        const char* control;
        std::function<QWidget*(QWidget& window)> make;
    };
    const Case cases[] = {
        {"calendar",
            [](QWidget& window) {
                auto* calendar = new CMultilineList(&window);
                calendar->SetGridSize(3, 4);
                for (int row = 0; row < 4; ++row)
                    calendar->SetRowLabel(row, QStringLiteral("%1:00 AM").arg(row + 1));
                return calendar;
            }},
        {"cascade tiles",
            [](QWidget& window) {
                auto* tiles = new CascadeTileRow(&window);
                tiles->setTiles({{QStringLiteral("Left"), QStringLiteral("LX1")},
                    {QStringLiteral("Right"), QStringLiteral("LX2")}});
                return tiles;
            }},
    };
    for (const Case& test : cases) {
        QWidget window;
        auto* other = new QPushButton(QStringLiteral("Other"), &window);
        QWidget* control = test.make(window);
        // Fixed geometry keeps both grabs the same size, so any difference comes from the focus
        // drawing.
        control->setGeometry(0, 40, 400, 200);
        other->setGeometry(0, 0, 80, 30);
        window.resize(400, 240);
        window.show();
        QApplication::setActiveWindow(&window);
        // The focus is put on the other button first, so the first grab shows the control without
        // the focus.
        other->setFocus();
        QCoreApplication::processEvents();
        const QImage unfocused = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_TRUE(control->hasFocus()) << test.control;
        // QImage comparison is pixel by pixel, so only a visible change in drawing passes.
        EXPECT_NE(control->grab().toImage(), unfocused) << test.control << " looks the same with the focus";
    }
}

} // namespace
