/*
 * Builds a table of displays from discovery records, stored displays and remembered addresses,
 * together with their labels, filtered by text and by tag. A timer reads one display's light
 * status per tick, taking the rows in turn. Discovery notices and refreshes update single rows.
 * Every status goes through putStatus, which keeps a row shown as Busy while user actions on it
 * are pending. Actions on the selection post steps to each reachable display's queue through
 * sendTo and tally the outcomes into a progress line. A batch number keeps only the latest
 * action's progress shown. The header layout is restored on open and saved on close.
 */
#include "CFleetDlg.h"

#include "CFleetLabelsDlg.h"
#include "FleetTableModel.h"
#include "comm/CTerminalInterfaceEx.h"
#include "comm/DeviceQueue.h"
#include "config/AdvancedSettings.h"
#include "config/DeviceSettings.h"
#include "config/DisplayClock.h"
#include "devices/DeviceItem.h"
#include "devices/FleetActions.h"
#include "devices/FleetExport.h"
#include "groups/GroupCommands.h"
#include "programs/CProgramListDlg.h"
#include "shell/Clock.h"
#include "shell/DataFolders.h"
#include "shell/StoreFile.h"
#include "shell/TextUtil.h"
#include "shell/UserPrompts.h"

#include "ui_CFleetDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Brightness, colour temperature, input, program list, clock.
constexpr int kRequestsPerRead = 5;
// A header's state is a few hundred bytes; anything much larger is not ours.
constexpr qint64 kMostColumnStateBytes = 64 * 1024;

// The same steps for every display.
std::function<DeviceSteps(const DeviceItem&)> Everywhere(DeviceSteps steps)
{
    // Each display receives its own copy of the same steps.
    return [steps = std::move(steps)](const DeviceItem&) { return steps; };
}

// Which columns the user shows, in which order and how wide, kept beside the stores.
QString ColumnStatePath()
{
    // Stored in the parent directory of the devices data folder.
    return QFileInfo(DataFolderPath(DataFolderKind::Devices)).dir().filePath(QStringLiteral("fleet-columns.dat"));
}

} // namespace

CFleetDlg::CFleetDlg(
    QWidget* parent, UserPrompts& prompts, const Clock& clock, FleetSources sources, int requestsPerSecond)
    : QMainWindow(parent),
      m_ui(std::make_unique<Ui::CFleetDlg>()),
      m_prompts(prompts),
      m_clock(clock),
      m_sources(std::move(sources))
{
    m_ui->setupUi(this);
    // A read skipped for another view's still queued one would never answer this view.
    static int views = 0;
    // Counts every view opened in this process, so each view has its own read key and Same::Skip
    // only drops a read of the same view.
    m_readKey = "fleet status " + std::to_string(++views);
    m_model = new FleetTableModel(m_clock, this);
    // The table shows filter rows, so every row number taken from the view must be mapped back to
    // the source before indexing the model.
    m_filter = new FleetFilterModel(this);
    m_filter->setSourceModel(m_model);
    QTableView* table = m_ui->fleetTable;
    table->setModel(m_filter);
    table->verticalHeader()->hide();
    table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 8);
    table->horizontalHeader()->setSectionsMovable(true);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table->sortByColumn(FleetTableModel::Name, Qt::AscendingOrder);

    connect(m_ui->filterEdit, &QLineEdit::textChanged, m_filter, &FleetFilterModel::setText);
    connect(m_ui->tagCombo, &QComboBox::currentIndexChanged, this,
        [this](int index) { m_filter->setTag(index <= 0 ? QString() : m_ui->tagCombo->itemText(index)); });
    connect(m_ui->exportAction, &QAction::triggered, this, &CFleetDlg::exportRows);
    connect(m_ui->closeAction, &QAction::triggered, this, &QWidget::close);

    QHeaderView* header = table->horizontalHeader();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this, [this, header](const QPoint& at) {
        QMenu menu(this);
        for (int column = 0; column < m_model->columnCount(); ++column) {
            QAction* shown = menu.addAction(m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString());
            shown->setCheckable(true);
            shown->setChecked(!header->isSectionHidden(column));
            // The last column shown stays.
            shown->setEnabled(header->isSectionHidden(column) || header->count() - header->hiddenSectionCount() > 1);
            connect(
                shown, &QAction::toggled, header, [header, column](bool on) { header->setSectionHidden(column, !on); });
        }
        menu.exec(header->mapToGlobal(at));
    });

    setUpActions();
    load();
    QByteArray state;
    // Falls back to sizing when the file is missing, too large or unreadable, when the header
    // rejects it, or when it holds a different column count.
    if (ReadFileWithin(ColumnStatePath(), kMostColumnStateBytes, state) != FileRead::Read
        || !header->restoreState(state) || header->count() != FleetTableModel::ColumnCount) {
        // Sized for what the columns typically hold, not for the first rows, whose values are mostly still to
        // be read (and measuring every row of a large fleet costs the window); the user's widths are theirs
        // after that.
        sizeColumns();
    }
    // Sorts by the header's indicator, which restoreState may have changed from the Name default
    // set above.
    table->sortByColumn(header->sortIndicatorSection(), header->sortIndicatorOrder());

    m_readTimer = new QTimer(this);
    m_readTimer->setInterval(
        std::max(1, static_cast<int>(std::lround(1000.0 * kRequestsPerRead / std::max(1, requestsPerSecond)))));
    connect(m_readTimer, &QTimer::timeout, this, &CFleetDlg::readNext);
    m_readTimer->start();
    // The first read starts at once rather than after one interval.
    readNext();
}

