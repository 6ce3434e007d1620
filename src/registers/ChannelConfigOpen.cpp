/*
 * Shows every stored channel configuration by name and time, read-only and selected by whole rows.
 * A double click closes it accepted, with the chosen name in FileName.
 */
#include "ChannelConfigOpen.h"

#include "Tool.h"
#include "ui_ChannelConfigOpen.h"

#include <QHeaderView>

ChannelConfigOpen::ChannelConfigOpen(QWidget* parent)
    : QDialog(parent), ui(new Ui::ChannelConfigOpen)
{
    ui->setupUi(this);
    QTableWidget* table = ui->tableWidget_List;
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({tr("名称"), tr("时间")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    connect(table, &QTableWidget::cellDoubleClicked, this, &ChannelConfigOpen::pt_TableWidget_clicked);
    LoadConfigList();
}

ChannelConfigOpen::~ChannelConfigOpen()
{
    delete ui;
}

void ChannelConfigOpen::LoadConfigList()
{
    QTableWidget* table = ui->tableWidget_List;
    // Clearing the rows first drops the items of any earlier load before the new count is set.
    table->setRowCount(0);
    QList<Tool::Struct_ChannelConfig> list;
    // An empty name asks for every configuration; the table shows whatever list comes back.
    Tool::getChannelConfig(list, QString());
    table->setRowCount(list.size());
    for (int i = 0; i < list.size(); ++i) {
        table->setItem(i, 0, new QTableWidgetItem(list.at(i).Name));
        table->setItem(i, 1, new QTableWidgetItem(list.at(i).Time));
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
}

void ChannelConfigOpen::pt_TableWidget_clicked(int row, int)
{
    // The name cell of the row, whichever cell was double-clicked.
    const QList<QTableWidgetItem*> selected = ui->tableWidget_List->selectedItems();
    // The row of the first selected item takes precedence over the clicked row; column 0 holds the
    // name.
    const QTableWidgetItem* item = ui->tableWidget_List->item(selected.isEmpty() ? row : selected.first()->row(), 0);
    if (!item)
        return;
    FileName = item->text();
    accept();
}
