#pragma once

#include "devices/DeviceTables.h"
#include "groups/GroupCommands.h"
#include "groups/GroupItem.h"
#include "shell/DialogRunner.h"

#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class Clock;
class DeviceQueue;
class DeviceQueues;
class SliderSettle;
class UserPrompts;

namespace Ui {
class CGroupConfigDlg;
}

// The group panel beside the main window's device list: a group's or cascade's name and members with
// their state, and the settings it gives them. Every change goes to the members through their request
// queues, side by side, and is stored in the group store at once. The member list says which members are
// working, which did not answer, and which are offline.
class CGroupConfigDlg final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CGroupConfigDlg)

public:
    // The clock is the computer's, for the schedule editor.
    CGroupConfigDlg(
        QWidget* parent, UserPrompts& prompts, const Clock& clock, DeviceQueues& queues, DialogRunner runDialog = {});
    ~CGroupConfigDlg() override;

    // Shows the stored record of that serial number, read afresh from the store; the table is the main
    // window's and outlives the panel.
    void showGroup(DeviceTable* devices, const QString& sn);
    // A display was found, changed or lost: a member's row follows at once.
    void memberNoticed(const QString& sn);

    // The schedule editor: a group's members together, a cascade's leading display alone.
    void openSchedule();

    const GroupItem& shownGroup() const { return m_group; }
    // Each member's live record when it is online, else its stored one, in member order.
    std::vector<DeviceItem> memberView() const;
    // Known to the window and heard from within the last two checks.
    bool isMemberOnline(const std::string& sn) const;

private:
    struct MemberState {
        bool working = false;
        bool silent = false;
    };

    void fill();
    void fillMember(int index);
    void refillMember(const std::string& sn);
    // The member's latest answer, from its queue, the window or an upload: its row and the note follow.
    void memberAnswered(const std::string& sn, bool answered);
    void fillPrograms();
    void showLabels();
    // The note under the controls names these members, until each answers again.
    void showStatus(const std::vector<std::string>& silent);
    void setBusy(bool busy);
    DeviceItem* liveMember(const std::string& sn) const;
    DeviceQueue& queueOf(DeviceItem& record);
    // The members a program-related command addresses (all of a group, the leader of a cascade) that are
    // online, or every online member.
    std::vector<DeviceItem*> onlineMembers(bool addressedOnly) const;
    // `done` hears the members that did not answer; without it they are named in the status line.
    void sendToMembers(
        bool addressedOnly, const DeviceSteps& steps, std::function<void(std::vector<std::string> silent)> done = {});
    // Changes the stored record as it is now (the command line may have changed it meanwhile).
    void store(const std::function<void(GroupItem& group)>& change);
    void sendBrightness(int percent);
    void sendColorTemperature(int position);
    void playProgram(int index);
    void setHdmiPriority(bool checked);
    void rename();
    void upload();
    void dismiss();

    std::unique_ptr<Ui::CGroupConfigDlg> m_ui;
    UserPrompts& m_prompts;
    const Clock& m_clock;
    DeviceQueues& m_queues;
    DialogRunner m_runDialog;
    DeviceTable* m_devices = nullptr;
    std::string m_sn;
    std::map<std::string, GroupItem> m_stored;
    GroupItem m_group;
    std::map<std::string, MemberState> m_states; // by member sn
    std::vector<std::string> m_unanswered; // named in the note
    std::map<std::string, std::vector<QMetaObject::Connection>> m_watched; // queues followed, by sn
    int m_programFill = 0; // the latest program list fill; older answers are ignored
    SliderSettle* m_brightnessSettle = nullptr;
    SliderSettle* m_colorSettle = nullptr;
};
