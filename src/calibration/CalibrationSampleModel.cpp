/*
 * Keeps sample rows in arrival order and shows them reversed: display row r is m_rows[size - 1 -
 * r], so an appended row lands at display row 0 and dropping the vector's tail removes display
 * rows 0 to count - 1. Columns are the time, the 1-based batch, the reference and one per reading.
 */
#include "CalibrationSampleModel.h"

#include <QBrush>
#include <QColor>

CalibrationSampleModel::CalibrationSampleModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void CalibrationSampleModel::setHeaders(const QStringList& headers)
{
    beginResetModel();
    m_headers = headers;
    endResetModel();
}

void CalibrationSampleModel::addRow(const Row& row)
{
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows.append(row);
    endInsertRows();
}

void CalibrationSampleModel::removeNewest(int count)
{
    // The count is clamped to the rows held: 7 asked of 5 removes all 5, and zero or less does
    // nothing.
    count = qMin(count, m_rows.size());
    if (count <= 0)
        return;
    beginRemoveRows(QModelIndex(), 0, count - 1);
    m_rows.resize(m_rows.size() - count);
    endRemoveRows();
}

// The reference takes one decimal more than the readings: with 2 decimals, 25.1234 shows as
// "25.123" and a reading as "25.12". A column past the row's readings is empty; batch 0 shows as
// 批次1.
QString CalibrationSampleModel::cell(const Row& row, int column) const
{
    switch (column) {
    case 0:
        return row.time;
    case 1:
        return tr("批次") + QString::number(row.batch + 1);
    case 2:
        return QString::number(row.reference, 'f', m_decimals + 1);
    default:
        return column - 3 < row.values.size() ? QString::number(row.values[column - 3], 'f', m_decimals) : QString();
    }
}

QStringList CalibrationSampleModel::rowTexts(int row) const
{
    QStringList texts;
    // row must lie in 0 to rowCount() - 1, since at() does no clamping.
    const Row& r = m_rows.at(m_rows.size() - 1 - row);
    for (int c = 0; c < columnCount(); ++c)
        texts << cell(r, c);
    return texts;
}

int CalibrationSampleModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows.size();
}

int CalibrationSampleModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

QVariant CalibrationSampleModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    const Row& row = m_rows.at(m_rows.size() - 1 - index.row());
    if (role == Qt::DisplayRole)
        return cell(row, index.column());
    if (role == Qt::ForegroundRole && row.after)
        return QBrush(QColor(0, 204, 0));
    return QVariant();
}

QVariant CalibrationSampleModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
