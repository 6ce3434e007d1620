/*
 * Keeps each row's marks, given-cell count and zero flag here, and its numbers either in its own
 * CellColumns or in a shared SampleColumns read in place. appendRow stores the row and starts a
 * 200 ms single-shot timer if none runs; rows stay hidden from views until commitRows announces
 * all stored rows in one insertion. setLayout and shareSamples both reset the model and drop every
 * row, and setLayout also ends sharing, so shareSamples has to come after it.
 */
#include "SampleTableModel.h"

#include <QColor>
#include <QDateTime>

#include <algorithm>
#include <cmath>

SampleTableModel::SampleTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
    m_commitTimer.setSingleShot(true);
    m_commitTimer.setInterval(200);
    connect(&m_commitTimer, &QTimer::timeout, this, &SampleTableModel::commitRows);
}

void SampleTableModel::commitRows()
{
    // A direct call leaves no timeout pending to repeat it.
    m_commitTimer.stop();
    const int stored = m_marks.size();
    // No rows since the last commit: an empty insertion is never announced.
    if (stored == m_committed)
        return;
    const bool first = m_committed == 0;
    // With 10 rows committed and 14 stored, rows 10 to 13 are inserted.
    beginInsertRows(QModelIndex(), m_committed, stored - 1);
    m_committed = stored;
    endInsertRows();
    emit rowsCommitted(first);
}

void SampleTableModel::setLayout(const QStringList& headers, int decimals, const QStringList& labels,
                                 const QVector<int>& labelColumns)
{
    beginResetModel();
    m_headers = headers;
    m_decimals = decimals;
    m_labels = labels;
    // Cells per row: every header but the time column, 0 for no headers.
    m_stride = std::max(0, int(headers.size()) - 1);
    m_isLabel = QVector<bool>(headers.size(), false);
    for (int column : labelColumns) {
        // Column 0 holds the time and never a label; indexes past the headers are ignored.
        if (column > 0 && column < m_isLabel.size())
            m_isLabel[column] = true;
    }
    m_shared = nullptr;
    dropRows();
    endResetModel();
}

void SampleTableModel::shareSamples(const SampleColumns* samples)
{
    beginResetModel();
    m_shared = samples;
    dropRows();
    endResetModel();
}

void SampleTableModel::dropRows()
{
    m_own.reset(m_stride, m_decimals);
    m_marks.clear();
    m_literalZero.clear();
    m_given.clear();
    m_committed = 0;
    m_commitTimer.stop();
}

void SampleTableModel::appendRow(qint64 msecs, const double* cells, int count, Marks marks, bool literalZero)
{
    // The count is cut to the row's cells, so extra values never reach the columns.
    if (!m_shared)
        m_own.append(double(msecs), cells, std::min(count, m_stride));
    m_marks.append(marks);
    m_literalZero.append(literalZero);
    // Kept uncut: text() compares cell indexes against it to tell a given NaN from a cell the row
    // lacked.
    m_given.append(count);
    if (!m_commitTimer.isActive())
        m_commitTimer.start();
}

int SampleTableModel::rowCount(const QModelIndex& parent) const
{
    // Only committed rows are shown, though cell and text already serve stored rows.
    return parent.isValid() ? 0 : m_committed;
}

int SampleTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_headers.size();
}

double SampleTableModel::cell(int row, int column) const
{
    // The time column and columns past the cells have no number.
    if (row < 0 || row >= m_marks.size() || column < 1 || column > m_stride)
        return Empty;
    if (m_shared)
        return column <= m_shared->columns() ? m_shared->value(row, column - 1) : Empty;
    return m_own.value(row, column - 1);
}

QString SampleTableModel::text(int row, int column) const
{
    if (row < 0 || row >= m_marks.size() || column < 0 || column >= m_headers.size())
        return QString();
    if (column == 0)
        return QDateTime::fromMSecsSinceEpoch(qint64(m_shared ? m_shared->times().at(row) : m_own.time(row)))
            .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const double value = cell(row, column);
    // A cell the row did not give is empty; a NaN the row gave is the mark.
    if (std::isnan(value))
        return column - 1 < m_given.at(row) ? m_markText : QString();
    // Checked after the NaN test, so NaN cells of such a row still show the mark or nothing.
    if (m_literalZero.at(row))
        return QStringLiteral("0.00");
    // The value is cut to an int index; one outside labels gives an empty string.
    if (m_isLabel.at(column))
        return m_labels.value(int(value));
    return QString::number(value, 'f', m_decimals);
}

QVariant SampleTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (index.column() > 0)
            return int(Qt::AlignCenter);
        return QVariant();
    case Qt::ForegroundRole: {
        // Rows handed to the view lie below m_committed, which never exceeds the stored marks.
        const Marks& marks = m_marks.at(index.row());
        const int cellIndex = index.column() - 1;
        // Green is applied after red, so a group of one channel shows green.
        if (cellIndex >= 0 && (marks.green[0] == cellIndex || marks.green[1] == cellIndex))
            return QColor(0, 255, 0);
        if (cellIndex >= 0 && (marks.red[0] == cellIndex || marks.red[1] == cellIndex))
            return QColor(255, 0, 0);
        return QVariant();
    }
    default:
        return QVariant();
    }
}

QVariant SampleTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headers.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
