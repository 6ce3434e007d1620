/*
 * Builds the live page for one project: a three-column legend with one row per channel, a
 * ChartView with one series per channel, and a SampleTableModel that reads its rows from the
 * chart's live samples. SetChartData must run before AddChartData or the legend, because those use
 * the chart and the per-channel axis flags it sets. Each AddChartData call finds the largest and
 * smallest value per axis, passes their channel indexes to the table as red and green marks, then
 * appends to the chart before adding the table row. Clicking a legend checkbox cell hides or shows
 * that series.
 */
#include "ParametersChart.h"

#include "ChartView.h"
#include "SampleTableModel.h"
#include "Tool.h"
#include "ui_ParametersChart.h"
#include "common/ReadingMark.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>

#include <cmath>

namespace {
// Column 0 of a legend row shows this icon while its series is visible and the next one while it
// is hidden.
const QString kChecked = QStringLiteral(":/HMQR5800/Image/Checkbox_checked.png");
const QString kUnchecked = QStringLiteral(":/HMQR5800/Image/Checkbox_unchecked.png");
}

ParametersChart::ParametersChart(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ParametersChart)
{
    ui->setupUi(this);
    QTableWidget* legend = ui->tableWidget_Chart;
    legend->horizontalHeader()->setVisible(false);
    legend->verticalHeader()->setVisible(false);
    legend->setShowGrid(false);
    legend->setEditTriggers(QAbstractItemView::NoEditTriggers);
    legend->setSelectionBehavior(QAbstractItemView::SelectItems);
    legend->setColumnCount(3);
    // The widths give 13 px to the checkbox icon, 13 px to the colour swatch and 60 px to the
    // label, which then stretches.
    legend->setColumnWidth(0, 13);
    legend->setColumnWidth(1, 13);
    legend->setColumnWidth(2, 60);
    legend->horizontalHeader()->setStretchLastSection(true);

    m_model = new SampleTableModel(this);
    ui->tableWidget_Data->setModel(m_model);
    // Columns are sized to their contents only on the first commit, and every commit scrolls so
    // the newest row is visible.
    connect(m_model, &SampleTableModel::rowsCommitted, this, [this](bool first) {
        if (first)
            ui->tableWidget_Data->resizeColumnsToContents();
        ui->tableWidget_Data->scrollToBottom();
    });
}

ParametersChart::~ParametersChart()
{
    delete ui;
}

void ParametersChart::SetChartData(int decimals, QStringList labels, QStringList units)
{
    m_channelCount = labels.size();
    m_labels = labels;
    m_decimals = decimals;
    // Entry 0 is used as the left axis unit and entry 1 as the right axis unit.
    m_axisUnits = Tool::ChartUnits(units);

    QStringList headers{tr("采集时间")};
    m_leftAxis.clear();
    for (int i = 0; i < m_channelCount; ++i) {
        const QString unit = units.value(i);
        // A channel goes on the left axis only when its unit equals the left axis unit; every
        // other channel goes on the right. With left unit "A" and units {"A","B"}, the flags are
        // {true,false}.
        m_leftAxis << (unit == m_axisUnits.value(0));
        // A label "T1" with unit "A" gives the column header "T1(A)", after the leading time
        // column.
        headers << labels.at(i) + QStringLiteral("(") + unit + QStringLiteral(")");
    }

    m_chart = new ChartView;
    ui->horizontalLayout_Chart->addWidget(m_chart);
    m_chart->SetSeries(labels, m_axisUnits.value(0), m_axisUnits.value(1), m_leftAxis);

    // The legend reads each series colour from the chart, so it is built only after SetSeries.
    BuildLegend();

    m_model->setLayout(headers, decimals);
    // The table shows the chart's own samples rather than a copy of them.
    m_model->shareSamples(&m_chart->liveSamples());
    m_model->setMarkText(ReadingMark::text());
    QTableView* table = ui->tableWidget_Data;
    table->verticalHeader()->setVisible(false);
    table->resizeColumnsToContents();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
}

