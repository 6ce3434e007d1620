#include "VerificationReport.h"

#include "AuditedChange.h"
#include "ChartView.h"
#include "ExitHook.h"
#include "OrderedBlocks.h"
#include "PasswordCheck.h"
#include "Prompt.h"
#include "QWaiting.h"
#include "ReplaceFile.h"
#include "RunRecordBuilder.h"
#include "ReportWorker.h"
#include "SystemContext.h"
#include "VerificationReportExport.h"
#include "VerificationReportSet.h"
#include "ui_VerificationReport.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextCursor>
#include <QTreeWidgetItem>

#include <algorithm>
#include <limits>

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// Corrections as the report writers apply them: none for a channel that
// failed its calibration or sits on an instrument that corrects itself.
QList<double> corrections(const Tool::Struct_Parameters& project)
{
    QList<double> values = Tool::TextListToDouble(project.ChannelOffset);
    const int n = project.ChannelNumber.size();
    while (values.size() < n)
        values << 0.0;
    for (int i = 0; i < n; ++i) {
        if (project.ChannelState.value(i) != QStringLiteral("合格"))
            values[i] = 0.0;
        bool ok = false;
        const int device = project.ChannelNumber.at(i).section(QLatin1Char('-'), 0, 0).toInt(&ok, 10);
        if (ok && device >= 1 && device <= project.DeviceMode.size()
            && project.DeviceMode.at(device - 1) == QStringLiteral("7731B-VS"))
            values[i] = 0.0;
    }
    return values;
}

}

VerificationReport::VerificationReport(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::VerificationReport)
{
    m_hint = tr("提示");
    m_warning = tr("警告");
    ui->setupUi(this);
    ui->plainTextEdit_Data->setReadOnly(true);
    connect(this, &VerificationReport::MessageBox_signals, this, &VerificationReport::MessageBox_slots);
    Menu = new QMenu(this);
    connect(Menu, &QMenu::triggered, this, &VerificationReport::onGrpMenuTriggered);
    ViewAction = new QAction(tr("查看项目"), this);
    DeleteAction = new QAction(tr("删除项目"), this);
    Chart = new ChartView();
    Chart->SetReportMode();
    ui->verticalLayout_Chart->addWidget(Chart);

    connect(ui->pushButton_Query, &QPushButton::clicked, this, &VerificationReport::pt_Query_clicked);
    connect(ui->pushButton_SetReport, &QPushButton::clicked, this, &VerificationReport::pt_SetRecord_clicked);
    connect(ui->pushButton_CalibrationReport, &QPushButton::clicked, this,
            &VerificationReport::pt_CalibrationReport_clicked);
    connect(ui->pushButton_DisplayRange, &QPushButton::clicked, this, &VerificationReport::pt_DisplayRange_clicked);
    connect(ui->pushButton_Range, &QPushButton::clicked, this, &VerificationReport::pt_Range_clicked);
    connect(ui->pushButton_TimeAdd, &QPushButton::clicked, this, &VerificationReport::pt_TaggingAdd_clicked);
    connect(ui->pushButton_TimeDelete, &QPushButton::clicked, this, &VerificationReport::pt_TaggingDelete_clicked);
    // The column is as wide as its widest run: never cut short with "…".
    ui->treeWidget_Device->header()->setStretchLastSection(false);
    ui->treeWidget_Device->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    connect(ui->treeWidget_Device, &QTreeWidget::itemClicked, this, &VerificationReport::treeItemChanged);
    connect(ui->treeWidget_Device, &QTreeWidget::itemDoubleClicked, this, &VerificationReport::treeDoubleChanged);

    loadReportSettings(ReportSet);
    queryProjectList(QString());
    // Ending the program while a report is written waits for the writer to
    // stop; a cancelled report leaves no file.
    m_stopper = ExitHook::addStopper([this] { stopReport(); });
}

VerificationReport::~VerificationReport()
{
    ExitHook::removeStopper(m_stopper);
    stopReport();
    saveReportSettings(ReportSet);
    delete ui;
}

void VerificationReport::SetSystemContext(SystemContext* context)
{
    Context = context;
}

