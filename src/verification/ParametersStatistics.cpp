/*
 * Feeds two table models with one project's live data. SetStatisticsData must run first: it splits
 * the channels into two groups by unit (the first chart unit and the rest), sets up an F-value
 * calculator for the first group and lays out both tables. AddStatisticsData then turns each
 * sample into one statistics row and one F-value row. m_cells is a scratch buffer reused for both
 * rows, sized for whichever is wider.
 */
#include "ParametersStatistics.h"

#include "SampleTableModel.h"
#include "Tool.h"
#include "ui_ParametersStatistics.h"
#include "common/ReadingMark.h"

#include <QHeaderView>

#include <cmath>

namespace {
// Cells per unit group: max, its channel, min, its channel, mean, three spreads and the standard
// deviation.
constexpr int kGroupColumns = 9;

void prepare(QTableView* table)
{
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
}
}

ParametersStatistics::ParametersStatistics(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ParametersStatistics)
{
    ui->setupUi(this);
    m_statistics = new SampleTableModel(this);
    m_fValues = new SampleTableModel(this);
    ui->tableWidget_Statistics->setModel(m_statistics);
    ui->tableWidget_F->setModel(m_fValues);
    for (auto pair : {std::make_pair(m_statistics, ui->tableWidget_Statistics), std::make_pair(m_fValues, ui->tableWidget_F)}) {
        QTableView* table = pair.second;
        // The first committed rows size the columns to their contents; every commit keeps the
        // newest row in view.
        connect(pair.first, &SampleTableModel::rowsCommitted, table, [table](bool first) {
            if (first)
                table->resizeColumnsToContents();
            table->scrollToBottom();
        });
    }
}

ParametersStatistics::~ParametersStatistics()
{
    delete ui;
}

void ParametersStatistics::SetStatisticsData(int decimals, QString type, QString interval, QString T0, QString z,
                                             QString calcMode, QString calcValue, QStringList labels,
                                             QStringList units)
{
    m_decimals = decimals;
    m_labels = labels;
    m_channelCount = labels.size();
    m_axisUnits = Tool::ChartUnits(units);
    m_group1.clear();
    int groupSize = 0;
    for (int i = 0; i < m_channelCount; ++i) {
        // A channel is in the first group when its unit equals the first chart unit; only those
        // channels get F values, and groupSize counts them for the calculator.
        const bool first = units.value(i) == m_axisUnits.value(0);
        m_group1 << first;
        groupSize += first ? 1 : 0;
    }
    m_f = FValueCalculator(type, T0.toDouble(), z.toDouble(), interval.toInt(), calcMode, calcValue.toDouble(),
                           m_axisUnits.value(0), groupSize);
    m_groupValues.reserve(groupSize);
    // Wide enough for the 18 statistics cells and for one cell per channel, for example 24 cells
    // for 24 channels.
    m_cells.resize(std::max(2 * kGroupColumns, m_channelCount));
    InitStatisticsTable(m_axisUnits);
    InitFValueTable(labels, units);
}

void ParametersStatistics::InitStatisticsTable(const QStringList& axisUnits)
{
    const QStringList names{tr("最大值"), tr("最大值通道"), tr("最小值"), tr("最小值通道"), tr("平均值"),
                            tr("最大-最小"), tr("最大-平均"), tr("平均-最小"), tr("标准差")};
    QStringList headers{tr("采集时间")};
    for (int g = 0; g < 2; ++g) {
        for (const QString& name : names)
            headers << name + QStringLiteral("(") + axisUnits.value(g) + QStringLiteral(")");
    }
    // Counting the time column first, columns 2, 4, 11 and 13 are the two groups' max-channel and
    // min-channel columns, whose cells hold channel indices; they are passed together with the
    // labels.
    m_statistics->setLayout(headers, m_decimals, m_labels, {2, 4, 2 + kGroupColumns, 4 + kGroupColumns});
    prepare(ui->tableWidget_Statistics);
    ui->tableWidget_Statistics->resizeColumnsToContents();
}