void ParametersChart::BuildLegend()
{
    QTableWidget* legend = ui->tableWidget_Chart;
    m_visible.clear();
    legend->setRowCount(m_channelCount);
    for (int i = 0; i < m_channelCount; ++i) {
        m_visible << true;
        QColor colour;
        m_chart->GetSeriesColor(i, colour);

        auto* swatch = new QLabel;
        swatch->setStyleSheet(QStringLiteral("QLabel{background-color:rgb(%1,%2,%3);}")
                                  .arg(colour.red())
                                  .arg(colour.green())
                                  .arg(colour.blue()));
        // The swatch is a 13x3 bar of the series colour, centred in its cell.
        swatch->setMaximumSize(13, 3);
        auto* holder = new QWidget;
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(swatch, 0, Qt::AlignCenter);

        legend->setItem(i, 0, new QTableWidgetItem(QIcon(kChecked), QString()));
        legend->setCellWidget(i, 1, holder);
        auto* label = new QTableWidgetItem(m_labels.at(i));
        // The label neither selects nor enables, so clicks on the legend only act through column
        // 0.
        label->setFlags(label->flags() & ~(Qt::ItemIsSelectable | Qt::ItemIsEnabled));
        legend->setItem(i, 2, label);
    }
    legend->resizeColumnsToContents();
}

void ParametersChart::AddChartData(QDateTime time, QList<double> values)
{
    // Extra values beyond the channel count are ignored, and a shorter list marks only the
    // channels it has.
    const int count = std::min(int(values.size()), m_channelCount);
    // Strict comparisons: on a tie the first channel in run order keeps the mark.
    int maxLeft = -1, minLeft = -1, maxRight = -1, minRight = -1;
    // NaN values are skipped, so an axis group whose values are all NaN keeps index -1. Left
    // values {3, NaN, 5} give maxLeft 2 and minLeft 0.
    for (int i = 0; i < count; ++i) {
        const double v = values.at(i);
        if (std::isnan(v))
            continue;
        if (m_leftAxis.at(i)) {
            if (maxLeft < 0 || v > values.at(maxLeft))
                maxLeft = i;
            if (minLeft < 0 || v < values.at(minLeft))
                minLeft = i;
        } else {
            if (maxRight < 0 || v > values.at(maxRight))
                maxRight = i;
            if (minRight < 0 || v < values.at(minRight))
                minRight = i;
        }
    }
    SampleTableModel::Marks marks;
    marks.red[0] = qint16(maxLeft);
    marks.green[0] = qint16(minLeft);
    // Right-axis marks are set only when there is a second axis unit.
    if (!m_axisUnits.value(1).isEmpty()) {
        marks.red[1] = qint16(maxRight);
        marks.green[1] = qint16(minRight);
    }
    // The chart keeps the sample; the table row reads it from there.
    m_chart->AppendData(time, values);
    // No value pointer is passed: the row reads the values the chart just stored.
    m_model->appendRow(time.toMSecsSinceEpoch(), nullptr, count, marks);

    // The first sample sets the chart's initial range.
    if (m_rowCount == 0)
        m_chart->InitRange(time, values);
    ++m_rowCount;
}

void ParametersChart::pt_Chart_clicked(int row, int column)
{
    // Only clicks on the checkbox column of an existing row toggle a series.
    if (column != 0 || row < 0 || row >= m_visible.size())
        return;
    QTableWidgetItem* item = ui->tableWidget_Chart->item(row, 0);
    if (m_visible.at(row)) {
        m_visible[row] = false;
        m_chart->RemoveSeries(row);
        item->setIcon(QIcon(kUnchecked));
    } else {
        m_visible[row] = true;
        m_chart->AddSeries(row);
        item->setIcon(QIcon(kChecked));
    }
}