CFleetDlg::~CFleetDlg()
{
    // Kept for the next time the view opens, in this run or the next.
    const QString path = ColumnStatePath();
    // Creates the folder first in case it does not exist yet.
    QDir().mkpath(QFileInfo(path).path());
    WriteFileAtomically(path, m_ui->fleetTable->horizontalHeader()->saveState());
}

void CFleetDlg::sizeColumns()
{
    // One typical text per column, in model column order. Each width is the larger of the header's
    // hint and the text width plus the margin.
    static const char* const typical[FleetTableModel::ColumnCount]
        = {"Shop Window Right", "Lobby, left of the door", "window, ground floor", "LX-C1", "LX31000342",
            "192.168.100.100", "Lost since 2024-03-01 14:05", "2024-03-01 14:05", "100 %", "10000 K", "Internal media",
            "New Arrivals", "-2 h 4 min", "2024-03-01 14:05", "Uploaded, not played"};
    QTableView* table = m_ui->fleetTable;
    QHeaderView* header = table->horizontalHeader();
    const QFontMetrics metrics(table->font());
    // The focus-frame margin plus one on each side, plus 8 pixels.
    const int margin = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1) + 8;
    for (int column = 0; column < FleetTableModel::ColumnCount; ++column) {
        header->resizeSection(column,
            std::max(header->sectionSizeHint(column),
                metrics.horizontalAdvance(QString::fromUtf8(typical[column])) + margin));
    }
    // What the last action did is read beside the status, not past the last value.
    header->moveSection(header->visualIndex(FleetTableModel::Result), header->visualIndex(FleetTableModel::Status) + 1);
}

void CFleetDlg::load()
{
    FleetRoster roster;
    const QDateTime now = m_clock.now();
    // Only display records enter the roster, each noticed at the same time.
    for (const auto& [key, record] : m_sources.records) {
        if (record.type == RecordDisplay)
            roster.notice(record, now);
    }
    // Optional sources are skipped when they were not given.
    if (m_sources.storedDisplays) {
        for (const DeviceInfo& display : m_sources.storedDisplays())
            roster.addStored(display);
    }
    if (m_sources.rememberedAddresses) {
        for (const std::string& address : m_sources.rememberedAddresses())
            roster.addAddress(address);
    }
    if (m_sources.labels)
        roster.setLabels(m_sources.labels());
    // Rows are matched to their discovery record by serial number to take its refreshed status.
    for (FleetRow& row : roster.rows()) {
        const auto record = m_sources.records.find(QString::fromStdString(row.sn));
        if (record != m_sources.records.end())
            ApplyRefreshedStatus(row, record->second);
    }
    m_model->setRows(std::move(roster.rows()));
    fillTags();
}

void CFleetDlg::fillTags()
{
    QStringList tags;
    for (const FleetRow& row : m_model->rows()) {
        for (const QString& tag : row.labels.tags) {
            if (!tags.contains(tag, Qt::CaseInsensitive))
                tags << tag;
        }
    }
    tags.sort(Qt::CaseInsensitive);
    // The chosen tag is kept if it is still listed; otherwise findText returns -1 and max selects
    // "All tags". Signals are blocked so clearing and refilling do not push intermediate tags to
    // the filter.
    const QString chosen = m_ui->tagCombo->currentIndex() > 0 ? m_ui->tagCombo->currentText() : QString();
    const QSignalBlocker quiet(m_ui->tagCombo);
    m_ui->tagCombo->clear();
    m_ui->tagCombo->addItem(QStringLiteral("All tags"));
    m_ui->tagCombo->addItems(tags);
    m_ui->tagCombo->setCurrentIndex(std::max(0, m_ui->tagCombo->findText(chosen)));
}