void ParametersStatistics::InitFValueTable(const QStringList& labels, const QStringList& units)
{
    QStringList headers{tr("采集时间")};
    for (int i = 0; i < labels.size(); ++i)
        headers << labels.at(i) + QStringLiteral("(") + units.value(i) + QStringLiteral(")");
    m_fValues->setLayout(headers, m_decimals);
    // A channel whose probe is open in a sample has no F there.
    m_fValues->setMarkText(ReadingMark::text());
    prepare(ui->tableWidget_F);
    ui->tableWidget_F->resizeColumnsToContents();
}

void ParametersStatistics::AddStatisticsData(QDateTime time, QList<double> values)
{
    const qint64 msecs = time.toMSecsSinceEpoch();
    AddStatisticsRow(msecs, values);
    AddFValueRow(msecs, values);
    ++m_rowCount;
}

void ParametersStatistics::AddStatisticsRow(qint64 msecs, const QList<double>& values)
{
    // A sample shorter than the channel list is summarised over the values it has; values beyond
    // the channel count are ignored.
    const int count = std::min(int(values.size()), m_channelCount);
    for (int g = 0; g < 2; ++g) {
        const bool first = g == 0;
        int maxAt = -1, minAt = -1, n = 0;
        double sum = 0.0;
        for (int i = 0; i < count; ++i) {
            const double v = values.at(i);
            // An open probe (NaN) is no reading of the group.
            if (m_group1.at(i) != first || std::isnan(v))
                continue;
            // The first valid channel seeds both extremes; on ties the lower index is kept.
            if (maxAt < 0 || v > values.at(maxAt))
                maxAt = i;
            if (minAt < 0 || v < values.at(minAt))
                minAt = i;
            sum += v;
            ++n;
        }
        double* cells = m_cells.data() + g * kGroupColumns;
        if (n == 0) {
            // A group without channels has no extremes or mean: its cells stay empty.
            std::fill(cells, cells + kGroupColumns, SampleTableModel::Empty);
            continue;
        }
        const double mean = sum / n;
        // Population deviation, divided by n: values 10, 20 and 30 give a mean of 20, squares of
        // 200 and sqrt(200/3) ≈ 8.16.
        double squares = 0.0;
        for (int i = 0; i < count; ++i) {
            if (m_group1.at(i) == first && !std::isnan(values.at(i)))
                squares += (values.at(i) - mean) * (values.at(i) - mean);
        }
        const double largest = values.at(maxAt);
        const double smallest = values.at(minAt);
        cells[0] = largest;
        // Channel indices are stored as doubles in the same row as the readings.
        cells[1] = maxAt;
        cells[2] = smallest;
        cells[3] = minAt;
        cells[4] = mean;
        cells[5] = largest - smallest;
        cells[6] = largest - mean;
        cells[7] = mean - smallest;
        cells[8] = std::sqrt(squares / n);
    }
    m_statistics->appendRow(msecs, m_cells.constData(), 2 * kGroupColumns);
}

void ParametersStatistics::AddFValueRow(qint64 msecs, const QList<double>& values)
{
    // A sample whose size differs from the channel count gives a row without cells and is not fed
    // to the calculator.
    if (values.size() != m_channelCount) {
        m_fValues->appendRow(msecs, nullptr, 0);
        return;
    }
    m_groupValues.clear();
    for (int i = 0; i < m_channelCount; ++i) {
        if (m_group1.at(i))
            m_groupValues.append(values.at(i));
    }
    // Only first-group values go to the calculator, in channel order, so its results are taken
    // back in that order through the running index k.
    const QVector<double>& f = m_f.addSample(m_groupValues);
    const bool shown = m_f.started();
    int k = 0;
    for (int i = 0; i < m_channelCount; ++i)
        m_cells[i] = (shown && m_group1.at(i)) ? f.at(k++) : 0.0;
    m_fValues->appendRow(msecs, m_cells.constData(), m_channelCount, SampleTableModel::Marks(), !shown);
}