QString VerificationReport::operatorName() const
{
    return Context ? Context->CurrentUser.Name : QString();
}

bool VerificationReport::isReportRunning() const
{
    return m_worker && m_worker->isRunning();
}

void VerificationReport::stopReport()
{
    if (!m_worker)
        return;
    m_worker->cancel();
    m_worker->wait();
    delete m_worker;
}

// ---- project list ------------------------------------------------------

void VerificationReport::queryProjectList(const QString& filter)
{
    Projects.clear();
    QTreeWidget* tree = ui->treeWidget_Device;
    tree->clear();
    tree->setColumnCount(1);
    tree->setHeaderLabels({tr("项目列表")});
    // The filter is a bound value; "%" and "_" in it still act as wildcards.
    QList<Tool::Struct_Parameters> found;
    if (!Tool::queryParameters(found, QStringLiteral("select * from Parameters where Name like ?"),
                               {QStringLiteral("%") + filter + QStringLiteral("%")}))
        return;
    for (int i = found.size() - 1; i >= 0; --i)
        Projects << found.at(i);
    const Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
    for (const Tool::Struct_Parameters& project : Projects) {
        auto* item = new QTreeWidgetItem(tree, {project.Start + QStringLiteral("  ") + project.Name});
        item->setFlags(flags);
        item->setCheckState(0, Qt::Unchecked);
        for (const QString& channel : project.ChannelNumber) {
            auto* child = new QTreeWidgetItem(item, {channel});
            child->setFlags(flags);
            child->setCheckState(0, Qt::Unchecked);
        }
    }
    fitRunList();
}

// A run is told by its start and its name: the list asks the page for the
// room its widest run needs, so that both are seen whole beside the chart's
// controls (longer in English). Up to a name as wide as a date: a longer
// one would take that room from the chart and widen the window for a
// single run, so it keeps its column whole and is reached by scrolling.
void VerificationReport::fitRunList()
{
    QTreeWidget* tree = ui->treeWidget_Device;
    if (tree->topLevelItemCount() == 0) {
        tree->setMinimumWidth(0);
        return;
    }
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.font = tree->font();
    const QFontMetrics metrics(tree->font());
    int widest = 0;
    int tick = 0;  // the tick box and the margins around the text
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QModelIndex index = tree->model()->index(i, 0);
        const int width = tree->itemDelegate()->sizeHint(option, index).width();
        widest = qMax(widest, width);
        tick = width - metrics.horizontalAdvance(tree->topLevelItem(i)->text(0));
    }
    const int cap = tick + metrics.horizontalAdvance(QStringLiteral("2026-03-01 10:00:00  2026-03-01"));
    const int chrome = tree->indentation() + 2 * tree->frameWidth()
                       + tree->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, tree);
    tree->setMinimumWidth(qMin(widest, cap) + chrome);
}

void VerificationReport::treeItemChanged(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    QTreeWidgetItem* project = item->parent() ? item->parent() : item;
    QTreeWidget* tree = ui->treeWidget_Device;
    if (item->checkState(0) == Qt::Checked) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* other = tree->topLevelItem(i);
            if (other == project || other->checkState(0) == Qt::Unchecked)
                continue;
            other->setCheckState(0, Qt::Unchecked);
            for (int c = 0; c < other->childCount(); ++c)
                other->child(c)->setCheckState(0, Qt::Unchecked);
        }
    }
    if (!item->parent()) {
        if (item->checkState(0) == Qt::PartiallyChecked)
            return;
        for (int c = 0; c < item->childCount(); ++c)
            item->child(c)->setCheckState(0, item->checkState(0));
        return;
    }
    int checked = 0;
    for (int c = 0; c < project->childCount(); ++c)
        checked += project->child(c)->checkState(0) == Qt::Checked ? 1 : 0;
    project->setCheckState(0, checked == 0 ? Qt::Unchecked
                                           : checked == project->childCount() ? Qt::Checked : Qt::PartiallyChecked);
}

void VerificationReport::treeDoubleChanged(QTreeWidgetItem*, int)
{
    openProject();
}

QTreeWidgetItem* VerificationReport::tickedProjectItem() const
{
    QTreeWidget* tree = ui->treeWidget_Device;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->checkState(0) != Qt::Unchecked)
            return tree->topLevelItem(i);
    }
    return nullptr;
}

