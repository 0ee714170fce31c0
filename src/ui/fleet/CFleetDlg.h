#pragma once

#include "comm/DeviceSteps.h"
#include "devices/DeviceTables.h"
#include "devices/FleetStatus.h"
#include "groups/MemberRequests.h"
#include "shell/DialogRunner.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Clock;
struct FleetTally;
class DeviceQueues;
class FleetFilterModel;
class FleetTableModel;
class QTimer;
class UserPrompts;

namespace Ui {
class CFleetDlg;
}

// Where the fleet view finds the displays the application knows. The records and queues are the main
// window's, which outlives the view.
struct FleetSources {
    FleetSources(DeviceTable& records, DeviceQueues& queues) : records(records), queues(queues) { }

    DeviceTable& records;
    DeviceQueues& queues;
    std::function<std::vector<DeviceInfo>()> storedDisplays; // members of stored groups and cascades
    std::function<std::vector<std::string>()> rememberedAddresses;
    std::function<std::map<std::string, DisplayLabels>()> labels;
    DialogRunner runDialog; // how modal dialogs run; empty: exec()
    // The main window shows the display's panel.
    std::function<void(const std::string& sn)> open;
    // The main window makes a group of the displays, asking for its name over `parent`.
    std::function<void(std::vector<DeviceItem> displays, QWidget* parent)> makeGroup;
};

// "Fleet Overview": every display the application knows, one row each, live. Rows follow the main window's
// notices; each display's light status is read through its request queue, spread so that the whole fleet
// costs at most the given number of requests per second, and again once its values are a minute old.
// Sorting, the filter box and the tag filter work on what is shown; "Export Fleet Status" writes the rows
// shown, in their order.
//
// The Actions menu (also the table's context menu) works on the selected rows: each display's requests go
// through its queue, the displays side by side; the progress line counts what is done and what failed, and
// each row's Result says what its display made of it. A display that is lost, or known only from a store or
// an address, is sent nothing ("Not online").
class CFleetDlg final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CFleetDlg)

public:
    static constexpr int kDefaultRequestsPerSecond = 20;
    static constexpr int kRereadSeconds = 60;

    CFleetDlg(QWidget* parent, UserPrompts& prompts, const Clock& clock, FleetSources sources,
        int requestsPerSecond = kDefaultRequestsPerSecond);
    ~CFleetDlg() override;

    FleetTableModel& model() const { return *m_model; }
    FleetFilterModel& filter() const { return *m_filter; }

    // The main window's news of a display (found, refreshed, lost).
    void displayNoticed(const QString& sn);
    // The main window's refresh of a display has ended: what it read shows until the row's own read.
    void displayRefreshed(const QString& sn);
    // The rows shown, in the order shown.
    std::vector<FleetRow> shownRows() const;

    // The serial numbers of the selected rows, in the order shown.
    std::vector<std::string> selectedSns() const;

private:
    void load();
    void sizeColumns();
    void setUpActions();
    void updateActions();
    // The selected displays the window can talk to now; the other selected rows get "Not online".
    std::vector<DeviceItem*> reachableSelection();
    // The steps on each display's queue, side by side, with the progress line and the Result column. `asked`
    // rows were chosen for it (the selection's when -1); those not among the displays have failed already.
    void sendTo(const QString& action, const std::vector<DeviceItem*>& displays,
        const std::function<DeviceSteps(const DeviceItem&)>& steps, int asked = -1);
    void setResult(const std::string& sn, const QString& text);
    // A row with values just read.
    void putStatus(FleetRow row);
    // The row shows "Busy" while work of the user's is under way on its display.
    void setBusy(const std::string& sn, bool busy);
    void showProgress(const QString& action, int batch, const FleetTally& tally);
    void setBrightness();
    void setColorTemperature();
    void playProgram();
    void uploadProgram();
    void editTags();
    void makeGroup();
    void openDisplay();
    void fillTags();
    void readNext();
    void exportRows();

    std::unique_ptr<Ui::CFleetDlg> m_ui;
    UserPrompts& m_prompts;
    const Clock& m_clock;
    FleetSources m_sources;
    FleetTableModel* m_model = nullptr;
    FleetFilterModel* m_filter = nullptr;
    QTimer* m_readTimer = nullptr;
    std::size_t m_nextRead = 0; // round-robin over the rows
    std::set<std::string> m_reading; // serial numbers whose read is under way
    std::map<std::string, QDateTime> m_asked; // when each display was last asked
    std::string m_readKey; // this view's light status reads, one queued or under way per display
    int m_batch = 0;
    struct Acting {
        int count = 0; // actions under way on the display
        FleetState underneath; // what it shows once they are done
    };
    std::map<std::string, Acting> m_acting; // the latest action on a selection: only it writes the progress line
};
