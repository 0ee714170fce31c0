#pragma once

#include "devices/DeviceTables.h"
#include "devices/FleetStatus.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class Clock;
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
    DeviceTable& records;
    DeviceQueues& queues;
    std::function<std::vector<DeviceInfo>()> storedDisplays; // members of stored groups and cascades
    std::function<std::vector<std::string>()> rememberedAddresses;
    std::function<std::map<std::string, DisplayLabels>()> labels;
};

// "Fleet Overview": every display the application knows, one row each, live. Rows follow the main window's
// notices; each display's light status is read through its request queue, spread so that the whole fleet
// costs at most the given number of requests per second, and again once its values are a minute old.
// Sorting, the filter box and the tag filter work on what is shown; "Export Fleet Status" writes the rows
// shown, in their order.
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

private:
    void load();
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
};