void CFleetDlg::displayNoticed(const QString& sn)
{
    const auto found = m_sources.records.find(sn);
    if (found == m_sources.records.end() || found->second.type != RecordDisplay)
        return;
    // An existing row is fed to a one-row roster so that notice updates it. A display with no row
    // starts from an empty roster.
    const int at = m_model->rowOf(found->second.sn);
    FleetRoster roster;
    if (at >= 0)
        roster.rows().push_back(m_model->row(at));
    roster.notice(found->second, m_clock.now());
    m_model->putRow(roster.rows().back());
}

void CFleetDlg::displayRefreshed(const QString& sn)
{
    const auto record = m_sources.records.find(sn);
    const int at = record == m_sources.records.end() ? -1 : m_model->rowOf(record->second.sn);
    if (at < 0)
        return;
    FleetRow row = m_model->row(at);
    // A row is pushed only when the refresh changed it.
    if (ApplyRefreshedStatus(row, record->second))
        putStatus(std::move(row));
}

void CFleetDlg::putStatus(FleetRow row)
{
    // Still busy with the user's work: what was read shows once that is done.
    const auto acting = m_acting.find(row.sn);
    // While actions are pending, the new state is saved as the one to restore when the last action
    // ends, and the row keeps showing Busy.
    if (acting != m_acting.end()) {
        acting->second.underneath = row.state;
        row.state = FleetState::Busy;
    }
    m_model->putRow(row);
}

// One display a turn: the next one, round the rows, whose values are older than a minute (or never read) and
// that the main window can talk to. A display that is lost is not asked; discovery says when it is back.
void CFleetDlg::readNext()
{
    const std::size_t count = m_model->rows().size();
    const QDateTime now = m_clock.now();
    for (std::size_t looked = 0; looked < count; ++looked) {
        // Example: with 5 rows and m_nextRead at 3, rows are tried in the order 3, 4, 0, 1, 2. The
        // modulo also handles m_nextRead running past a shrunken list, and with no rows the loop
        // does not run.
        const std::size_t index = (m_nextRead + looked) % count;
        const FleetRow& row = m_model->rows()[index];
        // Rows without a serial, lost rows and rows whose read is still pending are passed over.
        if (row.sn.empty() || row.state == FleetState::Lost || m_reading.count(row.sn))
            continue;
        const auto asked = m_asked.find(row.sn);
        // Skipped when it was asked less than kRereadSeconds ago.
        if (asked != m_asked.end() && asked->second.secsTo(now) < kRereadSeconds)
            continue;
        const auto record = m_sources.records.find(QString::fromStdString(row.sn));
        if (record == m_sources.records.end())
            continue;
        // The next tick starts after this row, so reads go round the table.
        m_nextRead = index + 1;
        const std::string sn = row.sn;
        m_reading.insert(sn);
        m_asked[sn] = now;
        m_sources.queues.of(record->second)
            .post(
                this, [&clock = m_clock](CTerminalInterfaceEx& device) { return ReadLightStatus(device, clock); },
                [this, sn](const LightStatus& status, bool) {
                    // The row is looked up again by serial because rows may have moved or gone
                    // while the read was queued.
                    m_reading.erase(sn);
                    const int at = m_model->rowOf(sn);
                    if (at < 0)
                        return;
                    FleetRow changed = m_model->row(at);
                    ApplyLightStatus(changed, status);
                    putStatus(std::move(changed));
                },
                DeviceQueue::Read(m_readKey, DeviceQueue::Same::Skip));
        // At most one read is posted per tick.
        return;
    }
}

std::vector<FleetRow> CFleetDlg::shownRows() const
{
    std::vector<FleetRow> rows;
    // Visible rows, in the table's sorted order, mapped back to the model.
    for (int shown = 0; shown < m_filter->rowCount(); ++shown)
        rows.push_back(m_model->row(m_filter->mapToSource(m_filter->index(shown, 0)).row()));
    return rows;
}