// ---- showing a project -------------------------------------------------

void VerificationReport::openProject()
{
    QTreeWidgetItem* item = tickedProjectItem();
    if (!item)
        return;
    const int index = ui->treeWidget_Device->indexOfTopLevelItem(item);
    if (index < 0 || index >= Projects.size())
        return;
    // The run is read aside: one that cannot be read, is refused or holds no
    // rows leaves the page on the run it shows, its summary, chart, rows and
    // export settings alike (a report made then is of the run on show).
    const Tool::Struct_Parameters& chosen = Projects.at(index);
    RunValues rows;
    bool tooLarge = false;
    if (!Tool::getParametersValues(rows, chosen.Name, &tooLarge, m_valueLimit)) {
        Prompt::instance().information(this, m_warning,
                                       tooLarge ? tr("该项目的数据过多（超过%1个数值），无法打开！")
                                                      .arg(m_valueLimit < 0 ? RunValues::MaxValues : m_valueLimit)
                                                : tr("读取数据失败！"));
        return;
    }
    if (rows.isEmpty()) {
        Prompt::instance().information(this, m_hint, tr("当前项目没有采集的数据!"));
        return;
    }
    ChannelChecked.clear();
    for (int c = 0; c < item->childCount(); ++c)
        ChannelChecked << (item->child(c)->checkState(0) == Qt::Checked);
    Project = chosen;
    ProjectRows = std::move(rows);
    showProjectInfo();
    initChart();
    fillChart();
    initExportSettings();
    // Looking, querying and exporting change nothing in the database: an
    // entry that cannot be stored is named to the user on this page.
    AuditedChange::noteShown(this, operatorName(), tr("报告管理"), tr("查看验证报告：") + Project.Name);
}

void VerificationReport::showProjectInfo()
{
    const Tool::Struct_Parameters& p = Project;
    const QString comma = QStringLiteral(",");
    QPlainTextEdit* text = ui->plainTextEdit_Data;
    text->clear();
    const QStringList lines{
        tr("项目名称:") + p.Name,
        tr("创建人:") + p.Operator,
        tr("创建时间:") + p.Time,
        QString(),
        tr("使用的采集设备"),
        tr("型号：") + p.DeviceMode.join(comma),
        tr("序列号：") + RunRecordBuilder::shownEntries(p.DeviceSerialNumber).join(comma),
        tr("通讯方式：") + Tool::TranslateList(p.SignalMode).join(comma),
        tr("IP/COM：") + p.IP_COM.join(comma),
        tr("Port/BaudRate：") + p.Port_BaudRate.join(comma),
        tr("扫描间隔：") + p.ScanInterval + QStringLiteral("s"),
        tr("扫描速率：") + Tool::TranslateText(p.ScanRate),
        tr("通道文件名：") + p.ChannelConfig.join(comma),
        tr("通道数量：") + QString::number(ChannelChecked.size()),
        QString(),
        tr("相关参数"),
        tr("校准数据源：") + Tool::TranslateList(p.CalibrationSource).join(comma),
        tr("项目备注：") + p.Remarks,
        tr("灭菌类型：") + Tool::TranslateText(p.Type),
        tr("标准灭菌温度T0：") + p.T0,
        tr("Z值：") + p.Z,
        tr("灭菌计算方式：") + Tool::TranslateText(p.CalcMode),
        tr("数据采集开始时间：") + p.Start,
        tr("数据采集终止时间：") + p.End,
        tr("通道编号：") + p.ChannelNumber.join(comma),
        tr("通道单位：") + p.ChannelUnit.join(comma),
    };
    for (const QString& line : lines)
        text->appendPlainText(line);
    // Show the summary from its first line, the project's name.
    text->moveCursor(QTextCursor::Start);
}

