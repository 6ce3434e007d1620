/*
 * Lists the stored calibrations of the Prior or Posteriori tables, chosen by prefix() from the
 * constructor's flag and filtered by name, and lets the user open one, delete it or export it as a
 * PDF report. A double-click or the menu's view action copies a listed project into m_current,
 * which showDetails prints and which deleteProject and pt_Export_clicked act on. Report settings
 * are loaded at construction, edited by pointer in the settings dialog, trimmed of lapsed
 * signatures on export and saved at destruction. SetSystemContext must come before any audit,
 * deletion or export, since all of them read the user and figures through m_context.
 */
#include "CalibrationReportPage.h"

#include "AuditedChange.h"
#include "PasswordCheck.h"
#include "PriorCalibrationReportPDF.h"
#include "Prompt.h"
#include "ReportFileName.h"
#include "SystemContext.h"
#include "VerificationReportSet.h"
#include "ui_CalibrationReportPage.h"

#include <QContextMenuEvent>
#include <QDebug>
#include <QHeaderView>
#include <QMenu>

CalibrationReportPage::CalibrationReportPage(bool posterior, QWidget* parent)
    : QWidget(parent), ui(new Ui::CalibrationReportPage), m_posterior(posterior)
{
    m_info = tr("提示");
    m_warning = tr("警告");
    ui->setupUi(this);
    // Only the prior page's detail box is read-only; on the posterior page it stays editable.
    if (!m_posterior)
        ui->plainTextEdit_Data->setReadOnly(true);
    // The view and delete actions are created here but added to the menu only on its first showing
    // in contextMenuEvent.
    m_menu = new QMenu(this);
    connect(m_menu, &QMenu::triggered, this, &CalibrationReportPage::onGrpMenuTriggered);
    m_view = new QAction(tr("查看项目"), this);
    m_delete = new QAction(tr("删除项目"), this);
    connect(ui->tableWidget_Data, &QTableWidget::cellDoubleClicked, this, &CalibrationReportPage::tw_cellDoubleClicked);
    connect(ui->pushButton_Query, &QPushButton::clicked, this, &CalibrationReportPage::pt_Query_clicked);
    connect(ui->pushButton_SetReport, &QPushButton::clicked, this, &CalibrationReportPage::pt_SetRecord_clicked);
    connect(ui->pushButton_Export, &QPushButton::clicked, this, &CalibrationReportPage::pt_Export_clicked);
    loadReportSettings(m_settings);
}

CalibrationReportPage::~CalibrationReportPage()
{
    // Saving here keeps whatever the settings dialog and the export trimming changed in m_settings
    // while the page was open.
    saveReportSettings(m_settings);
}

void CalibrationReportPage::SetSystemContext(SystemContext* context)
{
    m_context = context;
    setTableHeader();
    // An empty filter becomes the pattern "%%", so every stored project is listed at once.
    listProjects(QString());
}

// Querying, looking and exporting change nothing in the database: an entry
// that cannot be stored is named to the user on this page.
void CalibrationReportPage::audit(const QString& content)
{
    AuditedChange::noteShown(this, m_context->CurrentUser.Name, tr("报告管理"), content);
}

void CalibrationReportPage::setTableHeader()
{
    QTableWidget* table = ui->tableWidget_Data;
    // Eleven headers, in the same order as the cells listProjects writes for each row; a column
    // added to one list needs the same place in the other.
    const QStringList headers{tr("项目名称"),     tr("创建用户"),     tr("创建时间"),     tr("采集设备型号"),
                              tr("采集设备序列号"), tr("扫描间隔"),     tr("温场设备型号"), tr("温场设备序列号"),
                              tr("温度标准类型"), tr("温度标准序列号"), tr("通道文件名称")};
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->resizeColumnsToContents();
}

