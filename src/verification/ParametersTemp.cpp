/*
 * Modal dialog listing each run channel with its reading. SetSystemContext fills one row per
 * channel of the context. The two buttons end the dialog with accept or reject, which the caller
 * reads as the user's confirmation or refusal.
 */
#include "ParametersTemp.h"

#include "SystemContext.h"
#include "common/ReadingMark.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

ParametersTemp::ParametersTemp(QWidget* parent)
    : QDialog(parent)
{
    setModal(true);
    setFixedSize(320, 400);
    setStyleSheet(QStringLiteral("font: 16pt '宋体';"));
    setWindowTitle(tr("通道确认"));

    m_table = new QTableWidget(this);
    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels({tr("名称"), tr("数据")});
    m_table->verticalHeader()->setVisible(false);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto* ok = new QPushButton(tr("正常"), this);
    ok->setObjectName(QStringLiteral("pushButton_OK"));
    auto* cancel = new QPushButton(tr("不正常"), this);
    cancel->setObjectName(QStringLiteral("pushButton_Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(5);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &ParametersTemp::pt_OK_clicked);
    connect(cancel, &QPushButton::clicked, this, &ParametersTemp::pt_Cancel_clicked);
}

void ParametersTemp::SetSystemContext(SystemContext* context, QStringList readings)
{
    m_context = context;
    const QList<RunChannel>& channels = context->ChannelList;
    m_table->setRowCount(channels.size());
    // Rows follow the context's channel list and readings are matched by position, so with 3
    // channels and 2 readings the third row shows an empty value.
    for (int i = 0; i < channels.size(); ++i) {
        m_table->setItem(i, 0, new QTableWidgetItem(channels.at(i).Label));
        // A channel without a reading shows none rather than a made-up 0.00;
        // an open probe shows the instrument's own mark.
        QString text;
        if (i < readings.size())
            text = ReadingMark::isMark(readings.at(i))
                       ? ReadingMark::text()
                       : QString::number(readings.at(i).toDouble(), 'f', 2) + channels.at(i).Unit;
        auto* value = new QTableWidgetItem(text);
        value->setTextAlignment(Qt::AlignCenter);
        m_table->setItem(i, 1, value);
    }
    // Sized after every row is filled, so the widest name or value sets each column.
    m_table->resizeColumnsToContents();
}

void ParametersTemp::pt_OK_clicked()
{
    accept();
}

void ParametersTemp::pt_Cancel_clicked()
{
    reject();
}
