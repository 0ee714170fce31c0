/*
 * Main window: a device list fed by device notices, with a start screen, a device panel and a
 * group panel stacked beside it. handleDeviceNotice parses each notice into m_devices and then
 * adds, updates or removes the matching row. m_groupMembership is rebuilt from the stored groups
 * and hides each group member's row, so a member is reached only through its group. A heartbeat
 * timer ages each display's record and sends a lost notice for rows that go unheard. New displays
 * get a first refresh through a scheduler that limits how many run at once.
 */
#include "CWinLumaslabDlg.h"

#include "CAboutDlg.h"
#include "CVirtualDeviceDlg.h"
#include "DesktopActions.h"
#include "ListColumns.h"
#include "UserPrompts.h"
#include "comm/RefreshDevice.h"
#include "config/CDeviceConfigDlg.h"
#include "config/CDeviceRenameDlg.h"
#include "config/CNetworkResetDrive.h"
#include "devices/CAddDisplayDlg.h"
#include "devices/DeviceNotice.h"
#include "devices/DisplayAddressBook.h"
#include "devices/DisplayLabels.h"
#include "fleet/CFleetDlg.h"
#include "groups/CCascadeWizardDlg.h"
#include "groups/CGroupConfigDlg.h"
#include "groups/GroupCommands.h"
#include "groups/GroupItem.h"
#include "groups/GroupStore.h"
#include "programs/COptionsDlg.h"
#include "programs/CProgramListDlg.h"
#include "shell/AppVersion.h"
#include "shell/BackgroundWorker.h"
#include "shell/Clock.h"
#include "shell/JsonUtil.h"
#include "shell/Log.h"
#include "shell/SiteLinks.h"
#include "shell/TextUtil.h"

#include "ui_CWinLumaslabDlg.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QIcon>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kNameColumn = 0;
constexpr int kModelColumn = 1;
// The SN column is hidden and holds each row's key; findRow and the record lookups in m_devices
// match rows by it.
constexpr int kSnColumn = 2;
// The timer fires every 30 s, so three missed checks mean about 90 s without word from a display.
constexpr int kHeartbeatIntervalMs = 30000;
constexpr int kMissedChecksBeforeRemoval = 3;
// A twentieth of the available width is left for the window frame, and a tenth of the height for
// the title bar.
constexpr int kFrameShare = 20; // of the screen's width
constexpr int kTitleBarShare = 10; // of its height
// First refreshes handed out at once: as many as may talk to their displays at once.
constexpr std::size_t kMostFirstRefreshesAtOnce = kMostRefreshesAtOnce;

QIcon RowIcon(int recordType)
{
    // Groups and cascades get their own icons; any other record type, unknown ones included, shows
    // the display icon.
    switch (recordType) {
    case RecordCascade:
        return QIcon(QStringLiteral(":/icons/cascade.svg"));
    case RecordGroup:
        return QIcon(QStringLiteral(":/icons/group.svg"));
    default:
        return QIcon(QStringLiteral(":/icons/display.svg"));
    }
}

bool IsGroupRecord(const DeviceInfo& record)
{
    return record.type == RecordGroup || record.type == RecordCascade;
}

} // namespace

