/*
 * Shows one row of deviation limits, a column per set point of the context, and lists the prior
 * calibrations recorded for the device's channel configuration. Start stores the chosen name and
 * the limits in column order into the context, accepting only when a name is chosen and every
 * limit is a finite number above zero.
 */
#include "PosterioriIndex.h"

#include "Prompt.h"
#include "SystemContext.h"
#include "Tool.h"
#include "ui_PosterioriIndex.h"

#include <QHeaderView>

#include <cmath>

PosterioriIndex::PosterioriIndex(QWidget* parent)
    : QDialog(parent), ui(new Ui::PosterioriIndex)
{
    ui->setupUi(this);
    connect(ui->pushButton_Start, &QPushButton::clicked, this, &PosterioriIndex::pt_Start_clicked);
}

PosterioriIndex::~PosterioriIndex() = default;

void PosterioriIndex::SetSystemContext(SystemContext* context)
{
    m_context = context;
    QTableWidget* table = ui->tableWidget_CalibrationTemp;
    table->setRowCount(0);
    QStringList headers{tr("温度点")};
    for (double t : context->CalibrationTemp)
        headers << QString::number(t, 'f', 2) + QStringLiteral("℃");
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->resizeColumnsToContents();
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->insertRow(0);
    auto* caption = new QTableWidgetItem(tr("探头偏差指标"));
    // Only the caption is read-only; limit cells keep default flags and stay editable.
    caption->setFlags(caption->flags() & ~Qt::ItemIsEditable);
    table->setItem(0, 0, caption);
    for (int c = 1; c < headers.size(); ++c)
        table->setItem(0, c, new QTableWidgetItem(QStringLiteral("0.0")));
    table->resizeColumnsToContents();

    QList<Tool::Struct_Calibration> calibrations;
    if (Tool::getPriorCalibrationConfigName(calibrations, context->CalibrationDevice.ChannelConfig))
        for (int i = calibrations.size() - 1; i >= 0; --i)
            ui->comboBox_Name->addItem(calibrations[i].Name);
}

void PosterioriIndex::pt_Start_clicked()
{
    SystemContext& c = *m_context;
    c.PriorName = ui->comboBox_Name->currentText();
    // Cleared so each click builds the list anew; a refusal part way leaves the limits read before
    // it.
    c.PosterioriOffsetList.clear();
    // An empty name would read every stored calibration as the source.
    if (c.PriorName.isEmpty()) {
        Prompt::instance().information(this, tr("提示"), tr("未找到前校准源!"));
        return;
    }
    QTableWidget* table = ui->tableWidget_CalibrationTemp;
    for (int col = 1; col < table->columnCount(); ++col) {
        const QTableWidgetItem* item = table->item(0, col);
        const double limit = item ? item->text().toDouble() : 0.0;
        // Text that is not a number converts to 0.0 and fails the first test, as NaN does; "0.5"
        // passes, "0" or "-1" is refused.
        if (!(limit > 0) || !std::isfinite(limit)) {
            Prompt::instance().information(this, tr("提示"), tr("设置参数必须大于0!"));
            return;
        }
        c.PosterioriOffsetList << limit;
    }
    accept();
}
