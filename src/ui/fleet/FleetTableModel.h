#pragma once

#include "devices/FleetStatus.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>

#include <string>
#include <vector>

class Clock;

// The fleet view's rows as a table. Sorting goes by each column's value (numbers as numbers, times as times,
// what is not known last), never by its text; values of a display that does not answer now are shown with
// the time they were read and greyed, never as if fresh.
class FleetTableModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FleetTableModel)

public:
    enum Column {
        Name,
        Location,
        Tags,
        Model,
        Serial,
        Address,
        Status,
        LastSeen,
        Brightness,
        ColorTemperature,
        Input,
        Playing,
        ClockOffset,
        ReadAt,
        Result,
        ColumnCount
    };
    // The value a column sorts by.
    static constexpr int SortRole = Qt::UserRole;

    FleetTableModel(const Clock& clock, QObject* parent = nullptr);
    ~FleetTableModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void setRows(std::vector<FleetRow> rows);
    const std::vector<FleetRow>& rows() const { return m_rows; }
    const FleetRow& row(int index) const { return m_rows.at(static_cast<std::size_t>(index)); }
    // The row of a serial number, -1 when none.
    int rowOf(const std::string& sn) const;
    // The row changed: found by its serial number (or, not yet named, by its address); a new row otherwise.
    void putRow(const FleetRow& row);
    // What the last action on the selection did to this display: "Done", "No answer", a refusal.
    void setResult(int row, const QString& text);

private:
    QVariant text(int row, int column) const;
    QVariant sortKey(int row, int column) const;

    const Clock& m_clock;
    std::vector<FleetRow> m_rows;
    std::vector<QString> m_results;
};

// The filter box and the tag filter over the fleet table.
class FleetFilterModel final : public QSortFilterProxyModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FleetFilterModel)

public:
    explicit FleetFilterModel(QObject* parent = nullptr);
    ~FleetFilterModel() override;

    void setText(const QString& text);
    // Rows with this tag only; empty: every row.
    void setTag(const QString& tag);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    // What is not known goes last, whichever way a column is sorted.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QString m_text;
    QString m_tag;
};