CWinLumaslabDlg::CWinLumaslabDlg(MainWindowServices services, QWidget* parent)
    : QMainWindow(parent),
      m_ui(std::make_unique<Ui::CWinLumaslabDlg>()),
      m_services(std::move(services)),
      m_queues(m_services.clock),
      m_firstRefreshes(kMostFirstRefreshesAtOnce)
{
    m_ui->setupUi(this);
    setWindowTitle(QStringLiteral("Lumaslab ") + QString::fromLatin1(kVersionText));
    setWindowIcon(QIcon(QStringLiteral(":/icons/lumaslab.svg")));
    // The tool bar's overflow button, shown in a narrow window, comes from Qt without a name.
    if (auto* more = m_ui->mainToolBar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button")))
        more->setAccessibleName(QStringLiteral("More commands"));
    // The list and the panels are filled in before the window is sized, so fitToScreen's minimum
    // size hint covers the finished layout.
    setUpList();
    setUpCommands();
    setUpStartScreen();
    setUpDevicePanel();
    showPanel(Panel::StartScreen);
    m_ui->panelScrollArea->verticalScrollBar()->setAccessibleName(QStringLiteral("Panel, vertical"));
    m_ui->panelScrollArea->horizontalScrollBar()->setAccessibleName(QStringLiteral("Panel, horizontal"));
    fitToScreen();

    // The timer is parented to the window, so Qt deletes it together with the window.
    auto* heartbeat = new QTimer(this);
    heartbeat->setObjectName(QStringLiteral("heartbeatTimer"));
    connect(heartbeat, &QTimer::timeout, this, &CWinLumaslabDlg::checkHeartbeats);
    heartbeat->start(kHeartbeatIntervalMs);

    m_messageTarget
        = MessageTarget::create(this, [this](unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
              return handleMessage(message, wParam, lParam);
          });
    // From here on, notices sent to the main window target arrive in handleMessage; stopMessages
    // undoes this.
    SetMainWindowTarget(m_messageTarget);
}

CWinLumaslabDlg::~CWinLumaslabDlg()
{
    stopMessages();
}

void CWinLumaslabDlg::start()
{
    // Membership is known before any group or discovery notice arrives, so a member display that
    // is found first is already kept out of the list.
    rebuildGroupMembership();
    if (m_services.loadGroups) {
        // Each stored group is passed to NotifyMainWindow, so it reaches the list the same way as
        // a discovered device.
        for (const auto& [sn, group] : m_services.loadGroups())
            NotifyMainWindow(group);
    }
    if (m_services.startDiscovery)
        m_services.startDiscovery();
}

void CWinLumaslabDlg::stopMessages()
{
    // The global target is cleared only while it still points at this window, so a target set by
    // someone else stays in place.
    if (MainWindowTarget() == m_messageTarget)
        SetMainWindowTarget({});
    m_messageTarget->detach();
    m_devicePanel->stopMessages();
}

void CWinLumaslabDlg::setUpList()
{
    QTreeWidget* list = m_ui->deviceList;
    list->setColumnWidth(kNameColumn, 105);
    list->setColumnWidth(kModelColumn, 70);
    // The SN column is given no width and is hidden: it keeps each row's key without showing it.
    list->setColumnWidth(kSnColumn, 0);
    list->setColumnHidden(kSnColumn, true);
    ScaleListColumnsForDpi(*list, logicalDpiX());
    // Names get whatever room the window gives the list; models are short and shown whole.
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    // Wide enough for every model listed, kept so by the rows as they change: resizing to contents measures
    // every row on every change, which a fleet of a thousand displays turns into most of the window's time.
    list->header()->setSectionResizeMode(kModelColumn, QHeaderView::Fixed);
    // The designed, DPI-scaled width is kept as the floor; countModel never sets the column
    // narrower than this.
    m_modelColumnBase = list->columnWidth(kModelColumn);
    // Clicks on the empty part of the list reach eventFilter through this filter.
    list->viewport()->installEventFilter(this);
    // Both activation and a single click choose the row, so the keyboard and the mouse both open
    // the row's panel.
    connect(list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { activateRow(item); });
    connect(list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { activateRow(item); });
}

void CWinLumaslabDlg::openFleetView()
{
    // The fleet view is built once, on the first open, and then kept; later calls only bring it to
    // the front.
    if (!m_fleetView) {
        FleetSources sources(m_devices, m_queues);
        sources.rememberedAddresses = [] { return LoadDisplayAddresses(); };
        sources.labels = [] { return LoadDisplayLabels(); };
        if (m_services.loadGroups) {
            // The stored displays are the members of every stored group, flattened into one list.
            sources.storedDisplays = [load = m_services.loadGroups] {
                std::vector<DeviceInfo> members;
                for (const auto& [sn, group] : load())
                    members.insert(members.end(), group.members.begin(), group.members.end());
                return members;
            };
        }
        sources.runDialog = m_services.runDialog;
        sources.open = [this](const std::string& sn) { openDisplay(sn); };
        sources.makeGroup
            = [this](std::vector<DeviceItem> displays, QWidget* parent) { makeGroupOf(displays, parent); };
        m_fleetView = std::make_unique<CFleetDlg>(this, m_services.prompts, m_services.clock, std::move(sources));
        // The signals are connected once, at creation, so notices and refreshes keep reaching the
        // fleet view while it is hidden.
        connect(this, &CWinLumaslabDlg::deviceNoticed, m_fleetView.get(), &CFleetDlg::displayNoticed);
        connect(this, &CWinLumaslabDlg::displayRefreshed, m_fleetView.get(), &CFleetDlg::displayRefreshed);
    }
    m_fleetView->show();
    m_fleetView->raise();
    m_fleetView->activateWindow();
}

void CWinLumaslabDlg::setUpCommands()
{
    connect(m_ui->groupAction, &QAction::triggered, this, &CWinLumaslabDlg::makeGroup);
    connect(m_ui->fleetOverviewAction, &QAction::triggered, this, &CWinLumaslabDlg::openFleetView);
    connect(m_ui->cascadeAction, &QAction::triggered, this, &CWinLumaslabDlg::makeCascade);
    connect(m_ui->schedulesAction, &QAction::triggered, this, [this] {
        // The schedule opens for whichever panel is shown; the start screen means nothing is
        // chosen yet.
        switch (visiblePanel()) {
        case Panel::Device:
            m_devicePanel->openSchedule();
            break;
        case Panel::Group:
            m_groupPanel->openSchedule();
            break;
        case Panel::StartScreen:
            m_services.prompts.info(this, QStringLiteral("Lumaslab"),
                QStringLiteral("Choose a display or a group in the device list first: its schedule opens."));
            break;
        }
    });
    connect(m_ui->customWallpaperAction, &QAction::triggered, this, [this] {
        // Each of these dialogs is modal and lives only for the length of its exec call.
        COptionsDlg dialog(this, m_services.prompts);
        dialog.exec();
    });
    connect(m_ui->programManagementAction, &QAction::triggered, this, [this] {
        CProgramListDlg dialog(this, m_services.prompts, ProgramListMode::Plain);
        dialog.exec();
    });
    connect(m_ui->addVirtualDeviceAction, &QAction::triggered, this, [this] {
        CVirtualDeviceDlg dialog(this, m_services.prompts, m_services.virtualDevices);
        dialog.exec();
    });
    connect(m_ui->addDisplayByAddressAction, &QAction::triggered, this, [this] {
        CAddDisplayDlg dialog(this, m_services.prompts);
        dialog.exec();
    });
    connect(m_ui->networkUsbDriveAction, &QAction::triggered, this, [this] {
        CNetworkResetDrive dialog(this, m_services.prompts);
        dialog.exec();
    });
    connect(m_ui->aboutAction, &QAction::triggered, this, [this] {
        CAboutDlg dialog(this, m_services.desktop);
        dialog.exec();
    });
    connect(m_ui->userManualAction, &QAction::triggered, this,
        [this] { OpenUserManual(this, m_services.prompts, m_services.desktop); });
    connect(m_ui->checkUpdateAction, &QAction::triggered, this,
        [this] { RunUpdateCheck(this, m_services.prompts, m_services.desktop, m_services.fetchPage); });
    connect(m_ui->videoConverterAction, &QAction::triggered, this,
        [this] { LaunchVideoConverter(this, m_services.prompts, m_services.desktop, m_services.applicationFolder); });
    // The language has one choice and stays checked.
    connect(m_ui->englishAction, &QAction::triggered, m_ui->englishAction,
        [this] { m_ui->englishAction->setChecked(true); });
}

void CWinLumaslabDlg::setUpStartScreen()
{
    m_ui->productPictureLabel->setPixmap(QIcon(QStringLiteral(":/pictures/start-screen.svg")).pixmap(QSize(420, 300)));
    const QString site = SiteUrl();
    m_ui->siteLinkLabel->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(site.toHtmlEscaped()));
    m_ui->siteLinkLabel->setToolTip(QStringLiteral("Norvane"));
    connect(m_ui->siteLinkLabel, &QLabel::linkActivated, this,
        [this](const QString& url) { OpenAddress(this, m_services.prompts, m_services.desktop, url); });
}