void CFleetDlg::exportRows()
{
    const QString path = m_prompts.saveFile(this, QStringLiteral("Export Fleet Status"),
        QDir::home().filePath(QStringLiteral("fleet-status.csv")),
        QStringLiteral("CSV files (*.csv);;JSON files (*.json)"));
    if (path.isEmpty())
        return;
    const std::vector<FleetRow> rows = shownRows();
    // A .json extension in any case selects JSON; anything else is written as CSV.
    const bool json = path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive);
    const QString problem = WriteFleetExport(path, json ? FleetJson(rows) : FleetCsv(rows));
    if (!problem.isEmpty()) {
        m_prompts.message(
            this, QStringLiteral("Lumaslab"), problem, UserPrompts::Buttons::Ok, UserPrompts::Icon::Error);
        return;
    }
    m_ui->progressLabel->setText(QStringLiteral("%1 displays exported to %2").arg(rows.size()).arg(path));
}

void CFleetDlg::setUpActions()
{
    QTableView* table = m_ui->fleetTable;
    connect(m_ui->openAction, &QAction::triggered, this, &CFleetDlg::openDisplay);
    connect(table, &QAbstractItemView::activated, this, &CFleetDlg::openDisplay);
    connect(m_ui->brightnessAction, &QAction::triggered, this, &CFleetDlg::setBrightness);
    connect(m_ui->colorTemperatureAction, &QAction::triggered, this, &CFleetDlg::setColorTemperature);
    connect(m_ui->playAction, &QAction::triggered, this, &CFleetDlg::playProgram);
    connect(m_ui->uploadAction, &QAction::triggered, this, &CFleetDlg::uploadProgram);
    connect(m_ui->syncClockAction, &QAction::triggered, this,
        [this] { sendTo(QStringLiteral("Sync Clock"), reachableSelection(), Everywhere(SyncClockSteps())); });
    connect(m_ui->identifyAction, &QAction::triggered, this, [this] {
        sendTo(QStringLiteral("Identify"), reachableSelection(),
            [](const DeviceItem& display) { return IdentitySteps(display.name, display.sn); });
    });
    connect(m_ui->editTagsAction, &QAction::triggered, this, &CFleetDlg::editTags);
    connect(m_ui->makeGroupAction, &QAction::triggered, this, &CFleetDlg::makeGroup);
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, &CFleetDlg::updateActions);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this,
        [this, table](const QPoint& at) { m_ui->actionsMenu->exec(table->viewport()->mapToGlobal(at)); });
    updateActions();
}

void CFleetDlg::updateActions()
{
    const bool any = m_ui->fleetTable->selectionModel()->hasSelection();
    // Every menu action needs a selection. Make Group and Open also need their callbacks.
    for (QAction* action : m_ui->actionsMenu->actions())
        action->setEnabled(any);
    m_ui->makeGroupAction->setEnabled(any && m_sources.makeGroup);
    m_ui->openAction->setEnabled(any && m_sources.open);
}

std::vector<std::string> CFleetDlg::selectedSns() const
{
    std::vector<std::string> sns;
    const QModelIndexList rows = m_ui->fleetTable->selectionModel()->selectedRows();
    std::vector<int> shown;
    for (const QModelIndex& index : rows)
        shown.push_back(index.row());
    // Sorted by view row, so results follow the table order rather than the click order. Rows
    // without a serial are dropped.
    std::sort(shown.begin(), shown.end());
    for (int row : shown) {
        const std::string& sn = m_model->row(m_filter->mapToSource(m_filter->index(row, 0)).row()).sn;
        if (!sn.empty())
            sns.push_back(sn);
    }
    return sns;
}

std::vector<DeviceItem*> CFleetDlg::reachableSelection()
{
    std::vector<DeviceItem*> displays;
    for (const std::string& sn : selectedSns()) {
        const auto record = m_sources.records.find(QString::fromStdString(sn));
        const int at = m_model->rowOf(sn);
        // Chosen rows that have no record, are not displays, or are shown Lost get the not-online
        // result and are not sent to. A record with no row is still sent to.
        if (record == m_sources.records.end() || record->second.type != RecordDisplay
            || (at >= 0 && m_model->row(at).state == FleetState::Lost)) {
            setResult(sn, NotOnlineText());
            continue;
        }
        displays.push_back(&record->second);
    }
    return displays;
}