void CalibrationReportPage::listProjects(const QString& filter)
{
    QTableWidget* table = ui->tableWidget_Data;
    // The table is emptied before the query, so a failed query leaves it empty while m_projects
    // keeps the previous list.
    table->setRowCount(0);
    QList<Tool::Struct_Calibration> found;
    // The filter is a bound value: "%" and "_" still act as patterns.
    if (!Tool::queryCalibration(found, QStringLiteral("select * from %1Calibration where Name like ?").arg(prefix()),
                                {QStringLiteral("%") + filter + QStringLiteral("%")}))
        return;
    m_projects.clear();
    // The rows are stored reversed, so the last row returned is shown at the top: A, B, C returned
    // show as C, B, A. Table row r is m_projects[r], which the double-click and menu handlers rely
    // on.
    for (int i = found.size() - 1; i >= 0; --i)
        m_projects << found[i];
    for (int r = 0; r < m_projects.size(); ++r) {
        const Tool::Struct_Calibration& c = m_projects[r];
        table->insertRow(r);
        const QStringList cells{c.Name,           c.Operator,  c.Time,          c.Mode,
                                c.SerialNumber,   c.ScanInterval, c.FieldMode, c.FieldSerialNumber,
                                c.CriteriaType,   c.CriteriaSerialNumber, c.ConfigName};
        for (int col = 0; col < cells.size(); ++col)
            table->setItem(r, col, new QTableWidgetItem(cells[col]));
    }
    // Column 0 stays resizable by the user after the fit to contents.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    table->resizeColumnsToContents();
}

void CalibrationReportPage::pt_Query_clicked()
{
    listProjects(ui->lineEdit_Query->text());
    // The query is audited whether or not it found anything.
    audit(m_posterior ? tr("查询验后报告") : tr("查询验前报告"));
}

void CalibrationReportPage::tw_cellDoubleClicked(int row, int)
{
    // The column is ignored; a row outside m_projects opens nothing.
    if (row < 0 || row >= m_projects.size())
        return;
    // Export stays enabled from the first opened project until a deletion disables it again.
    ui->pushButton_Export->setEnabled(true);
    m_current = m_projects[row];
    showDetails();
    audit((m_posterior ? tr("查看验后校准项目：") : tr("查看验前校准项目：")) + m_current.Name);
}

void CalibrationReportPage::contextMenuEvent(QContextMenuEvent* event)
{
    QTableWidget* table = ui->tableWidget_Data;
    // The click is mapped into this page's coordinates and compared with the table's geometry;
    // outside it, or with no current item, no menu appears.
    const QPoint at = mapFromGlobal(event->globalPos());
    if (!table->geometry().contains(at) || !table->currentItem())
        return;
    // Adding the actions only once keeps repeated right-clicks from listing them twice.
    if (m_menu->actions().isEmpty())
        m_menu->addActions({m_view, m_delete});
    m_menu->exec(event->globalPos());
    event->accept();
}

void CalibrationReportPage::onGrpMenuTriggered(QAction* action)
{
    if (action == m_view) {
        if (QTableWidgetItem* item = ui->tableWidget_Data->currentItem()) {
            // QList::value gives a default project for a row outside m_projects. Unlike a
            // double-click, this path neither enables Export nor writes an audit entry.
            m_current = m_projects.value(item->row());
            showDetails();
        }
    } else if (action == m_delete) {
        // Deletion acts on m_current, the project last opened, not on the highlighted row.
        deleteProject();
    }
}

