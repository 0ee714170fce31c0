/*
 * Holds the fleet rows, with a Result text per row kept in a parallel vector, and a proxy that
 * filters and sorts them for the view. data gives the shown text, a separate sort key, tooltips, a
 * greyed colour for the read values of rows that are neither online nor busy, and right alignment
 * for the numeric columns. setRows replaces every row at once, while putRow updates or appends one
 * row: it matches by serial number first, then by the address of a row that has no serial number.
 * The proxy sorts on SortRole and puts rows without a value after those with one, in either
 * direction.
 */
#include "FleetTableModel.h"

#include "shell/Clock.h"
#include "shell/TextUtil.h"

#include <QColor>
#include <QPalette>

#include <algorithm>

namespace {

// An invalid time shows as empty. A time from today shows only the clock, e.g. "14:05:09"; any
// other day also shows the date, e.g. "2023-01-31 14:05".
QString Time(const QDateTime& time, const QDateTime& now)
{
    if (!time.isValid())
        return {};
    return time.toString(time.date() == now.date() ? QStringLiteral("HH:mm:ss") : QStringLiteral("yyyy-MM-dd HH:mm"));
}

// An absent value becomes an invalid QVariant, which lessThan treats as unknown and sorts last.
template <typename T> QVariant Known(const std::optional<T>& value)
{
    return value ? QVariant::fromValue(*value) : QVariant();
}

// Relies on the columns from Brightness to ClockOffset being contiguous: these are the values read
// from the display. ReadAt falls outside this range.
bool ValueColumn(int column)
{
    return column >= FleetTableModel::Brightness && column <= FleetTableModel::ClockOffset;
}

} // namespace

FleetTableModel::FleetTableModel(const Clock& clock, QObject* parent) : QAbstractTableModel(parent), m_clock(clock) { }

FleetTableModel::~FleetTableModel() = default;

int FleetTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so any valid parent has no rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FleetTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant FleetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    // The titles must stay in the same order as the column enum.
    static const char* const titles[ColumnCount] = {"Name", "Location", "Tags", "Model", "Serial Number", "Address",
        "Status", "Last Seen", "Brightness", "Color Temperature", "Input", "Playing", "Clock", "Read At", "Result"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QVariant();
}