void VerificationReport::initChart()
{
    const QStringList units = Tool::ChartUnits(Project.ChannelUnit);
    const QString unit1 = units.value(0);
    const QString unit2 = units.value(1);
    QList<bool> flags;
    for (const QString& unit : Project.ChannelUnit)
        flags << (unit == unit1);
    Chart->RemoveAllSeries();
    Chart->SetReportSeries(Project.Name, Project.ChannelLabel, unit1, unit2, flags);
    const bool right = !unit2.isEmpty();
    for (QWidget* w : {static_cast<QWidget*>(ui->label_RightRange), static_cast<QWidget*>(ui->lineEdit_RightRange1),
                       static_cast<QWidget*>(ui->label_RightRange1), static_cast<QWidget*>(ui->lineEdit_RightRange2)})
        w->setVisible(right);
}

void VerificationReport::fillChart()
{
    const int n = Project.ChannelNumber.size();
    const QList<double> offsets = corrections(Project);
    QVector<double> minimum(n, 0.0), maximum(n, 0.0), sum(n, 0.0);
    // Readings per channel: an open probe's mark is no reading and no point.
    QVector<int> readings(n, 0);
    // A row shorter than the channel list is left out of everything, the
    // means included, and the extremes start from the first row counted.
    QVector<int> counted;
    QVector<double> times;
    counted.reserve(ProjectRows.size());
    times.reserve(ProjectRows.size());
    for (int r = 0; r < ProjectRows.size(); ++r) {
        if (ProjectRows.width(r) < n)
            continue;
        counted << r;
        times << double(ProjectRows.time(r).toMSecsSinceEpoch());
    }
    if (counted.size() < ProjectRows.size())
        qDebug() << "report page: rows shorter than" << n << "channels left out:" << ProjectRows.size() - counted.size();
    // The run's time range first: the chart then reduces each series to the
    // range as it is handed over, while the workers fill the next blocks,
    // rather than all of them again once every block is in.
    const QDateTime start = QDateTime::fromString(Project.Start, kTimeFormat);
    const QDateTime end = QDateTime::fromString(Project.End, kTimeFormat);
    ui->dateTimeEdit_DisplayRange1->setDateTime(start);
    ui->dateTimeEdit_TimeTagging->setDateTime(start);
    ui->dateTimeEdit_DisplayRange2->setDateTime(end);
    Chart->SetTimeRange(start, end);

    // Values and statistics in one pass over a block of channels at a time:
    // filling hundreds of columns row by row touches a memory page per
    // channel and row. The chart keeps each channel's column, a NaN where an
    // open probe gave no reading, and the one time column all share.
    // Blocks are filled by worker threads, each channel by one thread from
    // the first row counted to the last, so its figures are summed in the
    // same order as by one thread; this thread hands the finished blocks to
    // the chart.
    const int block = 16;
    const int blocks = (n + block - 1) / block;
    const double noPoint = std::numeric_limits<double>::quiet_NaN();
    QVector<QVector<double>> columns(n);
    QVector<double>* column = columns.data();
    double* low = minimum.data();
    double* high = maximum.data();
    double* total = sum.data();
    int* count = readings.data();
    const RunValues& rows = ProjectRows;
    const int* counts = counted.constData();
    const int length = counted.size();
    auto fillBlock = [&](int b) {
        const int first = b * block;
        const int last = std::min(n, first + block);
        double* out[block];
        for (int i = first; i < last; ++i) {
            column[i].resize(length);
            out[i - first] = column[i].data();
        }
        for (int k = 0; k < length; ++k) {
            const double* values = rows.values(counts[k]);
            for (int i = first; i < last; ++i) {
                if (RunValues::isMark(values[i])) {
                    out[i - first][k] = noPoint;
                    continue;
                }
                const double v = values[i] - offsets.at(i);
                if (count[i]++ == 0) {
                    low[i] = high[i] = v;
                } else {
                    if (v < low[i])
                        low[i] = v;
                    if (v > high[i])
                        high[i] = v;
                }
                total[i] += v;
                out[i - first][k] = v;
            }
        }
    };
    auto handOver = [&](int b) {
        QVector<int> indexes;
        QVector<QVector<double>> values;
        for (int i = b * block; i < std::min(n, (b + 1) * block); ++i) {
            indexes.append(i);
            values.append(std::move(column[i]));
        }
        Chart->ReplaceSeries(indexes, times, std::move(values));
    };
    // A worker's columns are fresh memory of its own, while one thread
    // refilling reuses what the columns it hands over free: below some 64 MB
    // of columns (a day of 40 channels is 28 MB) that costs more than the
    // workers save.
    const bool large = qint64(n) * length * qint64(sizeof(double)) >= (qint64(64) << 20);
    OrderedBlocks::run(blocks, large ? OrderedBlocks::workersFor(blocks) : 0, fillBlock, handOver);

    const QList<bool> flags = Chart->GetAxisFlags();
    if (flags.size() == n) {
        double leftMin = 0, leftMax = 0, rightMin = 0, rightMax = 0;
        bool anyLeft = false, anyRight = false;
        for (int i = 0; i < n; ++i) {
            if (readings.at(i) == 0)
                continue;
            double& lo = flags.at(i) ? leftMin : rightMin;
            double& hi = flags.at(i) ? leftMax : rightMax;
            bool& any = flags.at(i) ? anyLeft : anyRight;
            lo = any ? qMin(lo, minimum.at(i)) : minimum.at(i);
            hi = any ? qMax(hi, maximum.at(i)) : maximum.at(i);
            any = true;
        }
        leftMin -= 1;
        leftMax += 1;
        rightMin -= 1;
        rightMax += 1;
        ui->lineEdit_LeftRange1->setText(QString::number(leftMin, 'f', 2));
        ui->lineEdit_LeftRange2->setText(QString::number(leftMax, 'f', 2));
        ui->lineEdit_RightRange1->setText(QString::number(rightMin, 'f', 2));
        ui->lineEdit_RightRange2->setText(QString::number(rightMax, 'f', 2));
        Chart->SetAxisRange(leftMin, leftMax, rightMin, rightMax);
        QList<SeriesStatistics> statistics;
        for (int i = 0; i < n; ++i)
            statistics << SeriesStatistics{minimum.at(i), maximum.at(i), readings.at(i) > 0 ? sum.at(i) / readings.at(i) : 0.0,
                                           sum.at(i)};
        Chart->SetStatistics(statistics);
        for (int i = 0; i < n && i < ChannelChecked.size(); ++i) {
            if (!ChannelChecked.at(i))
                Chart->RemoveSeries(i);
        }
        ui->pushButton_TimeAdd->setEnabled(true);
        ui->pushButton_TimeDelete->setEnabled(true);
    }
}