// The designed size where the screen has room for it. A small or scaled screen gets what is left once the
// frame and the title bar have their room, and the panels scroll instead.
void CWinLumaslabDlg::fitToScreen()
{
    const QScreen* shown = screen();
    // Without a screen, the designed size stays as it is.
    if (!shown)
        return;
    const QSize available = shown->availableGeometry().size();
    // Example: a 1920x1040 available area leaves 1920-96 by 1040-104, which is 1824x936. The
    // window keeps the smaller of that and its current size, but never goes below its minimum size
    // hint.
    const QSize room = available - QSize(available.width() / kFrameShare, available.height() / kTitleBarShare);
    resize(size().boundedTo(room).expandedTo(minimumSizeHint()));
}

void CWinLumaslabDlg::setUpDevicePanel()
{
    // Each panel is owned here through a unique_ptr and placed in its stack page's layout. The
    // device panel's own stopMessages is called from this window's stopMessages.
    m_devicePanel = std::make_unique<CDeviceConfigDlg>(
        m_ui->devicePanelPage, m_services.prompts, m_services.clock, m_queues, m_services.runDialog);
    m_devicePanel->setObjectName(QStringLiteral("devicePanel"));
    m_ui->devicePanelLayout->addWidget(m_devicePanel.get());
    connect(this, &CWinLumaslabDlg::deviceActivated, m_devicePanel.get(), &CDeviceConfigDlg::showDevice);
    // deviceNoticed goes to both panels, so each can react when its display, or a member of its
    // group, is heard from.
    connect(this, &CWinLumaslabDlg::deviceNoticed, m_devicePanel.get(), &CDeviceConfigDlg::displayNoticed);

    m_groupPanel = std::make_unique<CGroupConfigDlg>(
        m_ui->groupPanelPage, m_services.prompts, m_services.clock, m_queues, m_services.runDialog);
    m_groupPanel->setObjectName(QStringLiteral("groupPanel"));
    m_ui->groupPanelLayout->addWidget(m_groupPanel.get());
    connect(this, &CWinLumaslabDlg::groupActivated, m_groupPanel.get(), &CGroupConfigDlg::showGroup);
    connect(this, &CWinLumaslabDlg::deviceNoticed, m_groupPanel.get(), &CGroupConfigDlg::memberNoticed);
}

