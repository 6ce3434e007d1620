#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <QVector>

// The sample table of the calibration dialog, newest row first. Rows are
// kept in arrival order and shown reversed, so a new row and the removal of
// a redone window touch only the rows concerned, however long the run.
class CalibrationSampleModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Row
    {
        QString time;
        int batch = 0;
        double reference = 0.0;
        QList<double> values;  // as shown (after-rows already corrected)
        bool after = false;    // after-calibration rows are shown in green
    };

    explicit CalibrationSampleModel(QObject* parent = nullptr);

    void setHeaders(const QStringList& headers);
    void setDecimals(int decimals) { m_decimals = decimals; }
    void addRow(const Row& row);
    // Removes the newest `count` rows.
    void removeNewest(int count);
    // The texts of a row as shown (0 = newest).
    QStringList rowTexts(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString cell(const Row& row, int column) const;

    QStringList m_headers;
    QVector<Row> m_rows;
    int m_decimals = 0;
};
