/*
 * A panel that shows one stored group, chosen with showGroup, lists its members with their live
 * state, and sends the group's settings to the members' queues. showGroup reloads the stored
 * groups; fill then rebuilds the member rows, follows each online member's queue signals, and asks
 * the addressed online members for their program lists. Each change of a setting goes to the
 * online members through sendToMembers and is then written through store, which changes both
 * m_group and the stored group. m_unanswered holds the members last reported silent and shrinks as
 * they answer again, and m_programFill drops program lists from an earlier fill. An empty m_sn
 * means no group is shown or it was dismissed, and every action then returns at once.
 */
#include "CGroupConfigDlg.h"

#include "comm/CTerminalInterfaceEx.h"
#include "comm/DeviceQueue.h"
#include "config/CDeviceRenameDlg.h"
#include "devices/DeviceNotice.h"
#include "groups/GroupStore.h"
#include "groups/MemberRequests.h"
#include "programs/CProgramListDlg.h"
#include "schedules/CEditScheduleDlg.h"
#include "shell/ListColumns.h"
#include "shell/PanelHeadings.h"
#include "shell/SliderSettle.h"
#include "shell/TextUtil.h"
#include "shell/UserPrompts.h"

#include "ui_CGroupConfigDlg.h"

#include <QHeaderView>

#include <algorithm>
#include <memory>

namespace {

// The order matches the widths array in the constructor and the columns fillMember writes.
enum Column { kNameColumn, kModelColumn, kSnColumn, kIpColumn, kStatusColumn };

// A member is online while the window has heard from it within the last two checks.
constexpr int kMaxMissedChecksOnline = 2;
// The display takes a moment to list a program it has just been told to play.
constexpr int kProgramListRefreshDelayMs = 200;

// A serial that is not a member, or a member without a name, is shown as the serial alone; a named
// member shows only its name.
QString Names(const std::vector<std::string>& sns, const GroupItem& group)
{
    QStringList names;
    for (const std::string& sn : sns) {
        const auto member = std::find_if(group.members.begin(), group.members.end(),
            [&](const DeviceItem& candidate) { return candidate.sn == sn; });
        const std::string& name = member != group.members.end() && !member->name.empty() ? member->name : sn;
        names << ToWide(name);
    }
    return names.join(QStringLiteral(", "));
}

} // namespace