void VerificationReport::initExportSettings()
{
    ExportSet.Type = Project.Type;
    ExportSet.T0 = Project.T0;
    ExportSet.Z = Project.Z;
    ExportSet.CalcMode = Project.CalcMode;
    ExportSet.CalcValue = Project.CalcValue;
    ExportSet.ScanInterval = Project.ScanInterval;
    const QStringList units = Tool::ChartUnits(Project.ChannelUnit);
    ExportSet.Unit1 = units.value(0);
    ExportSet.Unit2 = units.value(1);
    auto channels = [this](const QString& unit) {
        if (unit.isEmpty())
            return 0;
        int count = 0;
        for (const QString& u : Project.ChannelUnit)
            count += u.contains(unit) ? 1 : 0;
        return count;
    };
    ExportSet.Unit1Channels = channels(ExportSet.Unit1);
    ExportSet.Unit2Channels = channels(ExportSet.Unit2);
    ExportSet.RangeStart = QDateTime::fromString(Project.Start, kTimeFormat);
    ExportSet.RangeEnd = QDateTime::fromString(Project.End, kTimeFormat);
    for (ReportSegment* group : {&ExportSet.Segments, &ExportSet.Vertically1Segments, &ExportSet.Horizontally1Segments,
                                 &ExportSet.Vertically2Segments, &ExportSet.Horizontally2Segments, &ExportSet.FSegments})
        group->Count = QStringLiteral("1");
    ui->pushButton_CalibrationReport->setEnabled(true);
}

// ---- controls ----------------------------------------------------------

void VerificationReport::pt_DisplayRange_clicked()
{
    const QDateTime start = ui->dateTimeEdit_DisplayRange1->dateTime();
    const QDateTime end = ui->dateTimeEdit_DisplayRange2->dateTime();
    ExportSet.RangeStart = start;
    ExportSet.RangeEnd = end;
    Chart->SetTimeRange(start, end);
}