std::vector<DeviceItem> CWinLumaslabDlg::selectedDisplays() const
{
    std::vector<DeviceItem> displays;
    for (int row = 0; row < m_ui->deviceList->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = m_ui->deviceList->topLevelItem(row);
        if (!item->isSelected())
            continue;
        // Only rows whose key has a record of display type are taken; group, cascade and unmatched
        // rows are skipped.
        const auto found = m_devices.find(item->text(kSnColumn));
        if (found != m_devices.end() && found->second.type == RecordDisplay)
            displays.push_back(found->second);
    }
    return displays;
}

void CWinLumaslabDlg::makeGroup()
{
    makeGroupOf(selectedDisplays(), this);
}

void CWinLumaslabDlg::makeGroupOf(const std::vector<DeviceItem>& displays, QWidget* parent)
{
    // The checks run in order: the selection rule, then existing membership, then the name dialog,
    // then the store. Any refusal stops before anything in the list changes.
    if (const auto refusal = CheckGroupSelection(displays)) {
        m_services.prompts.error(parent, refusal->caption, refusal->text);
        return;
    }
    // The list shows a member only in its group; the fleet view shows every display.
    for (const DeviceItem& display : displays) {
        // The first display that already belongs to a group ends the attempt. That group is named
        // by its record's name, or by its key when no record is loaded.
        const auto group = m_groupMembership.find(display.sn);
        if (group == m_groupMembership.end())
            continue;
        const auto record = m_devices.find(ToWide(group->second));
        const QString name = record != m_devices.end() ? ToWide(record->second.name) : ToWide(group->second);
        m_services.prompts.error(parent, QStringLiteral("Error"),
            QStringLiteral("%1 belongs to the group \"%2\" already; a display can be in one group only.")
                .arg(ToWide(display.name.empty() ? display.sn : display.name), name));
        return;
    }
    CDeviceRenameDlg dialog(parent, m_services.prompts, DefaultGroupName());
    if (RunDialog(m_services.runDialog, dialog) != QDialog::Accepted)
        return;
    GroupItem group = NewGroup(ToUtf8(dialog.name()), displays, LoadGroups(), m_services.clock.now());
    // Nothing in the window changes until the store accepts the group.
    if (!AddGroup(group)) {
        m_services.prompts.error(parent, QStringLiteral("Error"),
            QStringLiteral("The group could not be stored in the group store; no group was made."));
        return;
    }
    // The members' rows go; the start screen shows until the group is chosen.
    m_selectedSn.clear();
    m_devicePanel->clear();
    showPanel(Panel::StartScreen);
    // The group is marked as found and notified like a discovered group. handleDeviceNotice then
    // adds its row and calls releaseGroupMembers, which removes the members' rows.
    group.action = ActionFound;
    NotifyMainWindow(group);
    showSelection();
    m_services.prompts.info(parent, QStringLiteral("Info"), GroupCreatedText());
}