CGroupConfigDlg::CGroupConfigDlg(
    QWidget* parent, UserPrompts& prompts, const Clock& clock, DeviceQueues& queues, DialogRunner runDialog)
    : QWidget(parent),
      m_ui(std::make_unique<Ui::CGroupConfigDlg>()),
      m_prompts(prompts),
      m_clock(clock),
      m_queues(queues),
      m_runDialog(std::move(runDialog))
{
    m_ui->setupUi(this);
    UseHeadingFont(*this,
        {m_ui->generalHeadingLabel, m_ui->displayHeadingLabel, m_ui->inputSourceHeadingLabel, m_ui->programHeadingLabel,
            m_ui->otherHeadingLabel});

    QTreeWidget* list = m_ui->memberList;
    // These are base widths in Column order, scaled to the screen's DPI before the resize modes
    // below are set.
    const int widths[] = {120, 70, 80, 100, 60};
    for (int column = 0; column < 5; ++column)
        list->setColumnWidth(column, widths[column]);
    ScaleListColumnsForDpi(*list, logicalDpiX());
    // Serial numbers and addresses are shown whole; names get the room that is left.
    list->header()->setStretchLastSection(false);
    list->header()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    for (const int column : {kModelColumn, kSnColumn, kIpColumn, kStatusColumn})
        list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    m_ui->programCombo->setPlaceholderText(QStringLiteral("Choose a program to play"));

    m_ui->brightnessSlider->setRange(0, 100);
    // Colour temperature positions are hundreds of kelvin: 20 to 100 stands for 2000 K to 10000 K,
    // converted in sendColorTemperature and in fill.
    m_ui->colorTemperatureSlider->setRange(20, 100);

    // Values are sent only through the SliderSettle callbacks; the valueChanged connections below
    // only redraw the labels.
    m_brightnessSettle = new SliderSettle(m_ui->brightnessSlider, [this](int percent) { sendBrightness(percent); });
    m_colorSettle
        = new SliderSettle(m_ui->colorTemperatureSlider, [this](int position) { sendColorTemperature(position); });
    connect(m_ui->brightnessSlider, &QSlider::valueChanged, this, &CGroupConfigDlg::showLabels);
    connect(m_ui->colorTemperatureSlider, &QSlider::valueChanged, this, &CGroupConfigDlg::showLabels);
    // activated is emitted only when the user chooses an item, so the combo's setCurrentIndex in
    // fillPrograms plays nothing.
    connect(m_ui->programCombo, &QComboBox::activated, this, &CGroupConfigDlg::playProgram);
    // clicked, unlike toggled, is not emitted by setChecked, so loading a group in fill sends
    // nothing.
    connect(m_ui->hdmiPriorityCheck, &QCheckBox::clicked, this, &CGroupConfigDlg::setHdmiPriority);
    connect(m_ui->renameButton, &QToolButton::clicked, this, &CGroupConfigDlg::rename);
    connect(m_ui->uploadButton, &QPushButton::clicked, this, &CGroupConfigDlg::upload);
    connect(m_ui->dismissButton, &QPushButton::clicked, this, &CGroupConfigDlg::dismiss);
    connect(m_ui->scheduleButton, &QPushButton::clicked, this, &CGroupConfigDlg::openSchedule);
    // The source shows what the group was last given; choosing one here changes nothing.
    for (QRadioButton* radio : {m_ui->internalMediaRadio, m_ui->usbDriveRadio}) {
        connect(radio, &QRadioButton::clicked, this, [this] {
            // A click on the other source is undone at once, because both buttons are set again
            // from m_group.inputMode.
            m_ui->internalMediaRadio->setChecked(m_group.inputMode == 0);
            m_ui->usbDriveRadio->setChecked(m_group.inputMode == 1);
        });
    }
    // The labels show the sliders' values even before any group is shown.
    showLabels();
}

CGroupConfigDlg::~CGroupConfigDlg() = default;

void CGroupConfigDlg::showGroup(DeviceTable* devices, const QString& sn)
{
    // A value still settling belongs to the group shown so far.
    m_brightnessSettle->flush();
    m_colorSettle->flush();
    // m_devices may be null; liveMember then finds nothing, and every member shows as offline.
    m_devices = devices;
    m_sn = ToUtf8(sn);
    m_stored = LoadGroups();
    m_group = m_stored[m_sn];
    // The states and the silent list belong to the previous group. Once they are cleared,
    // fillMember rebuilds the states from the queues.
    m_states.clear();
    m_unanswered.clear();
    m_ui->statusLabel->clear();
    fill();
}

void CGroupConfigDlg::fill()
{
    m_ui->nameLabel->setText(ToWide(m_group.name));
    m_ui->memberCountLabel->setText(QString::number(m_group.members.size()));
    // The old connections go before the rows are rebuilt, so the previous members' queues no
    // longer refill rows. An empty m_watched makes fillMember connect every online member again.
    m_ui->memberList->clear();
    for (auto& [sn, connections] : m_watched) {
        for (const QMetaObject::Connection& connection : connections)
            disconnect(connection);
    }
    m_watched.clear();
    // With no members, only the name and count are refreshed, after the old rows and connections
    // are gone.
    if (m_group.members.empty())
        return;
    for (int index = 0; index < static_cast<int>(m_group.members.size()); ++index) {
        m_ui->memberList->addTopLevelItem(new QTreeWidgetItem());
        fillMember(index);
    }
    {
        // The sliders' signals are blocked so that no listener reacts to loading the stored
        // values, and showLabels redraws the labels once. A colorTemp of 6500 gives position 65,
        // shown as "6500K".
        const QSignalBlocker quietBrightness(m_ui->brightnessSlider);
        const QSignalBlocker quietColor(m_ui->colorTemperatureSlider);
        m_ui->brightnessSlider->setValue(m_group.brightness);
        m_ui->colorTemperatureSlider->setValue(m_group.colorTemp / 100);
    }
    showLabels();
    m_ui->internalMediaRadio->setChecked(m_group.inputMode == 0);
    m_ui->usbDriveRadio->setChecked(m_group.inputMode == 1);
    m_ui->hdmiPriorityCheck->setChecked(m_group.priotize_hdmi != 0);
    // The text depends on the kind of group: cascades are dismissed, other groups ungrouped.
    m_ui->dismissButton->setText(IsCascade(m_group) ? QStringLiteral("Dis&miss") : QStringLiteral("U&ngroup"));
    fillPrograms();
}