void VerificationReport::pt_Range_clicked()
{
    Chart->SetAxisRange(ui->lineEdit_LeftRange1->text().toDouble(), ui->lineEdit_LeftRange2->text().toDouble(),
                        ui->lineEdit_RightRange1->text().toDouble(), ui->lineEdit_RightRange2->text().toDouble());
}

void VerificationReport::pt_TaggingAdd_clicked()
{
    const QString remark = ui->lineEdit_TimeRemarks->text();
    if (remark.isEmpty()) {
        Prompt::instance().information(this, m_warning, tr("备注信息不能为空!"));
        return;
    }
    if (remark.size() > 6) {
        Prompt::instance().information(this, m_warning, tr("备注信息数超限!"));
        return;
    }
    if (!Chart->AddTaggingLine(ui->dateTimeEdit_TimeTagging->dateTime(), remark))
        Prompt::instance().information(this, m_warning, tr("添加标注线超量!"));
}

void VerificationReport::pt_TaggingDelete_clicked()
{
    Chart->ClearTaggingLines();
}

void VerificationReport::pt_Query_clicked()
{
    queryProjectList(ui->lineEdit_Query->text());
    AuditedChange::noteShown(this, operatorName(), tr("报告管理"), tr("查询验证报告"));
}

void VerificationReport::pt_SetRecord_clicked()
{
    VerificationReportSet dialog;
    dialog.SetSystemContext(Context, &ReportSet, true);
    dialog.open();
    dialog.exec();
}

void VerificationReport::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidget* tree = ui->treeWidget_Device;
    const QPoint inTree = tree->mapFromGlobal(event->globalPos());
    if (tree->topLevelItemCount() == 0 || !tree->rect().contains(inTree) || !tree->currentItem())
        return;
    if (Menu->actions().isEmpty()) {
        Menu->addAction(ViewAction);
        Menu->addAction(DeleteAction);
    }
    Menu->exec(event->globalPos());
    event->accept();
}

void VerificationReport::onGrpMenuTriggered(QAction* action)
{
    if (action == ViewAction)
        openProject();
    else if (action == DeleteAction)
        deleteProject();
}

void VerificationReport::deleteProject()
{
    if (!Context || !Context->CurrentUser.DeleteVerification) {
        Prompt::instance().information(this, m_warning, tr("此用户无权限删除数据!"));
        return;
    }
    // The ticked project is the one deleted, whatever row the menu opened
    // on, so the question names it before the password confirms it.
    QTreeWidgetItem* item = tickedProjectItem();
    const int index = item ? ui->treeWidget_Device->indexOfTopLevelItem(item) : -1;
    if (index < 0 || index >= Projects.size()) {
        Prompt::instance().information(this, m_hint, tr("请先选择需要删除的项目!"));
        return;
    }
    const QString name = Projects.at(index).Name;
    QString password;
    if (!Prompt::instance().getText(this, tr("密码"), tr("删除项目：%1\n请输入用户密码：").arg(name),
                                    QLineEdit::Password, password))
        return;
    const PasswordCheck::Result check = PasswordCheck::check(Context->CurrentUser.Name, password, operatorName(),
                                                             tr("报告管理"), tr("删除验证报告：") + name);
    if (check.sessionEnded)
        return;
    if (!check.accepted()) {
        Prompt::instance().information(this, m_warning, check.message);
        return;
    }
    // Both tables and the entry that says so, or none: a run without its
    // rows, rows without their run, or a deletion nobody can trace would be
    // half a record. A run removed meanwhile is no deletion of ours.
    const QString user = operatorName();
    bool removed = false;
    const bool deleted = Tool::runInTransaction([&] {
        if (!Tool::deleteParameters(name) || Tool::changedRows() == 0 || !Tool::deleteParametersData(name))
            return false;
        removed = true;
        return Tool::appendAuditLog(user, tr("报告管理"), tr("删除验证报告：") + name);
    });
    if (!deleted && removed)
        AuditedChange::refuse(this);
    else if (!deleted)
        Prompt::instance().information(this, m_warning, tr("删除数据失败!"));
    queryProjectList(QString());
}