QVariant FleetTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return {};
    const FleetRow& row = m_rows[static_cast<std::size_t>(index.row())];
    // Any state other than online or busy means the read values may be out of date.
    const bool stale = row.state != FleetState::Online && row.state != FleetState::Busy;
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case SortRole:
        return sortKey(index.row(), index.column());
    case Qt::ToolTipRole:
        if (ValueColumn(index.column()) && row.readAt.isValid())
            return QStringLiteral("Read at %1%2")
                .arg(row.readAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                    stale ? QStringLiteral("; the display does not answer now") : QString());
        return {};
    case Qt::ForegroundRole:
        if (stale && (ValueColumn(index.column()) || index.column() == ReadAt))
            return QPalette().color(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::TextAlignmentRole:
        if (index.column() == Brightness || index.column() == ColorTemperature || index.column() == ClockOffset)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant FleetTableModel::text(int at, int column) const
{
    const FleetRow& row = m_rows[static_cast<std::size_t>(at)];
    // Asked only by the columns that show a time: sorting asks for a text thousands of times.
    const auto now = [this] { return m_clock.now(); };
    switch (column) {
    case Name:
        return ToWide(row.name);
    case Location:
        // A location can hold line breaks, which are shown as spaces so the row stays one line
        // high.
        return QString(row.labels.location).replace(u'\n', u' ');
    case Tags:
        return row.labels.tags.join(QStringLiteral(", "));
    case Model:
        return ToWide(row.model);
    case Serial:
        return ToWide(row.sn);
    case Address:
        return ToWide(row.address);
    case Status:
        return FleetStateText(row, now());
    case LastSeen:
        return Time(row.lastSeen, now());
    case Brightness:
        return row.brightness ? QStringLiteral("%1 %").arg(*row.brightness) : QString();
    case ColorTemperature:
        return row.colorTemperature ? QStringLiteral("%1 K").arg(*row.colorTemperature) : QString();
    case Input:
        return row.input ? FleetInputText(*row.input) : QString();
    case Playing:
        return row.playing ? ToWide(*row.playing) : QString();
    case ClockOffset:
        // The clock offset is shown only once a read has happened; before that, the field's value
        // is not shown.
        return row.readAt.isValid() ? ClockOffsetText(row.clockOffsetSeconds) : QString();
    case ReadAt:
        return Time(row.readAt, now());
    case Result:
        return m_results[static_cast<std::size_t>(at)];
    default:
        return {};
    }
}

QVariant FleetTableModel::sortKey(int at, int column) const
{
    const FleetRow& row = m_rows[static_cast<std::size_t>(at)];
    switch (column) {
    case Status:
        // Status sorts by its enum value, not by its text.
        return static_cast<int>(row.state);
    case LastSeen:
        return row.lastSeen;
    case Brightness:
        return Known(row.brightness);
    case ColorTemperature:
        return Known(row.colorTemperature);
    case Input:
        return row.input ? QVariant(static_cast<int>(*row.input)) : QVariant();
    case ClockOffset:
        return Known(row.clockOffsetSeconds);
    case ReadAt:
        return row.readAt;
    case Address: {
        // Dotted addresses in numeric order: 10.0.0.9 before 10.0.0.10.
        QStringList parts = ToWide(row.address).split(u'.');
        for (QString& part : parts)
            part = part.rightJustified(3, u'0');
        return parts.join(u'.');
    }
    default:
        // Every other column sorts by its lowercased text, so sorting ignores case.
        return text(at, column).toString().toLower();
    }
}

void FleetTableModel::setRows(std::vector<FleetRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    // The results are cleared and resized so that m_results always has one entry per row.
    m_results.assign(m_rows.size(), QString());
    endResetModel();
}

int FleetTableModel::rowOf(const std::string& sn) const
{
    // An empty serial number never matches; rows without one are found by address in putRow.
    if (sn.empty())
        return -1;
    const auto found = std::find_if(m_rows.begin(), m_rows.end(), [&](const FleetRow& row) { return row.sn == sn; });
    return found == m_rows.end() ? -1 : static_cast<int>(found - m_rows.begin());
}

void FleetTableModel::putRow(const FleetRow& changed)
{
    int at = rowOf(changed.sn);
    // A row known only by its address takes on the serial number once the display reports one,
    // instead of getting a duplicate row.
    if (at < 0 && !changed.address.empty()) {
        const auto unnamed = std::find_if(m_rows.begin(), m_rows.end(),
            [&](const FleetRow& row) { return row.sn.empty() && row.address == changed.address; });
        if (unnamed != m_rows.end())
            at = static_cast<int>(unnamed - m_rows.begin());
    }
    // A row that matches neither way is appended, with an empty Result.
    if (at < 0) {
        const int end = rowCount();
        beginInsertRows({}, end, end);
        m_rows.push_back(changed);
        m_results.emplace_back();
        endInsertRows();
        return;
    }
    m_rows[static_cast<std::size_t>(at)] = changed;
    Q_EMIT dataChanged(index(at, 0), index(at, ColumnCount - 1));
}

void FleetTableModel::setResult(int row, const QString& text)
{
    // A row number out of range is ignored.
    if (row < 0 || row >= rowCount())
        return;
    m_results[static_cast<std::size_t>(row)] = text;
    Q_EMIT dataChanged(index(row, Result), index(row, Result));
}

FleetFilterModel::FleetFilterModel(QObject* parent) : QSortFilterProxyModel(parent)
{
    setSortRole(FleetTableModel::SortRole);
    // With dynamic sorting and filtering, the dataChanged signal from putRow and setResult
    // re-sorts and re-filters the rows that changed.
    setDynamicSortFilter(true);
}

FleetFilterModel::~FleetFilterModel() = default;

void FleetFilterModel::setText(const QString& text)
{
    m_text = text;
    // Only the row filter is re-run; the sort order is not affected.
    invalidateRowsFilter();
}

void FleetFilterModel::setTag(const QString& tag)
{
    m_tag = tag;
    invalidateRowsFilter();
}

bool FleetFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const
{
    const auto* fleet = qobject_cast<const FleetTableModel*>(sourceModel());
    if (!fleet || sourceRow >= fleet->rowCount())
        return false;
    const FleetRow& row = fleet->row(sourceRow);
    // Both filters must match; an empty tag means no tag filter.
    return FleetRowMatches(row, m_text) && (m_tag.isEmpty() || row.labels.hasTag(m_tag));
}

bool FleetFilterModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const bool leftKnown = left.data(sortRole()).isValid();
    const bool rightKnown = right.data(sortRole()).isValid();
    // When only one side has a value, the known side is placed first in ascending order and
    // last-by-reversal in descending order, so unknown values stay at the bottom either way.
    if (leftKnown != rightKnown)
        return sortOrder() == Qt::AscendingOrder ? leftKnown : !leftKnown;
    return QSortFilterProxyModel::lessThan(left, right);
}