void CWinLumaslabDlg::openDisplay(const std::string& sn)
{
    // A group's member is worked on in its group's panel.
    const auto group = m_groupMembership.find(sn);
    // A group member is looked up by its group's key. Example: a display in group G activates G's
    // row.
    const int row = findRow(ToWide(group != m_groupMembership.end() ? group->second : sn));
    if (row < 0) {
        // The message appears over the fleet view when one exists, since this is the callback that
        // view is given for opening a display.
        m_services.prompts.info(m_fleetView ? static_cast<QWidget*>(m_fleetView.get()) : this,
            QStringLiteral("Lumaslab"),
            QStringLiteral("The display is not in the device list now: it has not been found on the network."));
        return;
    }
    // The selection is cleared first, so activateRow does not refuse because two or more rows are
    // selected.
    m_ui->deviceList->clearSelection();
    activateRow(m_ui->deviceList->topLevelItem(row));
    show();
    raise();
    activateWindow();
}

void CWinLumaslabDlg::makeCascade()
{
    std::vector<DeviceItem> displays;
    for (const QTreeWidgetItem* item : m_ui->deviceList->selectedItems()) {
        const QString model = item->text(kModelColumn);
        const auto found = m_devices.find(item->text(kSnColumn));
        // Rows are told apart by their model text here, not by record type, so Group and Cascade
        // rows are left out.
        if (model != u"Group" && model != u"Cascade" && found != m_devices.end())
            displays.push_back(found->second);
    }
    // The displays are sorted by SN and adjacent duplicates are dropped, so each display appears
    // once, in SN order.
    std::sort(displays.begin(), displays.end(), [](const DeviceItem& a, const DeviceItem& b) { return a.sn < b.sn; });
    displays.erase(std::unique(displays.begin(), displays.end(),
                       [](const DeviceItem& a, const DeviceItem& b) { return a.sn == b.sn; }),
        displays.end());
    if (const auto refusal = CheckCascadeSelection(displays)) {
        // A refusal captioned Error is shown with the error icon; any other caption gets the
        // warning icon.
        const UserPrompts::Icon icon
            = refusal->caption == u"Error" ? UserPrompts::Icon::Error : UserPrompts::Icon::Warning;
        m_services.prompts.message(this, refusal->caption, refusal->text, UserPrompts::Buttons::Ok, icon);
        return;
    }
    // The selected displays are moved into the wizard, and m_devices is passed to it as well.
    CCascadeWizardDlg wizard(this, m_services.prompts, m_services.clock, m_queues, m_devices, std::move(displays));
    RunDialog(m_services.runDialog, wizard);
}

CWinLumaslabDlg::Panel CWinLumaslabDlg::visiblePanel() const
{
    QWidget* current = m_ui->panelStack->currentWidget();
    if (current == m_ui->devicePanelPage)
        return Panel::Device;
    if (current == m_ui->groupPanelPage)
        return Panel::Group;
    // Any page other than the two panels counts as the start screen.
    return Panel::StartScreen;
}

void CWinLumaslabDlg::showPanel(Panel panel)
{
    switch (panel) {
    case Panel::StartScreen:
        m_ui->panelStack->setCurrentWidget(m_ui->startScreenPage);
        break;
    case Panel::Device:
        m_ui->panelStack->setCurrentWidget(m_ui->devicePanelPage);
        break;
    case Panel::Group:
        m_ui->panelStack->setCurrentWidget(m_ui->groupPanelPage);
        break;
    }
}

