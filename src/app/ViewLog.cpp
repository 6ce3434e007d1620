/*
 * Lists the audit trail in a read-only four-column table that QueryLog fills from
 * Tool::getAuditLog, using the date, operator and type fields on each search. It can also print
 * the rows currently in the table as a PDF report. The report wraps each cell into its column with
 * QTextLayout and tracks a y position to break pages, drawing the header again on each new page.
 * Attaching the context, each search and each saved report are noted under the current user's
 * name.
 */
#include "ViewLog.h"

#include "AuditedChange.h"
#include "PdfDocument.h"
#include "Prompt.h"
#include "SystemContext.h"
#include "Tool.h"
#include "ui_ViewLog.h"

#include <QDebug>
#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <QtMath>

#include <memory>
#include <vector>

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Column boxes of the report in units of a 24th of the printable width.
struct PdfColumn
{
    int x;
    int width;
};
// Each x is the sum of the widths before it, and the widths add up to 24, so the columns meet edge
// to edge. Because the unit is width / 24 in integer division, a width of 4810 gives a unit of 200
// and leaves a 10-wide strip unused on the right.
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
    // Each name is inserted at the top, so the combo lists users in reverse of the order read, and
    // count() - 1 selects the first user read. With no users that index is -1, which selects
    // nothing.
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

// Reading the trail changes nothing: an entry that cannot be stored is
// named to the user on the open page.
void ViewLog::audit(const QString& content)
{
    // Reads the current user through m_context, so SetSystemContext has to be called before any
    // search or export.
    AuditedChange::noteShown(this, m_context->CurrentUser.Name, tr("日志管理"), content);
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
        // With three entries, entry 0 goes to row 2 and entry 2 to row 0.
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
    // An empty name means the dialog was cancelled, so nothing is written and nothing is audited.
    if (fileName.isEmpty())
        return;
    QString refused;
    if (!writePdf(fileName, refused)) {
        // A file system that refused the document is named with its reason.
        qWarning() << "audit document" << fileName << "not written:" << refused;
        const QString message = tr("保存失败！");
        Prompt::instance().information(
            this, m_warning,
            refused.isEmpty() ? message
                              : message + QLatin1Char('\n') + tr("文件%1无法写入：%2").arg(fileName, refused));
        return;
    }
    audit(tr("下载审计文档"));
    Prompt::instance().information(this, m_info, tr("保存成功！"));
}

// Every entry is printed whole: a cell's text wraps inside its column (at
// word boundaries where there are any) and the row grows with its longest
// cell; a row longer than what is left of a page goes on over the next.
bool ViewLog::writePdf(const QString& fileName, QString& refused)
{
    PdfDocument document(fileName, QPageLayout::Portrait, QMarginsF(30, 30, 30, 30), QPageLayout::Point);
    if (!document.isOpen()) {
        refused = document.fileError();
        return false;
    }
    QPainter& painter = document.painter();
    const int width = document.pageWidth();
    const int height = document.pageHeight();
    const int unit = width / 24;
    const QFont font = pdfFont(12, 20);
    // Pages are begun through the document, so that a page that cannot
    // begin fails the export; the header then draws on the page begun.
    const auto nextPage = [&] {
        document.newPage();
        DrawLogPdfHeader(document.writer(), painter, 0, width);
    };
    DrawLogPdfHeader(document.writer(), painter, 0, width);
    const QTableWidget* table = ui->tableWidget_List;
    // Body rows start at 300, below the header rule at 260, and each row's first text line sits 45
    // below its y.
    int y = 300;
    // Also stops once the document is no longer open, so a page that could not begin ends the
    // drawing early.
    for (int row = 0; row < table->rowCount() && document.isOpen(); ++row) {
        std::vector<std::unique_ptr<QTextLayout>> cells;
        int lines = 1;
        for (int column = 0; column < 4; ++column) {
            const QTableWidgetItem* item = table->item(row, column);
            // Laid out against the writer, so wrap widths and line counts follow the PDF device's
            // font metrics. A missing item prints as an empty cell.
            auto layout = std::make_unique<QTextLayout>(item ? item->text() : QString(), font, &document.writer());
            QTextOption option(column == 3 ? Qt::AlignLeft : Qt::AlignHCenter);
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout->setTextOption(option);
            layout->beginLayout();
            for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine())
                line.setLineWidth(kColumns[column].width * unit);
            layout->endLayout();
            lines = qMax(lines, layout->lineCount());
            cells.push_back(std::move(layout));
        }
        const int lineHeight = qCeil(QFontMetricsF(font, &document.writer()).lineSpacing());
        if (y + 120 >= height) {
            nextPage();
            y = 300;
        }
        painter.setPen(QPen(Qt::black, 1));
        int top = y + 45;
        for (int index = 0; index < lines; ++index) {
            if (top + lineHeight >= height) {
                nextPage();
                // Setting y to 0 measures the rule of a row that ran across a page break from the
                // new page: bottom becomes max(120, top + 75 - lineHeight).
                y = 0;
                top = 300;
                // The header leaves its own pen set, so the text pen is set again before drawing
                // continues.
                painter.setPen(QPen(Qt::black, 1));
            }
            for (int column = 0; column < 4; ++column) {
                if (index < cells[column]->lineCount()) {
                    const QTextLine line = cells[column]->lineAt(index);
                    // line.y() is the line's offset inside its own layout. Subtracting it puts
                    // every line at top, so lines advance by lineHeight whatever spacing the
                    // layout chose.
                    line.draw(&painter, QPointF(kColumns[column].x * unit, top - line.y()));
                }
            }
            top += lineHeight;
        }
        // A row of one line keeps the height of 120; each further line adds
        // its own height.
        const int bottom = qMax(y + 120, top + 75 - lineHeight);
        painter.setPen(QPen(QColor(166, 188, 222), 3));
        painter.drawLine(0, bottom, width, bottom);
        y = bottom;
    }
    const bool written = document.finish(true);
    // Read after finish, so an error raised while closing the file also reaches the message.
    refused = document.fileError();
    return written;
}

void ViewLog::DrawLogPdfHeader(QPdfWriter& writer, QPainter& painter, int row, int width)
{
    // A nonzero row begins a page on the writer directly. writePdf always passes 0 and begins its
    // pages through PdfDocument instead.
    if (row != 0)
        writer.newPage();
    const int unit = width / 24;
    painter.setFont(pdfFont(18, 36));
    painter.setPen(QPen(Qt::black, 8));
    // The title fills the band from 10 to 110, the column heads span 160 to 240 in the same column
    // boxes as the body, and the rule at 260 lies above the body's start at 300.
    painter.drawText(QRect(0, 10, width, 100), Qt::AlignCenter, tr("审计报告"));
    painter.setFont(pdfFont(14, 28));
    const QString heads[4] = {tr("操作时间"), tr("用户名"), tr("操作类型"), tr("操作说明")};
    for (int column = 0; column < 4; ++column)
        painter.drawText(QRect(kColumns[column].x * unit, 160, kColumns[column].width * unit, 80), Qt::AlignCenter,
                         heads[column]);
    painter.setPen(QPen(QColor(144, 166, 188), 8));
    painter.drawLine(0, 260, width, 260);
}