// ---- report generation -------------------------------------------------

void VerificationReport::pt_CalibrationReport_clicked()
{
    if (!Context || !Context->CurrentUser.DownloadVerification
        || (!Context->CurrentUser.ExportPDF && !Context->CurrentUser.ExportExcel)) {
        Prompt::instance().information(this, m_warning, tr("当前用户没有权限使用该功能!"));
        return;
    }
    if (isReportRunning())
        return;
    // After an opening that found no rows the page still holds that run.
    if (ProjectRows.isEmpty()) {
        Prompt::instance().information(this, m_hint, tr("当前项目没有采集的数据!"));
        return;
    }
    ChartImage = Chart->grab(Chart->rect()).toImage();

    VerificationReportExport dialog;
    dialog.SetExportSettings(&ExportSet, Context->CurrentUser.ExportPDF, Context->CurrentUser.ExportExcel);
    dialog.show();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // libxlsxwriter opens its file by name; the only name that cannot be
    // swapped in a shared folder is the open file's own under /proc.
    if (ExportSet.Format != QStringLiteral("PDF") && !ReplaceFile::descriptorNames()) {
        Prompt::instance().warning(this, m_warning, ReplaceFile::noDescriptorNames());
        return;
    }

    Waiting = new QWaiting(this);
    Waiting->SetText(tr("数据导出中，请稍等..."));
    Waiting->setClosable(false);
    Waiting->show();

    QList<Tool::Struct_VerifyDevice> devices;
    if (Tool::getVerifyDeviceSerial(devices, Project.VerifySerialNumber) && !devices.isEmpty())
        ProjectVerifyDevice = devices.first();
    else
        ProjectVerifyDevice.Name.clear();
    if (Project.LayoutName == tr("空") || Project.LayoutName == QStringLiteral("空")) {
        ProjectLayout.Image.clear();
    } else {
        QList<Tool::Struct_Layout> layouts;
        if (Tool::getLayout(layouts, Project.LayoutName) && !layouts.isEmpty())
            ProjectLayout = layouts.first();
        else
            ProjectLayout.Image.clear();
    }

    // A signer who can no longer sign is not printed.
    dropLapsedSignatures(ReportSet);
    m_signers = printedSigners(ReportSet.AutographMode, ReportSet);
    ReportJob job;
    job.Project = Project;
    job.Rows = ProjectRows;
    job.ChannelChecked = ChannelChecked;
    job.Export = ExportSet;
    job.Settings = ReportSet;
    job.Device = ProjectVerifyDevice;
    job.Layout = ProjectLayout;
    job.Chart = ChartImage;
    job.Decimals = Context->DataAccuracy;
    job.Version = Context->Version;
    job.Company = Context->CorporateName;
    stopReport();
    m_worker = new ReportWorker(std::move(job), this);
    connect(m_worker, &ReportWorker::finished_signals, this, &VerificationReport::MessageBox_signals,
            Qt::QueuedConnection);
    m_worker->start();
}

void VerificationReport::MessageBox_slots(bool ok)
{
    if (m_worker)
        m_worker->wait();
    if (Waiting) {
        Waiting->setClosable(true);
        Waiting->hide();
    }
    if (ok) {
        AuditedChange::noteShown(this, operatorName(), tr("报告管理"), tr("导出验证报告：") + Project.Name);
        if (!m_signers.isEmpty())
            AuditedChange::noteShown(this, operatorName(), tr("报告管理"),
                                     tr("验证报告%1打印电子签名：%2").arg(Project.Name, m_signers));
        Prompt::instance().information(this, m_hint, tr("报表生成成功!"));
        return;
    }
    // A file system that refused the file is no fault of the data: the user
    // is told which file and why, and the log keeps it.
    const QString refused = m_worker ? m_worker->fileError() : QString();
    if (!refused.isEmpty()) {
        qWarning() << "report" << ExportSet.Path << "not written:" << refused;
        Prompt::instance().warning(this, m_warning, tr("报表文件%1无法写入：%2").arg(ExportSet.Path, refused));
    } else {
        Prompt::instance().warning(this, m_warning, tr("数据异常，生成报表失败!"));
    }
}
