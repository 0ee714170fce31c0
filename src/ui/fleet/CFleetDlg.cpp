#include "CFleetDlg.h"

#include "FleetTableModel.h"
#include "comm/CTerminalInterfaceEx.h"
#include "comm/DeviceQueue.h"
#include "devices/FleetExport.h"
#include "shell/Clock.h"
#include "shell/DataFolders.h"
#include "shell/StoreFile.h"
#include "shell/UserPrompts.h"

#include "ui_CFleetDlg.h"

#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Brightness, colour temperature, input, program list, clock.
constexpr int kRequestsPerRead = 5;
// A header's state is a few hundred bytes; anything much larger is not ours.
constexpr qint64 kMostColumnStateBytes = 64 * 1024;

// Which columns the user shows, in which order and how wide, kept beside the stores.
QString ColumnStatePath()
{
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
    m_model = new FleetTableModel(m_clock, this);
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

    load();
    QByteArray state;
    if (ReadFileWithin(ColumnStatePath(), kMostColumnStateBytes, state) != FileRead::Read
        || !header->restoreState(state) || header->count() != FleetTableModel::ColumnCount) {
        // Sized once from what the first rows hold; the user's widths are theirs after that.
        table->resizeColumnsToContents();
    }
    table->sortByColumn(header->sortIndicatorSection(), header->sortIndicatorOrder());

    m_readTimer = new QTimer(this);
    m_readTimer->setInterval(
        std::max(1, static_cast<int>(std::lround(1000.0 * kRequestsPerRead / std::max(1, requestsPerSecond)))));
    connect(m_readTimer, &QTimer::timeout, this, &CFleetDlg::readNext);
    m_readTimer->start();
    readNext();
}

CFleetDlg::~CFleetDlg()
{
    // Kept for the next time the view opens, in this run or the next.
    const QString path = ColumnStatePath();
    QDir().mkpath(QFileInfo(path).path());
    WriteFileAtomically(path, m_ui->fleetTable->horizontalHeader()->saveState());
}

void CFleetDlg::load()
{
    FleetRoster roster;
    const QDateTime now = m_clock.now();
    for (const auto& [key, record] : m_sources.records) {
        if (record.type == RecordDisplay)
            roster.notice(record, now);
    }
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
    if (ApplyRefreshedStatus(row, record->second))
        m_model->putRow(row);
}

// One display a turn: the next one, round the rows, whose values are older than a minute (or never read) and
// that the main window can talk to. A display that is lost is not asked; discovery says when it is back.
void CFleetDlg::readNext()
{
    const std::size_t count = m_model->rows().size();
    const QDateTime now = m_clock.now();
    for (std::size_t looked = 0; looked < count; ++looked) {
        const std::size_t index = (m_nextRead + looked) % count;
        const FleetRow& row = m_model->rows()[index];
        if (row.sn.empty() || row.state == FleetState::Lost || m_reading.count(row.sn))
            continue;
        const auto asked = m_asked.find(row.sn);
        if (asked != m_asked.end() && asked->second.secsTo(now) < kRereadSeconds)
            continue;
        const auto record = m_sources.records.find(QString::fromStdString(row.sn));
        if (record == m_sources.records.end())
            continue;
        m_nextRead = index + 1;
        const std::string sn = row.sn;
        m_reading.insert(sn);
        m_asked[sn] = now;
        m_sources.queues.of(record->second)
            .post(
                this, [&clock = m_clock](CTerminalInterfaceEx& device) { return ReadLightStatus(device, clock); },
                [this, sn](const LightStatus& status, bool) {
                    m_reading.erase(sn);
                    const int at = m_model->rowOf(sn);
                    if (at < 0)
                        return;
                    FleetRow changed = m_model->row(at);
                    ApplyLightStatus(changed, status);
                    m_model->putRow(changed);
                },
                DeviceQueue::Read("fleet status", DeviceQueue::Same::Skip));
        return;
    }
}

std::vector<FleetRow> CFleetDlg::shownRows() const
{
    std::vector<FleetRow> rows;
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
    const bool json = path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive);
    const QString problem = WriteFleetExport(path, json ? FleetJson(rows) : FleetCsv(rows));
    if (!problem.isEmpty()) {
        m_prompts.message(
            this, QStringLiteral("Lumaslab"), problem, UserPrompts::Buttons::Ok, UserPrompts::Icon::Error);
        return;
    }
    m_ui->progressLabel->setText(QStringLiteral("%1 displays exported to %2").arg(rows.size()).arg(path));
}