void CGroupConfigDlg::fillMember(int index)
{
    QTreeWidgetItem* row = m_ui->memberList->topLevelItem(index);
    // The guard covers an index with no row in the list.
    if (!row)
        return;
    const DeviceItem& stored = m_group.members[static_cast<std::size_t>(index)];
    row->setText(kNameColumn, ToWide(stored.name));
    row->setText(kModelColumn, ToWide(stored.model));
    row->setText(kSnColumn, ToWide(stored.sn));
    // A record counts only while online. A known display that missed too many checks shows as
    // Offline, without its address.
    DeviceItem* live = isMemberOnline(stored.sn) ? liveMember(stored.sn) : nullptr;
    if (!live) {
        row->setText(kIpColumn, QString());
        row->setText(kStatusColumn, QStringLiteral("Offline"));
        return;
    }
    row->setText(kIpColumn, ToWide(live->ip));
    // Follow the member's queue from now on, so the row says what it is doing and how it last answered.
    if (m_watched.count(stored.sn) == 0) {
        DeviceQueue& queue = queueOf(*live);
        // The serial is copied because `stored` refers into m_group, which showGroup replaces.
        const std::string sn = stored.sn;
        m_watched[sn] = {connect(&queue, &DeviceQueue::busyChanged, this,
                             [this, sn](bool busy) {
                                 m_states[sn].working = busy;
                                 refillMember(sn);
                             }),
            connect(&queue, &DeviceQueue::talked, this, [this, sn](bool answered) { memberAnswered(sn, answered); })};
        m_states[sn] = {queue.busy(), queue.silent()};
    }
    const MemberState& state = m_states[stored.sn];
    // Working takes precedence over No answer, and No answer over Online.
    QString status = QStringLiteral("Online");
    if (state.working)
        status = QStringLiteral("Working…");
    else if (state.silent)
        status = QStringLiteral("No answer");
    row->setText(kStatusColumn, status);
}

void CGroupConfigDlg::memberNoticed(const QString& sn)
{
    // The row is refreshed first. If the window has heard from the display since its last check,
    // and its queue is already followed, it counts as having answered, which also takes it off the
    // status line.
    const std::string key = ToUtf8(sn);
    refillMember(key);
    // Found by the window after what its queue last heard: it answers again.
    const DeviceItem* live = liveMember(key);
    if (live && HeardSinceLastCheck(*live) && m_states.count(key) != 0)
        memberAnswered(key, true);
}

void CGroupConfigDlg::refillMember(const std::string& sn)
{
    // Every row with this serial is refilled; a serial that is not in the group changes nothing.
    for (int index = 0; index < static_cast<int>(m_group.members.size()); ++index) {
        if (m_group.members[static_cast<std::size_t>(index)].sn == sn)
            fillMember(index);
    }
}

void CGroupConfigDlg::memberAnswered(const std::string& sn, bool answered)
{
    m_states[sn].silent = !answered;
    // std::erase returns how many were removed, so the status is redrawn only when the list
    // shrank. A silent answer never adds to the list here; only showStatus replaces it.
    if (answered && std::erase(m_unanswered, sn) > 0)
        showStatus(m_unanswered);
    refillMember(sn);
}