std::intptr_t CWinLumaslabDlg::handleMessage(unsigned message, std::uintptr_t, std::intptr_t lParam)
{
    // Only device notices are handled; wParam is ignored, and every message returns 0.
    if (message == WM_DEVICE_NOTICE)
        handleDeviceNotice(NoticeText(lParam));
    return 0;
}

void CWinLumaslabDlg::rebuildGroupMembership()
{
    // Each member's SN is mapped to its group's SN. A display stored in two groups maps to
    // whichever group is read last.
    m_groupMembership.clear();
    // Without a group loader the map stays empty, so no display is hidden.
    if (!m_services.loadGroups)
        return;
    for (const auto& [sn, group] : m_services.loadGroups()) {
        for (const DeviceItem& member : group.members)
            m_groupMembership[member.sn] = group.sn;
    }
}

int CWinLumaslabDlg::findRow(const QString& key) const
{
    // A linear scan from the last row. It returns -1 when no row has the key, and each call costs
    // one pass over the list.
    for (int row = m_ui->deviceList->topLevelItemCount() - 1; row >= 0; --row) {
        if (m_ui->deviceList->topLevelItem(row)->text(kSnColumn) == key)
            return row;
    }
    return -1;
}

// The chosen row goes with it: its panel closes, as nothing is left to act on.
void CWinLumaslabDlg::countModel(const QString& model, int change)
{
    // Rows with no model text are not counted.
    if (model.isEmpty())
        return;
    // m_modelCounts holds how many rows show each model; the column must fit every model that has
    // at least one row.
    int& count = m_modelCounts[model];
    const bool wasListed = count > 0;
    count += change;
    const bool listed = count > 0;
    // Example: a second LX row moves that model's count from 1 to 2; listed stays true, so the
    // width is left alone. Removing a model's last row erases its entry, and the width is computed
    // again.
    if (!listed)
        m_modelCounts.erase(model);
    // Only a model coming or going changes the width.
    if (listed == wasListed)
        return;
    QTreeWidget* list = m_ui->deviceList;
    // As the item delegate measures a text: its width and a focus frame's margin each side.
    const int margin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
    // The width never drops below the designed base or the header's own size hint, so the column
    // title stays readable.
    int width = std::max(m_modelColumnBase, list->header()->sectionSizeHint(kModelColumn));
    const QFontMetricsF metrics(list->font());
    // The loop runs over the distinct models only, not over the rows.
    for (const auto& [text, rows] : m_modelCounts)
        width = std::max(width, static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + margin);
    list->setColumnWidth(kModelColumn, width);
}

void CWinLumaslabDlg::removeRow(int row)
{
    QTreeWidgetItem* item = m_ui->deviceList->topLevelItem(row);
    // A row index out of range gives a null item, and nothing happens.
    if (!item)
        return;
    // This is decided before the item is deleted, because its text is gone afterwards.
    const bool chosen = !m_selectedSn.isEmpty() && item->text(kSnColumn) == m_selectedSn;
    // The model count drops before the row goes, so the column can shrink.
    countModel(item->text(kModelColumn), -1);
    delete m_ui->deviceList->takeTopLevelItem(row);
    if (chosen) {
        m_selectedSn.clear();
        m_devicePanel->clear();
        showPanel(Panel::StartScreen);
    }
    // The chosen row may have moved to another index; showSelection finds it again by its key.
    showSelection();
}

// The list highlights the chosen row, wherever it is now, or none.
void CWinLumaslabDlg::showSelection()
{
    QTreeWidget* list = m_ui->deviceList;
    const int row = m_selectedSn.isEmpty() ? -1 : findRow(m_selectedSn);
    if (row < 0) {
        list->clearSelection();
        // Clearing the current item as well as the selection leaves no row current.
        list->setCurrentItem(nullptr);
        return;
    }
    list->setCurrentItem(list->topLevelItem(row));
}

void CWinLumaslabDlg::addRow(int index, const QString& key, int recordType)
{
    auto* item = new QTreeWidgetItem();
    // The key serves as the name until handleDeviceNotice sets the real name and the model right
    // after.
    item->setText(kNameColumn, key);
    item->setIcon(kNameColumn, RowIcon(recordType));
    m_ui->deviceList->insertTopLevelItem(index, item);
}

