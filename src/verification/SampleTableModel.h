#pragma once

#include "CellColumns.h"
#include "SampleColumns.h"

#include <QAbstractTableModel>
#include <QTimer>
#include <QStringList>
#include <QVector>

#include <limits>

// Red and green text of one table row: up to two cells of each colour
// (indexes after the time column), -1 for none.
struct SampleMarks
{
    qint16 red[2] = {-1, -1};
    qint16 green[2] = {-1, -1};
};

// Rows of a live run table: a time and a fixed number of cells per row, kept
// as numbers (by column, about four bytes a cell, see CellColumns) and turned
// into text only for the rows on screen, so a 24-hour run of 86,400 rows
// costs neither a widget item per cell nor a formatting per sample. The
// times and cells may be another object's samples (the live chart's), read
// in place. A cell is a number, the label of a channel (for the columns
// that name one), or empty (NaN).
//
// Views learn of new rows in batches, at most a fifth of a second after the
// first one came: each insertion makes a table view walk all of its rows to
// place them, which a 24-hour run would otherwise pay once per sample.
class SampleTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    static constexpr double Empty = std::numeric_limits<double>::quiet_NaN();

    using Marks = SampleMarks;

    explicit SampleTableModel(QObject* parent = nullptr);

    // headers: the time column first. labelColumns: columns whose cells hold
    // an index into labels.
    void setLayout(const QStringList& headers, int decimals, const QStringList& labels = {},
                   const QVector<int>& labelColumns = {});

    // Text of a NaN cell a row gave (an open probe in a table of readings);
    // empty by default. Cells a row did not give stay empty.
    void setMarkText(const QString& text) { m_markText = text; }

    // Reads times and cells from samples instead of keeping its own: row r
    // of the table is row r of samples, which must hold as many columns as
    // the table has after the time, and gains each row before appendRow
    // is called for it. samples must outlive the model or the next
    // setLayout.
    void shareSamples(const SampleColumns* samples);

    // cells holds one value per column after the time (ignored when the
    // samples are shared). A row marked literalZero shows the text "0.00" in
    // every cell.
    void appendRow(qint64 msecs, const double* cells, int count, Marks marks = Marks(), bool literalZero = false);

    // Hands the rows stored since the last time to the views now.
    void commitRows();
    // Rows stored, whether the views know them yet or not.
    int storedRows() const { return m_marks.size(); }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The number behind a cell (column ≥ 1), NaN for an empty one: the
    // shared sample itself, or one that shows the same text (see CellColumns).
    double cell(int row, int column) const;
    QString text(int row, int column) const;

signals:
    // New rows reached the views; the first batch is flagged.
    void rowsCommitted(bool first);

private:
    void dropRows();

    QStringList m_headers;
    QStringList m_labels;
    QVector<bool> m_isLabel;
    int m_decimals = 2;
    QString m_markText;
    int m_stride = 0;
    CellColumns m_own;
    const SampleColumns* m_shared = nullptr;
    QVector<Marks> m_marks;
    QVector<bool> m_literalZero;
    QVector<int> m_given;
    int m_committed = 0;
    QTimer m_commitTimer;
};