void CGroupConfigDlg::fillPrograms()
{
    m_ui->programCombo->clear();
    // Each call bumps the counter, and a reply carrying an older count is dropped. If group B is
    // shown while A's lists are pending, A's callback holds fill 1 against m_programFill 2 and is
    // ignored.
    const int fill = ++m_programFill;
    const int addressed = AddressedMemberCount(m_group);
    std::vector<DeviceQueue*> queues;
    // Only addressed members that are online are asked. The addressed count was taken above, with
    // the group as it was at the call.
    for (DeviceItem* member : onlineMembers(true))
        queues.push_back(&queueOf(*member));
    ReadFromEach(
        this, queues, [](CTerminalInterfaceEx& device) { return device.GetProgramList(); },
        [this, fill, addressed](std::vector<std::vector<DeviceProgram>> lists, bool) {
            if (fill != m_programFill)
                return;
            const GroupProgramChoice choice = CommonPrograms(lists, addressed);
            // The USB source can be chosen only when CommonPrograms reports a USB drive on every
            // member.
            m_ui->usbDriveRadio->setEnabled(choice.usbDriveOnEvery);
            m_ui->programCombo->clear();
            for (const std::string& name : choice.names)
                m_ui->programCombo->addItem(ToWide(name));
            // An empty playing name leaves the placeholder showing. findText also gives -1 when
            // the playing program is not in the list.
            m_ui->programCombo->setCurrentIndex(
                choice.playing.empty() ? -1 : m_ui->programCombo->findText(ToWide(choice.playing)));
        });
}

void CGroupConfigDlg::showLabels()
{
    m_ui->brightnessLabel->setText(QStringLiteral("Brightness (%1%)").arg(m_ui->brightnessSlider->value()));
    // The position gets "00K" appended: 45 gives "Color Temperature (4500K)".
    m_ui->colorTemperatureLabel->setText(
        QStringLiteral("Color Temperature (%1").arg(m_ui->colorTemperatureSlider->value()) + QStringLiteral("00K)"));
}

void CGroupConfigDlg::showStatus(const std::vector<std::string>& silent)
{
    // The list is replaced, not merged; memberAnswered later removes members from it as they
    // answer.
    m_unanswered = silent;
    if (silent.empty())
        m_ui->statusLabel->clear();
    else
        m_ui->statusLabel->setText(QStringLiteral("Not every display answered: ") + Names(silent, m_group) + u'.');
}

std::vector<DeviceItem> CGroupConfigDlg::memberView() const
{
    std::vector<DeviceItem> view;
    for (const DeviceItem& member : m_group.members) {
        DeviceItem* live = isMemberOnline(member.sn) ? liveMember(member.sn) : nullptr;
        // Online members are given as a copy of their live record, the others as their stored
        // copy, in the order of m_group.members.
        view.push_back(live ? *live : member);
    }
    return view;
}

DeviceItem* CGroupConfigDlg::liveMember(const std::string& sn) const
{
    if (!m_devices)
        return nullptr;
    // The window's table is keyed by a QString, so the serial number is converted first.
    const auto found = m_devices->find(ToWide(sn));
    return found == m_devices->end() ? nullptr : &found->second;
}

bool CGroupConfigDlg::isMemberOnline(const std::string& sn) const
{
    const DeviceItem* live = liveMember(sn);
    // Only display records count. Two missed checks still count as online; a third makes the
    // member offline.
    return live && live->type == RecordDisplay && live->missingHeartBeatCount <= kMaxMissedChecksOnline;
}

DeviceQueue& CGroupConfigDlg::queueOf(DeviceItem& record)
{
    return m_queues.of(record);
}

std::vector<DeviceItem*> CGroupConfigDlg::onlineMembers(bool addressedOnly) const
{
    std::vector<DeviceItem*> online;
    // Addressed members are taken as the first `count` members. The loop is also held to the
    // member count, and offline members are skipped, so the result can be shorter.
    const int count = addressedOnly ? AddressedMemberCount(m_group) : static_cast<int>(m_group.members.size());
    for (int i = 0; i < count && i < static_cast<int>(m_group.members.size()); ++i) {
        const std::string& sn = m_group.members[static_cast<std::size_t>(i)].sn;
        if (isMemberOnline(sn))
            online.push_back(liveMember(sn));
    }
    return online;
}