void CWinLumaslabDlg::handleDeviceNotice(const std::string& text)
{
    LogDebug("received device discovery notice: ", text);
    Json::Value notice;
    // A notice that fails to parse, or has no SN, gives an empty sn and is dropped.
    const std::string sn = ParseJson(text, notice) ? JsonGetString(notice, "sn", "") : std::string();
    if (sn.empty()) {
        LogDebug("Invalid json format or there is no SN in the message, ignore this message!");
        return;
    }
    const QString key = ToWide(sn);
    DeviceItem& record = m_devices[key];
    // The record is created on first sight and filled from the notice; any result other than 1
    // drops the notice.
    if (record.FromJson(notice) != 1) {
        LogDebug("Failed to convert the json string to deviceInfo object, ignore this message!");
        return;
    }
    if (record.type == RecordDisplay) {
        // Every display notice, member or not, is signalled before the membership check, so the
        // group panel and the fleet view hear from members too.
        Q_EMIT deviceNoticed(key);
        const auto group = m_groupMembership.find(sn);
        if (group != m_groupMembership.end()) {
            LogDebug(sn, " is part of group ", group->second, ", won't add to device list");
            return;
        }
    }
    // A group or cascade that arrives or is lost changes membership; an update to an existing
    // group does not.
    if (IsGroupRecord(record) && record.action != ActionUpdate)
        releaseGroupMembers();

    const int existing = findRow(key);
    // Any action other than ActionLost adds or refreshes the row; a lost notice removes the row if
    // it is listed.
    if (record.action != ActionLost) {
        if (existing < 0)
            addRow(m_ui->deviceList->topLevelItemCount(), key, record.type);
        LogDebug("updating device info ", sn);
        QTreeWidgetItem* item
            = m_ui->deviceList->topLevelItem(existing < 0 ? m_ui->deviceList->topLevelItemCount() - 1 : existing);
        item->setText(kNameColumn, ToWide(record.name));
        // The counts change only when the model text differs, so repeated notices for the same
        // display leave them untouched.
        if (const QString model = ToWide(record.model); model != item->text(kModelColumn)) {
            countModel(item->text(kModelColumn), -1);
            item->setText(kModelColumn, model);
            countModel(model, 1);
        }
        item->setText(kSnColumn, key);
        // Only a display that is new to the list gets a first refresh. It is queued by address and
        // started at once if a turn is free.
        if (existing < 0 && record.type == RecordDisplay && m_services.queueFirstRefresh) {
            m_firstRefreshes.add(record.ip, sn);
            startFirstRefreshes();
        }
    } else if (existing >= 0) {
        LogDebug(sn, " has lost connection, removing from the device list");
        removeRow(existing);
    }
}

// In turn over the displays' addresses, a few at a time: a host that floods the list with rows cannot keep
// the displays listed after them from being read.
void CWinLumaslabDlg::startFirstRefreshes()
{
    // Turns are taken until next() gives none. Each turn pairs a display's address with its SN.
    while (const auto turn = m_firstRefreshes.next()) {
        const std::string address = turn->first;
        const QString key = ToWide(turn->second);
        // Gone from the list meanwhile: nothing to show its state in.
        if (findRow(key) < 0) {
            m_firstRefreshes.finished(address);
            continue;
        }
        // The completion may run after the window is gone; the QPointer makes the posted callback
        // do nothing in that case.
        const QPointer<CWinLumaslabDlg> self(this);
        m_services.queueFirstRefresh(m_devices[key], m_messageTarget, [self, address, key] {
            PostToGuiThread([self, address, key] {
                if (!self)
                    return;
                // Finishing frees the address's turn, and the call that follows hands the free
                // turn to the next waiting display.
                self->m_firstRefreshes.finished(address);
                Q_EMIT self->displayRefreshed(key);
                self->startFirstRefreshes();
            });
        });
    }
}