void CFleetDlg::setResult(const std::string& sn, const QString& text)
{
    const int at = m_model->rowOf(sn);
    if (at >= 0)
        m_model->setResult(at, text);
}

void CFleetDlg::setBusy(const std::string& sn, bool busy)
{
    const int at = m_model->rowOf(sn);
    if (at < 0)
        return;
    FleetRow row = m_model->row(at);
    auto acting = m_acting.find(sn);
    if (busy) {
        // Counts pending actions per display, and the first one saves the state underneath.
        // Example: two actions give a count of 2; the first to finish leaves 1 and Busy; the
        // second restores the saved state, which putStatus may have updated meanwhile.
        if (acting == m_acting.end())
            acting = m_acting.emplace(sn, Acting{0, row.state}).first;
        ++acting->second.count;
        row.state = FleetState::Busy;
    } else {
        if (acting == m_acting.end() || --acting->second.count > 0)
            return;
        row.state = acting->second.underneath;
        m_acting.erase(acting);
    }
    m_model->putRow(row);
}

void CFleetDlg::showProgress(const QString& action, int batch, const FleetTally& tally)
{
    // Progress from a batch older than the latest action is ignored.
    if (batch == m_batch)
        m_ui->progressLabel->setText(FleetProgressText(action, tally));
}

void CFleetDlg::sendTo(const QString& action, const std::vector<DeviceItem*>& displays,
    const std::function<DeviceSteps(const DeviceItem&)>& steps, int asked)
{
    const int batch = ++m_batch;
    auto tally = std::make_shared<FleetTally>();
    // The rows sent nothing count as failed: the user asked for every row chosen.
    tally->total
        = std::max(asked < 0 ? static_cast<int>(selectedSns().size()) : asked, static_cast<int>(displays.size()));
    tally->failed = tally->total - static_cast<int>(displays.size());
    showProgress(action, batch, *tally);
    for (DeviceItem* display : displays) {
        const std::string sn = display->sn;
        setResult(sn, QStringLiteral("Sending…"));
        setBusy(sn, true);
        PostStepsForOutcome(m_sources.queues.of(*display), this, steps(*display),
            [this, action, batch, tally, sn](StepsOutcome outcome) {
                // The tally is shared by every callback of this batch and stays alive until the
                // last one runs.
                ++(outcome == StepsOutcome::Done ? tally->done : tally->failed);
                setResult(sn, FleetOutcomeText(outcome));
                setBusy(sn, false);
                // What it shows now is read again at its next turn.
                m_asked.erase(sn);
                showProgress(action, batch, *tally);
            });
    }
}