void CGroupConfigDlg::sendToMembers(
    bool addressedOnly, const DeviceSteps& steps, std::function<void(std::vector<std::string> silent)> done)
{
    std::vector<MemberSteps> members;
    for (DeviceItem* member : onlineMembers(addressedOnly))
        members.push_back({&queueOf(*member), member->sn, steps});
    if (!done)
        done = [this](std::vector<std::string> silent) { showStatus(silent); };
    PostMemberSteps(this, std::move(members), std::move(done));
}

void CGroupConfigDlg::store(const std::function<void(GroupItem& group)>& change)
{
    if (m_sn.empty())
        return;
    // The same change is applied to the shown copy and passed to UpdateGroup for the stored group;
    // a failure only shows a message.
    change(m_group);
    if (!UpdateGroup(m_sn, change))
        m_ui->statusLabel->setText(QStringLiteral("The group's settings could not be stored."));
}

void CGroupConfigDlg::sendBrightness(int percent)
{
    if (m_sn.empty())
        return;
    // Brightness and colour temperature go to every online member; programs and HDMI priority go
    // only to the addressed ones.
    sendToMembers(false, BrightnessSteps(percent));
    store([percent](GroupItem& group) { group.brightness = percent; });
}

void CGroupConfigDlg::sendColorTemperature(int position)
{
    if (m_sn.empty())
        return;
    // Position 65 gives 6500 K, which is both sent and stored.
    const int kelvin = position * 100;
    sendToMembers(false, ColorTemperatureSteps(kelvin));
    store([kelvin](GroupItem& group) { group.colorTemp = kelvin; });
}

void CGroupConfigDlg::playProgram(int index)
{
    if (m_sn.empty() || index < 0)
        return;
    const std::string name = ToUtf8(m_ui->programCombo->itemText(index));
    sendToMembers(true, PlaySteps(name));
    store([name](GroupItem& group) { group.program = name; });
}

void CGroupConfigDlg::setHdmiPriority(bool checked)
{
    if (m_sn.empty())
        return;
    sendToMembers(true, HdmiPrioritySteps(checked));
    store([checked](GroupItem& group) { group.priotize_hdmi = checked ? 1 : 0; });
}

void CGroupConfigDlg::rename()
{
    if (m_sn.empty())
        return;
    CDeviceRenameDlg dialog(this, m_prompts, m_ui->nameLabel->text());
    // Nothing changes unless the rename dialog is accepted.
    if (RunDialog(m_runDialog, dialog) != QDialog::Accepted)
        return;
    m_ui->nameLabel->setText(dialog.name());
    store([name = ToUtf8(dialog.name())](GroupItem& group) { group.name = name; });
    // The notice copies m_group after store has already given it the new name.
    GroupItem notice = m_group;
    notice.action = ActionUpdate;
    NotifyMainWindow(notice);
}

void CGroupConfigDlg::upload()
{
    if (m_sn.empty())
        return;
    const bool cascade = IsCascade(m_group);
    // The leader needs only a live record here, while openSchedule also requires it to be online.
    DeviceItem* leader = m_group.members.empty() ? nullptr : liveMember(m_group.members.front().sn);
    // Nothing to send to: a cascade whose leading display the window does not know, a group without members.
    if (m_group.members.empty() || (cascade && !leader)) {
        m_prompts.warning(this, QStringLiteral("Warning"), LeaderOfflineText());
        return;
    }
    QString chosen;
    {
        // A cascade works on its leader's queue, in device mode and without members. A group gets
        // group mode, the member view and no queue.
        CProgramListDlg dialog(this, m_prompts, cascade ? ProgramListMode::Device : ProgramListMode::Group,
            cascade ? &queueOf(*leader) : nullptr, cascade ? std::vector<DeviceItem>{} : memberView(), m_runDialog);
        // The leader plays the whole picture; its neighbours show their part of it.
        if (cascade) {
            // The canvas for a new program comes from the leader and the number of members.
            const QSize canvas = CascadeCanvas(*leader, m_group.members.size());
            dialog.setNewProgramCanvas(canvas.width(), canvas.height());
        }
        if (RunDialog(m_runDialog, dialog) == QDialog::Accepted)
            chosen = dialog.chosenProgram();
        // A group's upload went beside the members' queues: their rows learn here how each answered.
        std::vector<std::string> silent;
        const std::vector<std::pair<std::string, bool>> answers = dialog.memberAnswers();
        for (const auto& [sn, answered] : answers) {
            memberAnswered(sn, answered);
            if (!answered)
                silent.push_back(sn);
        }
        // The status line is replaced only if the dialog reported any answers.
        if (!answers.empty())
            showStatus(silent);
    }
    if (chosen.isEmpty())
        return;
    DeviceSteps steps = PlaySteps(ToUtf8(chosen));
    // An entry with no request and the refresh delay follows the play steps. The program list is
    // read again only in the callback, once every member is done.
    steps.push_back({{}, kProgramListRefreshDelayMs});
    sendToMembers(true, steps, [this](std::vector<std::string> silent) {
        showStatus(silent);
        fillPrograms();
    });
}

