/*
 * Builds a row per channel of the configuration the chosen prior calibration used, each with a
 * centred check box enabled only where that calibration's comma-separated channel state at the
 * same position is "合格". The All button ticks or unticks every enabled box, its caption showing
 * which way the next click goes. OK copies the stored states, turns those of enabled but unticked
 * rows into "不校", gives the context one flag per state still "合格", and accepts only when one is
 * set.
 */
#include "ChannelSet.h"

#include "Prompt.h"
#include "SystemContext.h"
#include "Tool.h"
#include "ui_ChannelSet.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>

ChannelSet::ChannelSet(QWidget* parent)
    : QDialog(parent), ui(new Ui::ChannelSet)
{
    ui->setupUi(this);
    QTableWidget* table = ui->tableWidget_List;
    const QStringList headers{tr("选中"), tr("名称"), tr("类型"), tr("状态")};
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setStretchLastSection(true);
    connect(ui->pushButton_All, &QPushButton::clicked, this, &ChannelSet::pt_All_clicked);
    connect(ui->pushButton_OK, &QPushButton::clicked, this, &ChannelSet::pt_OK_clicked);
    connect(ui->pushButton_Quit, &QPushButton::clicked, this, &ChannelSet::pt_Quit_clicked);
}

ChannelSet::~ChannelSet() = default;

void ChannelSet::SetSystemContext(SystemContext* context)
{
    m_context = context;
    QList<Tool::Struct_Calibration> calibrations;
    if (context->PriorName.isEmpty() || !Tool::getPriorCalibration(calibrations, context->PriorName)
        || calibrations.isEmpty())
        return;
    QList<Tool::Struct_ChannelConfig> configs;
    if (!Tool::getChannelConfig(configs, calibrations.first().ConfigName) || configs.isEmpty())
        return;
    const Tool::Struct_ChannelConfig& config = configs.first();
    // States are matched to channels by position; a row past the end of the list gets an empty
    // state and so a disabled box.
    m_results = calibrations.first().ChannelState.split(QLatin1Char(','));
    QTableWidget* table = ui->tableWidget_List;
    for (int i = 0; i < config.ChannelNumber.size(); ++i) {
        table->insertRow(i);
        // The holder's centring layout puts the box in the middle of the cell; box() finds it
        // again through the holder.
        auto* holder = new QWidget;
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setAlignment(Qt::AlignCenter);
        auto* check = new QCheckBox;
        check->setEnabled(m_results.value(i) == QStringLiteral("合格"));
        layout->addWidget(check);
        table->setCellWidget(i, 0, holder);
        table->setItem(i, 1, new QTableWidgetItem(config.ChannelNumber[i]));
        table->setItem(i, 2, new QTableWidgetItem(config.ChannelType.value(i)));
        table->setItem(i, 3, new QTableWidgetItem(m_results.value(i)));
    }
    table->resizeColumnsToContents();
}

QCheckBox* ChannelSet::box(int row) const
{
    QWidget* holder = ui->tableWidget_List->cellWidget(row, 0);
    // Null for a row without a cell widget; callers skip such rows.
    return holder ? holder->findChild<QCheckBox*>() : nullptr;
}

void ChannelSet::pt_All_clicked()
{
    // The caption reading "全选" means tick all; disabled boxes never change either way.
    const bool all = ui->pushButton_All->text() == tr("全选");
    ui->pushButton_All->setText(all ? tr("取消全选") : tr("全选"));
    for (int i = 0; i < ui->tableWidget_List->rowCount(); ++i)
        if (QCheckBox* check = box(i); check && check->isEnabled())
            check->setChecked(all);
}

void ChannelSet::pt_OK_clicked()
{
    QStringList results = m_results;
    // Rows past the number of states are ignored; disabled rows keep their stored state, which is
    // not "合格".
    for (int i = 0; i < ui->tableWidget_List->rowCount() && i < results.size(); ++i)
        if (QCheckBox* check = box(i); check && check->isEnabled() && !check->isChecked())
            results[i] = QStringLiteral("不校");
    QList<bool> enable;
    // Flags come from the states, so there are as many as the prior calibration stored, whatever
    // the table's row count.
    for (const QString& result : results)
        enable << (result == QStringLiteral("合格"));
    m_context->ChannelEnable = enable;
    if (!enable.contains(true)) {
        Prompt::instance().information(this, tr("提示"), tr("未选择通道！"));
        return;
    }
    accept();
}

void ChannelSet::pt_Quit_clicked()
{
    close();
}