void CalibrationReportPage::showDetails()
{
    const Tool::Struct_Calibration& c = m_current;
    QPlainTextEdit* box = ui->plainTextEdit_Data;
    box->clear();
    // The posterior page keeps the signal mode as a comma list translated item by item; the prior
    // page translates it as one text.
    const QString signal = m_posterior
                               ? Tool::TranslateList(c.SignalMode.split(QLatin1Char(','))).join(QLatin1Char(','))
                               : Tool::TranslateText(c.SignalMode);
    // Posterior limits are stored with a trailing comma: each part gets a space and chop(2) drops
    // the last two characters, so "0.10,0.20," becomes "0.10 0.20  " and then "0.10 0.20".
    QString limits = c.PosterioriOffset;
    if (m_posterior) {
        limits.clear();
        for (const QString& part : c.PosterioriOffset.split(QLatin1Char(',')))
            limits += part + QLatin1Char(' ');
        limits.chop(2);
    }
    QStringList verdicts;
    // Any state beginning with 不合格 is shown as 不合格 alone, dropping what follows it, before
    // translation.
    for (const QString& state : c.ChannelState.split(QLatin1Char(',')))
        verdicts << (state.startsWith(QStringLiteral("不合格")) ? QStringLiteral("不合格") : state);
    QStringList lines{
        tr("项目名称:") + c.Name, tr("创建人:") + c.Operator, tr("创建时间:") + c.Time,
        QString(), tr("使用的采集设备"), tr("型号：") + c.Mode, tr("序列号：") + c.SerialNumber,
        tr("通讯方式：") + signal, tr("IP/COM：") + c.IP_COM, tr("Port/BaudRate：") + c.Port_BaudRate,
        tr("扫描间隔：") + c.ScanInterval + QStringLiteral("s"),
        tr("扫描速率：") + (m_posterior ? c.ScanRate : Tool::TranslateText(c.ScanRate)),
        QString(), tr("使用的温场设备"), tr("型号：") + Tool::TranslateText(c.FieldMode),
        tr("序列号：") + c.FieldSerialNumber, tr("COM：") + c.FieldCOM, tr("BaudRate：") + c.FieldBaudRate,
        QString(), tr("使用的温度标准"), tr("类型：") + Tool::TranslateText(c.CriteriaType),
        tr("序列号：") + c.CriteriaSerialNumber, tr("COM：") + c.CriteriaCOM, tr("BaudRate：") + c.CriteriaBaudRate,
        QString(), tr("相关参数"), tr("校准点温度：") + c.CalibrationTemp, tr("采样延迟：") + c.Delay + QStringLiteral("min"),
        tr("探头稳定指标：") + c.StabilityTemp + QStringLiteral("℃/") + c.StabilityTime + QStringLiteral("min"),
        tr("标准探头稳定：") + c.CriteriaStability, tr("探头偏差指标：") + c.Offset, tr("校后偏差指标：") + limits,
        tr("校准时长：") + c.CalibrationTime + QStringLiteral("min")};
    // Only a posterior calibration names its prior calibration.
    if (m_posterior)
        lines << tr("验前校准名称：") + c.PriorName;
    lines << tr("通道文件名称：") + c.ConfigName << tr("通道名称：") + c.ChannelNumber
          << tr("通道校准状态：") + Tool::TranslateList(verdicts).join(QLatin1Char(','))
          << tr("通道偏差补偿：") + c.ChannelOffset;
    for (const QString& line : lines)
        box->appendPlainText(line);
}

void CalibrationReportPage::deleteProject()
{
    Prompt& prompt = Prompt::instance();
    const Tool::Struct_UesrManagement& user = m_context->CurrentUser;
    // Each page has its own deletion right.
    if (!(m_posterior ? user.DeletePosteriori : user.DeletePrior)) {
        prompt.information(this, m_warning, tr("此用户无权限删除数据!"));
        return;
    }
    // An empty name means nothing was opened yet, or the opened project was just deleted.
    if (m_current.Name.isEmpty()) {
        prompt.information(this, m_info, tr("请先选择需要删除的项目!"));
        return;
    }
    const QString name = m_current.Name;
    const QString what = (m_posterior ? tr("删除验后校准项目：") : tr("删除验前校准项目：")) + name;
    QString password;
    // Cancelling the password prompt ends the deletion without a message.
    if (!prompt.getText(this, tr("密码"), tr("删除 ") + name + tr(" 请输入用户密码："), QLineEdit::Password, password))
        return;
    const PasswordCheck::Result check = PasswordCheck::check(user.Name, password, user.Name, tr("报告管理"), what);
    // An ended session returns silently; any other refusal shows the check's own message.
    if (check.sessionEnded)
        return;
    if (!check.accepted()) {
        prompt.information(this, m_warning, check.message);
        return;
    }
    const QString p = prefix();
    const bool posterior = m_posterior;
    // The calibration, its rows and the entry that says so go together: a
    // deletion nobody can trace is no deletion. A calibration removed
    // meanwhile is no deletion of ours.
    bool removed = false;
    // Tool::changedRows() is read right after the record deletion, so zero means no such
    // calibration existed. removed is set only once the record and its rows are both gone, so a
    // false after it can only come from the audit entry.
    const bool deleted = Tool::runInTransaction([&] {
        const bool record = posterior ? Tool::deletePosterioriCalibration(name) : Tool::deletePriorCalibration(name);
        if (!record || Tool::changedRows() == 0 || !Tool::deleteCalibrationData(p, name))
            return false;
        removed = true;
        return Tool::appendAuditLog(user.Name, tr("报告管理"), what);
    });
    // A failed audit entry is reported through AuditedChange::refuse; any earlier failure gets the
    // plain failure message.
    if (!deleted) {
        if (removed)
            AuditedChange::refuse(this);
        else
            prompt.information(this, m_warning, tr("删除数据失败!"));
        return;
    }
    // The list is reloaded unfiltered, dropping any query text; clearing m_current.Name makes a
    // second deletion ask for a selection first.
    listProjects(QString());
    ui->plainTextEdit_Data->clear();
    m_current.Name.clear();
    // Nothing is left to export until another calibration is opened.
    ui->pushButton_Export->setEnabled(false);
}