void CGroupConfigDlg::openSchedule()
{
    if (m_sn.empty())
        return;
    const bool cascade = IsCascade(m_group);
    // Unlike upload, the leader must also be online here.
    DeviceItem* leader = m_group.members.empty() || !isMemberOnline(m_group.members.front().sn)
        ? nullptr
        : liveMember(m_group.members.front().sn);
    if (m_group.members.empty() || (cascade && !leader)) {
        m_prompts.warning(this, QStringLiteral("Warning"), LeaderOfflineText());
        return;
    }
    ScheduleTarget target;
    // A cascade is scheduled on the leader's queue. A group gets its member view plus one queue
    // per member, null for offline ones and aligned with m_group.members by index.
    if (cascade) {
        target.display = &queueOf(*leader);
    } else {
        target.group = true;
        target.members = memberView();
        for (const DeviceItem& member : m_group.members) {
            DeviceItem* live = isMemberOnline(member.sn) ? liveMember(member.sn) : nullptr;
            target.memberQueues.push_back(live ? &queueOf(*live) : nullptr);
            // The clock shown is the first member's that can tell it.
            if (!target.display && live)
                target.display = target.memberQueues.back();
        }
    }
    CEditScheduleDlg dialog(this, m_prompts, m_clock, std::move(target), m_runDialog);
    RunDialog(m_runDialog, dialog);
}

void CGroupConfigDlg::dismiss()
{
    if (m_sn.empty())
        return;
    const bool cascade = IsCascade(m_group);
    // The question asked depends on whether the group is a cascade.
    if (!m_prompts.askYesNo(this, QStringLiteral("Warning"), DismissQuestion(cascade)))
        return;
    // The group is removed from the store first; if that fails, nothing is sent and the panel
    // stays on the group.
    if (!RemoveGroup(m_sn)) {
        m_prompts.error(this, QStringLiteral("Error"),
            QStringLiteral("The group could not be removed from the group store; nothing was changed."));
        return;
    }
    GroupItem removed = m_group;
    // Clearing m_sn makes every later action of the panel return at once. The callback names
    // members from `removed`, captured by value.
    m_sn.clear();
    removed.action = ActionLost;
    NotifyMainWindow(removed);
    // A group's displays were never shifted: they are sent nothing.
    sendToMembers(
        false, cascade ? OffsetResetSteps() : DeviceSteps{}, [this, removed](std::vector<std::string> silent) {
            // With no silent members, the user gets the completion message; otherwise the silent
            // ones are named with the way to reset their offset.
            if (silent.empty()) {
                m_prompts.info(this, QStringLiteral("Info"), OperationCompleteText());
                return;
            }
            m_prompts.warning(this, QStringLiteral("Warning"),
                QStringLiteral("The cascade was dismissed, but these displays did not answer and may still show "
                               "part of the picture: ")
                    + Names(silent, removed)
                    + QStringLiteral(". Set their content offset to 0, 0 in Advanced Settings."));
        });
}