namespace {

// A number asked for with the standard dialog, run the window's way; empty when cancelled.
std::optional<int> AskNumber(QWidget* parent, const DialogRunner& runner, const QString& title, const QString& label,
    int low, int high, int step, int value)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setIntRange(low, high);
    dialog.setIntStep(step);
    dialog.setIntValue(value);
    if (RunDialog(runner, dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.intValue();
}

QString ChosenText(std::size_t count)
{
    return count == 1 ? QStringLiteral("the chosen display") : QStringLiteral("the %1 chosen displays").arg(count);
}

} // namespace

void CFleetDlg::setBrightness()
{
    const std::vector<std::string> sns = selectedSns();
    if (sns.empty())
        return;
    // The first chosen row's value starts the dialog, or 50 when it has never been read.
    const FleetRow& first = m_model->row(m_model->rowOf(sns.front()));
    const std::optional<int> percent = AskNumber(this, m_sources.runDialog, QStringLiteral("Set Brightness"),
        QStringLiteral("Brightness of %1 (%):").arg(ChosenText(sns.size())), 0, 100, 1, first.brightness.value_or(50));
    if (!percent)
        return;
    sendTo(QStringLiteral("Set Brightness"), reachableSelection(), Everywhere(BrightnessSteps(*percent)));
}

void CFleetDlg::setColorTemperature()
{
    const std::vector<std::string> sns = selectedSns();
    if (sns.empty())
        return;
    const FleetRow& first = m_model->row(m_model->rowOf(sns.front()));
    const std::optional<int> kelvin = AskNumber(this, m_sources.runDialog, QStringLiteral("Set Color Temperature"),
        QStringLiteral("Color temperature of %1 (K):").arg(ChosenText(sns.size())), ColorTemperatureKelvin(20),
        ColorTemperatureKelvin(100), 100, first.colorTemperature.value_or(6500));
    if (!kelvin)
        return;
    // The displays take hundreds of kelvin, as the slider gives them.
    sendTo(QStringLiteral("Set Color Temperature"), reachableSelection(),
        Everywhere(ColorTemperatureSteps(ColorTemperatureKelvin(ColorTemperaturePosition(*kelvin)))));
}

void CFleetDlg::playProgram()
{
    const QString action = QStringLiteral("Play Program");
    const int asked = static_cast<int>(selectedSns().size());
    const std::vector<DeviceItem*> displays = reachableSelection();
    if (displays.empty()) {
        // With nothing reachable, the steps are never called; sendTo only shows the tally, with
        // every chosen display failed.
        sendTo(action, displays, {}, asked);
        return;
    }
    struct ProgramsRead {
        std::vector<DeviceProgram> programs;
        StepsOutcome outcome = StepsOutcome::NoAnswer;
    };
    std::vector<DeviceQueue*> queues;
    std::vector<std::string> sns;
    for (DeviceItem* display : displays) {
        queues.push_back(&m_sources.queues.of(*display));
        sns.push_back(display->sn);
        setResult(display->sn, QStringLiteral("Reading…"));
    }
    const int batch = ++m_batch;
    m_ui->progressLabel->setText(
        QStringLiteral("%1: reading the programs of %2…").arg(action, ChosenText(displays.size())));
    // Reads each display's program list on its own queue. The results are matched by index to sns,
    // which was filled in the same order as queues.
    ReadFromEach(
        this, queues,
        [](CTerminalInterfaceEx& device) {
            ProgramsRead read;
            read.programs = device.GetProgramList();
            // A read counts as answered only when this outcome is Done.
            read.outcome = OutcomeOfExchanges(device.unansweredExchanges(), device.silentExchanges());
            return read;
        },
        [this, action, asked, batch, sns](std::vector<ProgramsRead> reads, bool) {
            std::vector<std::vector<DeviceProgram>> lists;
            std::vector<std::string> answering;
            for (std::size_t i = 0; i < reads.size(); ++i) {
                const bool answered = reads[i].outcome == StepsOutcome::Done;
                setResult(sns[i], answered ? QString() : FleetOutcomeText(reads[i].outcome));
                if (answered) {
                    lists.push_back(std::move(reads[i].programs));
                    answering.push_back(sns[i]);
                }
            }
            // Another action began meanwhile: this one is not asked for any more.
            if (batch != m_batch)
                return;
            // Only the answered lists are compared; an empty names list means they share no
            // program.
            const GroupProgramChoice choice = CommonPrograms(lists, static_cast<int>(lists.size()));
            if (answering.empty() || choice.names.empty()) {
                const QString text = answering.empty()
                    ? QStringLiteral("None of the chosen displays answered; nothing was played.")
                    : QStringLiteral(
                        "The chosen displays that answered hold no program in common; nothing was played.");
                m_ui->progressLabel->setText(QStringLiteral("%1: %2").arg(action, text));
                m_prompts.info(this, QStringLiteral("Lumaslab"), text);
                return;
            }
            QInputDialog dialog(this);
            dialog.setWindowTitle(action);
            dialog.setLabelText(QStringLiteral("A program every one of %1 holds:").arg(ChosenText(answering.size())));
            QStringList names;
            for (const std::string& name : choice.names)
                names << ToWide(name);
            dialog.setComboBoxItems(names);
            dialog.setComboBoxEditable(false);
            if (!choice.playing.empty())
                dialog.setTextValue(ToWide(choice.playing));
            if (RunDialog(m_sources.runDialog, dialog) != QDialog::Accepted) {
                m_ui->progressLabel->clear();
                return;
            }
            std::vector<DeviceItem*> targets;
            for (const std::string& sn : answering) {
                const auto record = m_sources.records.find(QString::fromStdString(sn));
                if (record != m_sources.records.end())
                    targets.push_back(&record->second);
            }
            // Only displays that answered are sent to. The total stays at the count asked, so the
            // rest count as failed.
            sendTo(action, targets, Everywhere(PlaySteps(ToUtf8(dialog.textValue()))), asked);
        });
}

void CFleetDlg::uploadProgram()
{
    const QString action = QStringLiteral("Upload Program");
    const int asked = static_cast<int>(selectedSns().size());
    const std::vector<DeviceItem*> displays = reachableSelection();
    if (displays.empty()) {
        sendTo(action, displays, {}, asked);
        return;
    }
    std::vector<DeviceItem> members;
    for (const DeviceItem* display : displays)
        members.push_back(*display);
    QString chosen;
    std::vector<std::pair<std::string, bool>> answers;
    {
        // Scoped so the dialog is destroyed before anything is sent; the chosen program and the
        // answers are copied out first.
        CProgramListDlg dialog(this, m_prompts, ProgramListMode::Group, nullptr, members, m_sources.runDialog);
        if (RunDialog(m_sources.runDialog, dialog) == QDialog::Accepted)
            chosen = dialog.chosenProgram();
        // Taken even when the dialog was cancelled, so displays the upload did not reach still get
        // their result.
        answers = dialog.memberAnswers();
    }
    std::vector<DeviceItem*> arrived;
    for (const auto& [sn, answered] : answers) {
        const auto record = m_sources.records.find(QString::fromStdString(sn));
        if (answered && record != m_sources.records.end())
            arrived.push_back(&record->second);
        else
            setResult(sn, FleetOutcomeText(StepsOutcome::NoAnswer));
    }
    if (!chosen.isEmpty()) {
        // As the group panel does: played where it arrived.
        sendTo(action, arrived, Everywhere(PlaySteps(ToUtf8(chosen))), asked);
        return;
    }
    // The dialog reported no display at all, so there is nothing to summarise.
    if (answers.empty())
        return;
    // The upload ended without playing: what arrived is only uploaded.
    ++m_batch;
    for (const DeviceItem* display : arrived)
        setResult(display->sn, QStringLiteral("Uploaded, not played"));
    FleetTally tally;
    tally.total = asked;
    // Example: 4 asked and 3 arrived give 1 failed and 0 done.
    tally.failed = asked - static_cast<int>(arrived.size());
    m_ui->progressLabel->setText(FleetProgressText(action, tally));
}

void CFleetDlg::editTags()
{
    const std::vector<std::string> sns = selectedSns();
    if (sns.empty())
        return;
    QStringList names;
    std::vector<DisplayLabels> labels;
    for (const std::string& sn : sns) {
        const FleetRow& row = m_model->row(m_model->rowOf(sn));
        // A display with no name is listed by its serial.
        names << (row.name.empty() ? ToWide(sn) : ToWide(row.name));
        labels.push_back(row.labels);
    }
    CFleetLabelsDlg dialog(this, m_prompts, names, labels);
    if (RunDialog(m_sources.runDialog, dialog) != QDialog::Accepted)
        return;
    ++m_batch;
    FleetTally tally;
    tally.total = static_cast<int>(sns.size());
    QString problem;
    for (const std::string& sn : sns) {
        DisplayLabels now;
        // A refusal leaves that display's labels as they were. The last refusal text is shown once
        // after the loop.
        const QString refused = ChangeDisplayLabels(sn, dialog.change(), &now);
        if (!refused.isEmpty()) {
            problem = refused;
            ++tally.failed;
            setResult(sn, refused);
            continue;
        }
        ++tally.done;
        setResult(sn, FleetOutcomeText(StepsOutcome::Done));
        FleetRow changed = m_model->row(m_model->rowOf(sn));
        changed.labels = now;
        m_model->putRow(changed);
    }
    // Refilled because the labels, and so the available tags, changed.
    fillTags();
    m_ui->progressLabel->setText(FleetProgressText(QStringLiteral("Edit Tags"), tally));
    if (!problem.isEmpty())
        m_prompts.error(this, QStringLiteral("Lumaslab"), problem);
}

void CFleetDlg::makeGroup()
{
    if (!m_sources.makeGroup)
        return;
    std::vector<DeviceItem> displays;
    for (const std::string& sn : selectedSns()) {
        const auto record = m_sources.records.find(QString::fromStdString(sn));
        // Chosen rows that are not display records are dropped silently.
        if (record != m_sources.records.end() && record->second.type == RecordDisplay)
            displays.push_back(record->second);
    }
    m_sources.makeGroup(std::move(displays), this);
}

void CFleetDlg::openDisplay()
{
    const QModelIndex current = m_ui->fleetTable->currentIndex();
    // Opens the current row only, not the whole selection.
    if (!current.isValid() || !m_sources.open)
        return;
    const std::string& sn = m_model->row(m_filter->mapToSource(current).row()).sn;
    if (!sn.empty())
        m_sources.open(sn);
}