void CalibrationReportPage::pt_Export_clicked()
{
    Prompt& prompt = Prompt::instance();
    const Tool::Struct_UesrManagement& user = m_context->CurrentUser;
    // Export needs both the page's own download right and the PDF export right.
    if (!((m_posterior ? user.DownloadPosteriori : user.DownloadPrior) && user.ExportPDF)) {
        prompt.information(this, m_warning, tr("当前用户没有权限使用该功能!"));
        return;
    }
    // The chosen name goes through ReportFileName::withExtension with "pdf"; an empty result, as
    // from a cancelled dialog, writes nothing.
    const QString path = ReportFileName::withExtension(
        prompt.getSaveFileName(this, tr("打开文件"), QString(), QStringLiteral("PDF Files (*.pdf)")),
        QStringLiteral("pdf"));
    if (path.isEmpty())
        return;
    // A signer who can no longer sign is not printed.
    dropLapsedSignatures(m_settings);
    // With electronic signatures off, the mode falls back to the 全部手签 text whatever AutographMode
    // holds.
    const QString mode = m_settings.Autograph ? m_settings.AutographMode : QStringLiteral("全部手签");
    QList<Tool::Struct_CalibrationData> rows;
    // The query's result is not checked; the writer receives whatever rows came back, possibly
    // none.
    Tool::queryCalibrationData(rows, QStringLiteral("select * from %1Data where Name = ?").arg(prefix()),
                               {m_current.Name});
    bool done = false;
    QString refused;
    {
        // The writer lives only inside this block, so it is destroyed before any message or audit
        // entry follows.
        PriorCalibrationReportPDF writer(path);
        writer.setReportData(m_posterior, m_context->DataAccuracy, m_context->Version, m_current, rows);
        writer.setPrintSettings(m_settings.Time, m_settings.Logo, m_context->CorporateName);
        writer.setAutograph(mode, m_settings.Verifier, m_settings.VerifierTime, m_settings.Reviewer,
                            m_settings.ReviewerTime);
        const bool written = writer.writeReport();
        // Done only when the file was closed without an error as well.
        done = writer.closeReport() && written;
        refused = writer.fileError();
    }
    // A file system that refused the file is no fault of the data: the user
    // is told which file and why, and the log keeps it.
    if (!done && !refused.isEmpty()) {
        qWarning() << "report" << path << "not written:" << refused;
        prompt.information(this, m_info, tr("报表文件%1无法写入：%2").arg(path, refused));
        return;
    }
    // Without a file error, a failed write or close is put down to the data.
    if (!done) {
        prompt.information(this, m_info, tr("数据异常，生成报表失败!"));
        return;
    }
    // Audit entries follow only a written report; a second entry names the printed signers when
    // there are any.
    audit((m_posterior ? tr("导出验后校准项目：") : tr("导出验前校准项目：")) + m_current.Name);
    const QString signers = printedSigners(mode, m_settings);
    if (!signers.isEmpty())
        audit(tr("校准报告%1打印电子签名：%2").arg(m_current.Name, signers));
    prompt.information(this, m_info, tr("报表生成成功!"));
}

void CalibrationReportPage::pt_SetRecord_clicked()
{
    VerificationReportSet dialog;
    // The dialog edits m_settings through the pointer; the destructor saves what it changed.
    dialog.SetSystemContext(m_context, &m_settings, false);
    dialog.open();
    dialog.exec();
}
