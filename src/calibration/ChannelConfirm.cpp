/*
 * Lists each channel of the first configuration read for the calibration device, marking those
 * measured in ℃ as calibratable with a batch number and the rest as invalid. OK reads its flags
 * back from the status column, so SetSystemContext must fill the table and set the context before
 * OK is clicked; the dialog accepts only when some channel is calibratable.
 */
#include "ChannelConfirm.h"

#include "Prompt.h"
#include "SystemContext.h"
#include "Tool.h"
#include "ui_ChannelConfirm.h"

#include <QHeaderView>

namespace {
// Read-only table selecting whole rows, one column per header, no row numbers, last column
// stretched to the width.
void setUpTable(QTableWidget* table, const QStringList& headers)
{
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setStretchLastSection(true);
}
} // namespace

ChannelConfirm::ChannelConfirm(QWidget* parent)
    : QDialog(parent), ui(new Ui::ChannelConfirm)
{
    ui->setupUi(this);
    setUpTable(ui->tableWidget_List, {tr("名称"), tr("类型"), tr("批次"), tr("状态")});
    connect(ui->pushButton_OK, &QPushButton::clicked, this, &ChannelConfirm::pt_OK_clicked);
    connect(ui->pushButton_Quit, &QPushButton::clicked, this, &ChannelConfirm::pt_Quit_clicked);
}

ChannelConfirm::~ChannelConfirm() = default;

void ChannelConfirm::SetSystemContext(SystemContext* context)
{
    m_context = context;
    QList<Tool::Struct_ChannelConfig> configs;
    if (!Tool::getChannelConfig(configs, context->CalibrationDevice.ChannelConfig) || configs.isEmpty())
        return;
    const Tool::Struct_ChannelConfig& config = configs.first();
    // The batch numbers divide by it; a count below 1 was refused before.
    const int perBatch = qMax(1, context->ProbeNumber);
    QTableWidget* table = ui->tableWidget_List;
    int calibratable = 0;
    for (int i = 0; i < config.ChannelNumber.size(); ++i) {
        const bool celsius = config.ChannelUnit.value(i) == QStringLiteral("℃");
        // The batch is taken before the count grows, so it numbers only ℃ channels from zero: with
        // 4 probes per batch the first four ℃ channels get batch 1 and the fifth batch 2, whatever
        // rows lie between.
        const QString batch = celsius ? tr("批次") + QString::number(calibratable / perBatch + 1) : tr("无效");
        if (celsius)
            ++calibratable;
        table->insertRow(i);
        table->setItem(i, 0, new QTableWidgetItem(config.ChannelNumber[i]));
        table->setItem(i, 1, new QTableWidgetItem(Tool::TranslateText(config.ChannelType.value(i))));
        table->setItem(i, 2, new QTableWidgetItem(batch));
        table->setItem(i, 3, new QTableWidgetItem(celsius ? tr("可校准") : tr("不可校准")));
    }
    table->resizeColumnsToContents();
}

void ChannelConfirm::pt_OK_clicked()
{
    QList<bool> enable;
    QTableWidget* table = ui->tableWidget_List;
    for (int i = 0; i < table->rowCount(); ++i)
        enable << (table->item(i, 3)->text() == tr("可校准"));
    // Written before the check, so a refused click still leaves its all-false flags in the
    // context.
    m_context->ChannelEnable = enable;
    if (!enable.contains(true)) {
        Prompt::instance().information(this, tr("提示"), tr("未选择通道！"));
        return;
    }
    accept();
}

void ChannelConfirm::pt_Quit_clicked()
{
    close();
}
