#include "ViewLog.h"

#include "Prompt.h"
#include "SystemContext.h"
#include "Tool.h"
#include "ui_ViewLog.h"

#include "ReplaceFile.h"

#include <QFile>
#include <QHeaderView>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Column boxes of the report in units of a 24th of the printable width.
struct PdfColumn
{
    int x;
    int width;
};
const PdfColumn kColumns[4] = {{0, 6}, {6, 3}, {9, 6}, {15, 9}};

QFont pdfFont(int points, int weight)
{
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(points);
    font.setWeight(weight);
    return font;
}
}

ViewLog::ViewLog(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ViewLog)
{
    ui->setupUi(this);
    m_info = tr("提示");
    m_warning = tr("警告");
    m_start = QStringLiteral("2020-01-01 01:01:00");
    m_end = QStringLiteral("2040-01-01 01:01:59");

    setAutoFillBackground(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(240, 240, 240));
    setPalette(background);

    QList<Tool::Struct_UesrManagement> users;
    Tool::getUesrManagement(users, QString());
    for (const auto& user : users)
        ui->comboBox_Operator->insertItem(0, user.Name);
    ui->comboBox_Operator->setCurrentIndex(ui->comboBox_Operator->count() - 1);

    QTableWidget* table = ui->tableWidget_List;
    table->setColumnCount(4);
    table->setHorizontalHeaderLabels({tr("操作时间"), tr("操作人"), tr("操作类型"), tr("详细信息")});
    table->verticalHeader()->setVisible(false);
    table->setColumnWidth(0, 250);
    table->setColumnWidth(1, 150);
    table->setColumnWidth(2, 280);
    table->horizontalHeader()->setStretchLastSection(true);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);

    ui->dateTimeEdit_Start->setDateTime(QDateTime::fromString(m_start, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    ui->dateTimeEdit_End->setDateTime(QDateTime::fromString(m_end, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    connect(ui->pushButton_Search, &QPushButton::clicked, this, &ViewLog::pt_Search_clicked);

    QueryLog(QString(), QString(), QString(), QString());
}

ViewLog::~ViewLog()
{
    delete ui;
}

void ViewLog::SetSystemContext(SystemContext* context)
{
    m_context = context;
    audit(tr("查看审计文档"));
}

void ViewLog::audit(const QString& content)
{
    Tool::writeAuditLog(m_context->CurrentUser.Name, tr("日志管理"), content);
}

void ViewLog::pt_Search_clicked()
{
    m_start = ui->dateTimeEdit_Start->dateTime().toString(kTimeFormat);
    m_end = ui->dateTimeEdit_End->dateTime().toString(kTimeFormat);
    m_operator = ui->comboBox_Operator->currentText();
    m_type = ui->lineEdit_Type->text();
    QueryLog(m_start, m_end, m_operator, m_type);
    audit(tr("查询日志"));
}

void ViewLog::QueryLog(const QString& start, const QString& end, const QString& operatorName, const QString& type)
{
    QTableWidget* table = ui->tableWidget_List;
    table->setRowCount(0);
    QList<Tool::Struct_AuditLog> logs;
    if (!Tool::getAuditLog(logs, start, end, operatorName, type))
        return;
    table->setUpdatesEnabled(false);
    table->setRowCount(logs.size());
    // The entry read last goes on top.
    for (int i = 0; i < logs.size(); ++i) {
        const Tool::Struct_AuditLog& log = logs.at(i);
        const int row = logs.size() - 1 - i;
        table->setItem(row, 0, new QTableWidgetItem(log.Time));
        table->setItem(row, 1, new QTableWidgetItem(log.Operator));
        table->setItem(row, 2, new QTableWidgetItem(log.Type));
        table->setItem(row, 3, new QTableWidgetItem(log.Content));
    }
    table->setUpdatesEnabled(true);
    table->horizontalHeader()->setStretchLastSection(true);
}

void ViewLog::ExportLogPdf()
{
    const QString fileName =
        Prompt::instance().getSaveFileName(this, tr("保存文件"), QString(), tr("PDF Files (*.pdf)"));
    if (fileName.isEmpty())
        return;
    if (!writePdf(fileName)) {
        Prompt::instance().information(this, m_warning, tr("保存失败！"));
        return;
    }
    audit(tr("下载审计文档"));
    Prompt::instance().information(this, m_info, tr("保存成功！"));
}

bool ViewLog::writePdf(const QString& fileName)
{
    // Replaces a link under the name instead of writing where it points.
    ReplaceFile file(fileName);
    if (!file.open())
        return false;
    bool written = false;
    {
        QPdfWriter writer(file.device());
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(30, 30, 30, 30), QPageLayout::Point);
        QPainter painter;
        if (painter.begin(&writer)) {
            const int width = painter.viewport().width();
            const int height = painter.viewport().height();
            const int unit = width / 24;
            DrawLogPdfHeader(writer, painter, 0, width);
            const QTableWidget* table = ui->tableWidget_List;
            int y = 300;
            for (int row = 0; row < table->rowCount(); ++row) {
                if (y + 120 >= height) {
                    DrawLogPdfHeader(writer, painter, row, width);
                    y = 300;
                }
                painter.setFont(pdfFont(12, 20));
                painter.setPen(QPen(Qt::black, 1));
                for (int column = 0; column < 4; ++column) {
                    const QTableWidgetItem* item = table->item(row, column);
                    const int flags = (column == 3 ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
                    painter.drawText(QRect(kColumns[column].x * unit, y + 50, kColumns[column].width * unit, 50),
                                     flags, item ? item->text() : QString());
                }
                painter.setPen(QPen(QColor(166, 188, 222), 3));
                painter.drawLine(0, y + 120, width, y + 120);
                y += 120;
            }
            written = painter.end();
        }
    }
    if (!written || file.device()->size() == 0) {
        file.cancel();
        return false;
    }
    return file.commit();
}

void ViewLog::DrawLogPdfHeader(QPdfWriter& writer, QPainter& painter, int row, int width)
{
    if (row != 0)
        writer.newPage();
    const int unit = width / 24;
    painter.setFont(pdfFont(18, 36));
    painter.setPen(QPen(Qt::black, 8));
    painter.drawText(QRect(0, 10, width, 100), Qt::AlignCenter, tr("审计报告"));
    painter.setFont(pdfFont(14, 28));
    const QString heads[4] = {tr("操作时间"), tr("用户名"), tr("操作类型"), tr("操作说明")};
    for (int column = 0; column < 4; ++column)
        painter.drawText(QRect(kColumns[column].x * unit, 160, kColumns[column].width * unit, 80), Qt::AlignCenter,
                         heads[column]);
    painter.setPen(QPen(QColor(144, 166, 188), 8));
    painter.drawLine(0, 260, width, 260);
}