// A group or cascade came or went: hide the displays that are members now, and give the ones that
// were released their rows back.
void CWinLumaslabDlg::releaseGroupMembers()
{
    rebuildGroupMembership();
    // The rows are walked from the bottom, so removing a row does not shift the rows still to be
    // checked.
    for (int row = m_ui->deviceList->topLevelItemCount() - 1; row >= 0; --row) {
        const std::string sn = ToUtf8(m_ui->deviceList->topLevelItem(row)->text(kSnColumn));
        const auto group = m_groupMembership.find(sn);
        if (group == m_groupMembership.end())
            continue;
        LogDebug(sn, " is part of group ", group->second, ", remove from device list");
        removeRow(row);
    }
    // Copies: the nested notices below change the table's records.
    std::vector<DeviceItem> released;
    // Only displays still heard from (fewer than three missed checks) that belong to no group are
    // re-notified, so the ones no longer in a group get their rows back.
    for (const auto& [key, record] : m_devices) {
        if (record.type == RecordDisplay && record.missingHeartBeatCount < kMissedChecksBeforeRemoval
            && m_groupMembership.count(record.sn) == 0)
            released.push_back(record);
    }
    for (const DeviceItem& record : released)
        NotifyMainWindow(record);
}

void CWinLumaslabDlg::checkHeartbeats()
{
    LogDebug("To double check if any lost devices still in the list");
    std::vector<QString> missed;
    // Each check adds one miss to every display. The count is compared for equality, so
    // deviceNoticed fires once, on the check where a display reaches three misses.
    for (auto& [key, record] : m_devices) {
        if (record.type != RecordDisplay)
            continue;
        // Heard from within the last two checks no more: a group member's row says so at once.
        if (++record.missingHeartBeatCount == kMissedChecksBeforeRemoval)
            missed.push_back(key);
    }
    for (const QString& key : missed)
        Q_EMIT deviceNoticed(key);
    // The rows are walked bottom-up. Group rows and displays with fewer than three misses stay;
    // any other row with a record is set to ActionLost and notified, so handleDeviceNotice removes
    // it.
    for (int row = m_ui->deviceList->topLevelItemCount() - 1; row >= 0; --row) {
        const QString key = m_ui->deviceList->topLevelItem(row)->text(kSnColumn);
        const auto found = m_devices.find(key);
        if (found != m_devices.end()
            && (IsGroupRecord(found->second) || found->second.missingHeartBeatCount < kMissedChecksBeforeRemoval))
            continue;
        LogDebug(ToUtf8(key), " has lost but still in the device list, sending notification to remove");
        // A row with no record is only logged.
        if (found == m_devices.end())
            continue;
        found->second.action = ActionLost;
        NotifyMainWindow(found->second);
    }
}

void CWinLumaslabDlg::activateRow(QTreeWidgetItem* item)
{
    QTreeWidget* list = m_ui->deviceList;
    // With two or more rows selected, a click only changes the multi-selection and opens no panel.
    if (!item || list->selectedItems().size() >= 2)
        return;
    const QString sn = item->text(kSnColumn);
    const QString model = item->text(kModelColumn);
    // Group and cascade rows are told apart by their model text; they open the group panel, which
    // is given the whole record table.
    if (model == u"Group" || model == u"Cascade") {
        m_selectedSn = sn;
        showSelection();
        showPanel(Panel::Group);
        Q_EMIT groupActivated(&m_devices, sn);
        return;
    }
    DeviceItem& record = m_devices[sn];
    // Only models starting with LX open the device panel; any other model gets a warning, and the
    // previous choice stays.
    if (!record.model.starts_with("LX")) {
        m_services.prompts.warning(this, QStringLiteral("warning"),
            QStringLiteral("Glowpad is not supported by this version of the software."));
        // The panel still shows the display chosen before, and so does the list.
        showSelection();
        return;
    }
    m_selectedSn = sn;
    showSelection();
    showPanel(Panel::Device);
    LogDebug("to load device: ", record.sn, " ", record.ip);
    Q_EMIT deviceActivated(&record);
}

bool CWinLumaslabDlg::eventFilter(QObject* watched, QEvent* event)
{
    // A click below the rows keeps the chosen display highlighted instead of clearing or moving it.
    if (watched == m_ui->deviceList->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto* click = static_cast<QMouseEvent*>(event);
        // itemAt gives null below the last row. Consuming the press keeps the list from clearing
        // the selection or moving it.
        if (!m_ui->deviceList->itemAt(click->position().toPoint())) {
            showSelection();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
