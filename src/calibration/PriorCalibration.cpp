#include "PriorCalibration.h"

#include "CalibrationWorker.h"
#include "AuditedChange.h"
#include "ExitHook.h"
#include "common/Clock.h"
#include "collection/CreateCollectionDevice.h"
#include "criteria/CreateCriteriaDevice.h"
#include "field/CreateFieldDevice.h"
#include "criteria/CriteriaCollection.h"
#include "criteria/CriteriaField.h"
#include "field/Field.h"
#include "Prompt.h"
#include "CalibrationSampleModel.h"
#include "SystemContext.h"
#include "ui_PriorCalibration.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QFontMetrics>
#include <QHeaderView>
#include <QRegExpValidator>
#include <QScrollBar>
#include <QThread>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace {
const QString kManual = QStringLiteral("手动");
}

PriorCalibration::PriorCalibration(QWidget* parent)
    : QDialog(parent), ui(new Ui::PriorCalibration)
{
    ui->setupUi(this);
    m_info = tr("提示");
    m_warning = tr("警告");
    ui->textEdit->setReadOnly(true);
    ui->lineEdit_Information->setReadOnly(true);
    ui->lineEdit_CriteriaTemp->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("[-0-9.]+$")), ui->lineEdit_CriteriaTemp));
    m_model = new CalibrationSampleModel(this);
    ui->tableWidget->setModel(m_model);
    ui->tableWidget->verticalHeader()->hide();
    ui->tableWidget->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->tableWidget->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Widths grow with each new row's own texts; measuring every row per
    // sample would cost more with every sample of a long run.
    ui->tableWidget->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    fitToTexts();
    connect(ui->pushButton_Stability, &QPushButton::clicked, this, &PriorCalibration::pt_Stability_clicked);
    connect(ui->pushButton_StartUp, &QPushButton::clicked, this, &PriorCalibration::pt_StartUp_clicked);
    connect(ui->lineEdit_CriteriaTemp, &QLineEdit::textEdited, this, &PriorCalibration::pt_CriteriaTemp_clicked);
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &PriorCalibration::TimeUpdate_slots);
    m_timer->start(1000);
    // Leaving the program from the lock screen must not leave the source at
    // its set point or half a calibration in the database.
    m_stopper = ExitHook::addStopper([this] { stopForExit(); });
}

PriorCalibration::~PriorCalibration()
{
    ExitHook::removeStopper(m_stopper);
    if (m_thread) {
        // Not reached through the window (closing is refused while a run
        // goes on); release every wait of the worker so it can end.
        m_handshake.stopRequested = true;
        while (!m_thread->wait(10)) {
            m_handshake.messageAck = true;
            m_handshake.savePending = false;
        }
        delete m_thread;
        delete m_worker;
    }
    delete m_field;
    delete m_collection;
    delete m_criteria;
}

QString PriorCalibration::Category() const
{
    return m_session.posteriori() ? tr("验后校准") : tr("验前校准");
}

// What a calibration records as it goes (made, started, stopped, aborted) is
// no change it could take back: its rows stay whatever becomes of the entry.
// One that cannot be stored is named in this dialog, or logged while the
// program is being left.
void PriorCalibration::Audit(const QString& content)
{
    const QString user = m_context ? m_context->CurrentUser.Name : QString();
    if (m_leaving)
        AuditedChange::noteLogged(user, Category(), content);
    else
        AuditedChange::noteShown(this, user, Category(), content);
}

void PriorCalibration::SetSystemContext(SystemContext* context)
{
    m_context = context;
    m_decimals = context->DataAccuracy;
    m_model->setDecimals(m_decimals);
    m_session.setUp(*context, Clock::instance().now());
    Audit((context->PosterioriMode ? tr("创建验后校准：") : tr("创建验前校准：")) + context->CalibrationName);
    CreateInstruments();
    ShowCalibrationInfo();
    InitSampleTable();
    const QString problem = m_session.problem().isEmpty() ? m_instrumentProblem : m_session.problem();
    if (!problem.isEmpty()) {
        // The run cannot start; the operator sees why.
        Information_slots(problem);
        ui->pushButton_StartUp->setEnabled(false);
    }
}

void PriorCalibration::CreateInstruments()
{
    const QString device = m_context->CalibrationDevice.Mode;
    const QString field = m_context->FieldDevice.Mode;
    const QString type = m_context->CriteriaDevice.Type;
    m_collection = CreateCollectionDevice(device);
    m_field = CreateFieldDevice(field);
    m_criteria = CreateCriteriaDevice(type);
    if (!m_collection) {
        m_instrumentProblem = tr("采集设备型号未知!");
        return;
    }
    if (!m_criteria && type != kManual) {
        if (type == QLatin1String("CH001"))
            m_criteria = new CriteriaCollection(m_collection);
        else if (m_field)
            m_criteria = new CriteriaField(m_field);
        else
            m_instrumentProblem = tr("温度标准不可用!");
    }
}

void PriorCalibration::ShowCalibrationInfo()
{
    const Tool::Struct_Calibration& r = m_session.record();
    QStringList signal;
    for (const QString& part : r.SignalMode.split(QLatin1Char(',')))
        signal << Tool::TranslateText(part);
    const QStringList lines = {
        tr("项目名称:") + r.Name, tr("创建用户:") + r.Operator, tr("创建时间:") + r.Time, QString(),
        tr("采集设备信息"), tr("设备序号:") + r.Number, tr("设备型号:") + r.Mode, tr("设备序列号:") + r.SerialNumber,
        tr("扫描间隔:") + r.ScanInterval + QStringLiteral("s"), tr("扫描速率:") + Tool::TranslateText(r.ScanRate),
        tr("通讯类型:") + signal.join(QLatin1Char(',')), tr("Ip或串口号:") + r.IP_COM,
        tr("端口号或波特率:") + r.Port_BaudRate, QString(),
        tr("温场设备信息"), tr("设备型号:") + Tool::TranslateText(r.FieldMode), tr("设备序列号:") + r.FieldSerialNumber,
        tr("串口号:") + r.FieldCOM, tr("波特率:") + r.FieldBaudRate, QString(),
        tr("温度标准信息"), tr("类型:") + Tool::TranslateText(r.CriteriaType), tr("序列号:") + r.CriteriaSerialNumber,
        tr("串口号:") + r.CriteriaCOM, tr("波特率:") + r.CriteriaBaudRate,
        tr("量程:") + Tool::TranslateText(r.CriteriaRange), tr("接线线制:") + Tool::TranslateText(r.CriteriaWire),
        QStringLiteral("R0/C0:") + r.CriteriaR0, QStringLiteral("A/C1:") + r.CriteriaA,
        QStringLiteral("B/C2:") + r.CriteriaB, QStringLiteral("C/C3:") + r.CriteriaC,
        QStringLiteral("D/C4:") + r.CriteriaD, QStringLiteral("A4/C5:") + r.CriteriaA4,
        QStringLiteral("B4/C6:") + r.CriteriaB4, QString(),
        tr("校准指标信息"), tr("单次探头个数:") + r.ProbeNumber, tr("校准点温度:") + r.CalibrationTemp,
        tr("采样延迟:") + r.Delay + QStringLiteral("min"),
        tr("探头稳定指标:") + r.StabilityTemp + QStringLiteral("/") + r.StabilityTime + QStringLiteral("min"),
        tr("标准探头稳定:") + r.CriteriaStability + QStringLiteral("℃"),
        tr("探头偏差指标:") + r.Offset + QStringLiteral("℃"),
        tr("校后偏差指标:") + r.PosterioriOffset + QStringLiteral("℃"),
        tr("校准时长:") + r.CalibrationTime + QStringLiteral("min"),
    };
    ui->textEdit->clear();
    for (const QString& line : lines)
        ui->textEdit->append(line);
    ui->textEdit->moveCursor(QTextCursor::Start);
}

void PriorCalibration::InitSampleTable()
{
    QStringList headers = {tr("采集时间"), tr("批次"), tr("标准温度")};
    const QList<CalibrationSession::Batch>& batches = m_session.batches();
    if (batches.size() == 1)
        headers << batches.first().config.ChannelLabel;
    else
        for (int i = 1; i <= m_context->ProbeNumber; ++i)
            headers << tr("通道") + QString::number(i);
    m_model->setHeaders(headers);
    ui->tableWidget->resizeColumnsToContents();
    ui->label_Dot->setText(tr("校准点：") + m_session.record().CalibrationTemp);
    ui->lineEdit_CalibrationTime->setText(m_session.record().CalibrationTime);
    ui->lineEdit_CriteriaTemp->setEnabled(!m_criteria && m_instrumentProblem.isEmpty());
}

void PriorCalibration::pt_StartUp_clicked()
{
    if (m_thread) {
        m_handshake.stopRequested = true;
        Audit(tr("手动终止校准"));
        return;
    }
    if (!m_collection || !m_session.problem().isEmpty() || !m_instrumentProblem.isEmpty())
        return;
    if (!removeLeftRows())
        return;
    m_handshake.reset();
    m_handshake.manualReference = ui->lineEdit_CriteriaTemp->text().toDouble();
    m_rowStoreFailed = false;

    CalibrationPlan plan;
    plan.device = m_context->CalibrationDevice;
    plan.field = m_context->FieldDevice;
    plan.criteria = m_context->CriteriaDevice;
    plan.setPoints = m_context->CalibrationTemp;
    plan.scanInterval = m_context->CalibrationDevice.ScanInterval;
    plan.stabilityTime = m_context->StabilityTime;
    plan.stabilityTemp = m_context->StabilityTemp;
    plan.calibrationTime = m_context->CalibrationTime;
    plan.delay = m_context->Delay;
    plan.coolingState = m_context->CoolingState;
    plan.cooling = m_context->Cooling;
    plan.channelNumbers = m_session.config().ChannelNumber;
    for (int b = 0; b < m_session.batches().size(); ++b)
        plan.batches << m_session.channelList(b);

    m_worker = new CalibrationWorker(plan, m_handshake, m_collection, m_field, m_criteria);
    CalibrationWorker* w = m_worker;
    connect(w, &CalibrationWorker::Information_signals, this, &PriorCalibration::Information_slots);
    connect(w, &CalibrationWorker::MessageBox_signals, this, &PriorCalibration::MessageBox_slots);
    connect(w, &CalibrationWorker::WindowStart_signals, this, &PriorCalibration::WindowStart_slots);
    connect(w, &CalibrationWorker::TempDate_signals, this, &PriorCalibration::TempDate_slots);
    connect(w, &CalibrationWorker::StabilityJudge_signals, this, &PriorCalibration::StabilityJudge_slots);
    connect(w, &CalibrationWorker::SaveData_signals, this, &PriorCalibration::SaveData_slots);
    connect(w, &CalibrationWorker::DeleteData_signals, this, &PriorCalibration::DeleteData_slots);
    connect(w, &CalibrationWorker::SetPoint_signals, this,
            [this](double t) { ui->lineEdit_CurrentDot->setText(QString::number(t, 'f', 2)); });
    connect(w, &CalibrationWorker::FieldTemp_signals, this,
            [this](double t) { ui->lineEdit_ThermalFieldTemp->setText(QString::number(t, 'f', 2)); });
    connect(w, &CalibrationWorker::ManualReference_signals, this,
            [this](double t) { ui->lineEdit_CriteriaTemp->setText(QString::number(t, 'f', m_decimals + 1)); });
    connect(w, &CalibrationWorker::StabilityButton_signals, this,
            [this] { ui->pushButton_Stability->setEnabled(true); });
    connect(w, &CalibrationWorker::ClockStep_signals, this, &PriorCalibration::ClockStep_slots);
    connect(w, &CalibrationWorker::Finished_signals, this, &PriorCalibration::Finished_slots);
    m_thread = QThread::create([w] { w->run(); });
    ui->pushButton_StartUp->setText(tr("停止"));
    m_thread->start();
    Audit(tr("开始校准：") + m_session.name());
}

// Rows a crashed run left under this name would enter the corrections, so
// they go before the run starts; what goes is audited with the removal, and
// a run whose old rows cannot go does not start.
bool PriorCalibration::removeLeftRows()
{
    const QString name = m_session.name();
    bool deleted = false;
    const bool removed = Tool::runInTransaction([&] {
        if (!Tool::deleteCalibrationData(m_session.prefix(), name))
            return false;
        const int rows = Tool::changedRows();
        deleted = rows > 0;
        return rows == 0
            || Tool::appendAuditLog(m_context ? m_context->CurrentUser.Name : QString(), Category(),
                                    tr("删除遗留校准数据：%1（%2行）").arg(name).arg(rows));
    });
    if (removed)
        return true;
    if (deleted)
        AuditedChange::refuse(this);
    else
        Prompt::instance().information(this, m_warning, tr("遗留的校准数据无法删除，校准未启动!"));
    return false;
}

void PriorCalibration::Finished_slots(bool opened)
{
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    delete m_worker;
    m_worker = nullptr;
    ui->pushButton_StartUp->setText(tr("启动"));
    // One dialog runs one calibration; only a failed opening may be retried.
    ui->pushButton_StartUp->setEnabled(!opened);
    ui->pushButton_Stability->setEnabled(false);
}

// Ends a running calibration as the stop button does (the source's control
// off, the rows of the unfinished run removed), without asking anything. The
// worker's requests are queued to this dialog and no event loop turns while
// the program ends, so they are delivered here.
void PriorCalibration::stopForExit()
{
    if (!m_thread)
        return;
    m_leaving = true;
    m_handshake.stopRequested = true;
    Audit(tr("退出程序，终止校准"));
    while (m_thread) {
        QCoreApplication::sendPostedEvents(this);
        m_handshake.messageAck = true;
        if (m_thread)
            m_thread->wait(10);
    }
}

bool PriorCalibration::RefuseWhileRunning()
{
    if (!m_thread)
        return false;
    Prompt::instance().information(this, m_info, tr("正在校准中，请先结束！"));
    return true;
}

void PriorCalibration::closeEvent(QCloseEvent* event)
{
    if (RefuseWhileRunning())
        event->ignore();
    else
        event->accept();
}

void PriorCalibration::reject()
{
    if (!RefuseWhileRunning())
        QDialog::reject();
}

void PriorCalibration::pt_Stability_clicked()
{
    m_handshake.fieldStable = true;
    ui->pushButton_Stability->setEnabled(false);
}

void PriorCalibration::pt_CriteriaTemp_clicked(const QString& text)
{
    m_handshake.manualReference = text.toDouble();
}

void PriorCalibration::TimeUpdate_slots()
{
    ui->lcdNumber->display(m_handshake.countDown.load());
}

void PriorCalibration::Information_slots(const QString& text)
{
    ui->lineEdit_Information->setText(text);
    // A line edit shows the end of a text it cannot hold; the progress line
    // grows to the text instead (the dialog with it) and reads from the start.
    QLineEdit* line = ui->lineEdit_Information;
    const int needed = line->fontMetrics().horizontalAdvance(text) + 2 * line->fontMetrics().averageCharWidth() + 8;
    if (line->minimumWidth() < needed)
        line->setMinimumWidth(needed);
    line->setCursorPosition(0);
}

// The form's sizes were chosen for Chinese at 16 pt; a translation or a long
// countdown needs more room. The widgets ask for what their texts need and
// the dialog grows to it.
void PriorCalibration::fitToTexts()
{
    ensurePolished();
    const QFontMetrics metrics(font());
    // Countdown seconds of a long delay have five digits.
    ui->lcdNumber->setDigitCount(5);
    ui->lcdNumber->setMinimumSize(metrics.horizontalAdvance(QStringLiteral("00000")) + 16, metrics.height() + 8);
    // About six sample rows below the header.
    QTableView* table = ui->tableWidget;
    // The header has no sections before the run is set up: measured by the font.
    const int header = std::max(table->horizontalHeader()->sizeHint().height(), metrics.height() + 8);
    table->setMinimumHeight(header + 6 * std::max(table->verticalHeader()->defaultSectionSize(), metrics.height())
                            + table->horizontalScrollBar()->sizeHint().height() + 2 * table->frameWidth());
    // The value fields hold a signed number with decimals, read from the start.
    for (QLineEdit* field : ui->groupBox_Info->findChildren<QLineEdit*>())
        field->setMinimumWidth(metrics.horizontalAdvance(QStringLiteral("-0000.000")) + 16);
    resize(size().expandedTo(minimumSizeHint()));
}

void PriorCalibration::MessageBox_slots(const QString& title, const QString& text)
{
    if (!m_handshake.messageAck.load())
        Audit(tr("异常终止：") + text);
    if (!m_leaving)
        Prompt::instance().information(this, title, text);
    m_handshake.messageAck = true;
}

void PriorCalibration::WindowStart_slots(int, int, int)
{
    m_windowRows.clear();
    m_window.reset();
}

void PriorCalibration::TempDate_slots(int setPoint, int batch, int phase, const QStringList& readings,
                                      double reference, const QDateTime& time)
{
    const Tool::Struct_CalibrationData row = m_session.makeRow(setPoint, batch, phase, time, reference, readings);
    m_windowRows.append(row);
    QList<double> values = Tool::TextListToDouble(readings);
    if (phase == 0) {
        UpdateWindowStatistics(batch, values, reference);
    } else {
        if (!m_rowStoreFailed && !m_session.storeRow(row)) {
            qDebug() << "验后采集数据保存失败；" << Tool::lastError();
            m_rowStoreFailed = true;
            m_handshake.judgeState = CalibrationHandshake::Abort;
            Prompt::instance().information(this, m_warning, AuditedChange::withReason(tr("添加数据失败!")));
        }
        // Shown corrected by what the batch carries (the prior corrections
        // of a post-verification run).
        const QList<double>& offsets = m_session.batches().at(batch).offsets;
        for (int i = 0; i < values.size() && i < offsets.size(); ++i)
            values[i] -= offsets[i];
    }
    ShowSampleRow(batch, phase, values, reference, row.Time);
}

// Each sample keeps the PC's time as it was read; whoever later finds the
// stored stamps going back or jumping ahead learns why.
void PriorCalibration::ClockStep_slots(qint64 stepMs)
{
    const QString seconds = QString::number(double(std::llabs(stepMs)) / 1000.0, 'f', 1);
    const QString text = stepMs > 0 ? tr("校准期间系统时钟被调快%1秒，此后的采样时间按调整后的系统时钟计：%2")
                                    : tr("校准期间系统时钟被调慢%1秒，此后的采样时间按调整后的系统时钟计：%2");
    Audit(text.arg(seconds, m_session.name()));
}

void PriorCalibration::ShowSampleRow(int batch, int phase, const QList<double>& values, double reference,
                                     const QString& time)
{
    CalibrationSampleModel::Row row;
    row.time = time;
    row.batch = batch;
    row.reference = reference;
    row.values = values;
    row.after = phase == 1;
    m_model->addRow(row);
    QHeaderView* header = ui->tableWidget->horizontalHeader();
    const QFontMetrics metrics(ui->tableWidget->font());
    const QStringList texts = m_model->rowTexts(0);
    for (int c = 0; c < texts.size(); ++c) {
        const int wanted = metrics.horizontalAdvance(texts[c]) + 16;
        if (header->sectionSize(c) < wanted)
            header->resizeSection(c, wanted);
    }
}

void PriorCalibration::UpdateWindowStatistics(int batch, const QList<double>& values, double reference)
{
    m_window.add(reference, values);
    const QStringList labels = m_session.batches().at(batch).config.ChannelLabel;
    if (m_criteria)
        ui->lineEdit_CriteriaTemp->setText(QString::number(reference, 'f', m_decimals + 1));
    const auto show = [](QLineEdit* edit, double value, int decimals, double index) {
        edit->setText(QString::number(value, 'f', decimals));
        edit->setStyleSheet(CalibrationJudge::exceeds(value, index) ? QStringLiteral("color:red")
                                                                    : QStringLiteral("color:black"));
    };
    show(ui->lineEdit_CriteriaStability, m_window.referenceSpread(), m_decimals + 1, m_context->CriteriaStability);
    const int stability = m_window.worstStability();
    ui->lineEdit_Stability->setText(labels.value(stability));
    show(ui->lineEdit_Volatility, m_window.spread(stability), m_decimals, m_context->StabilityTemp);
    const int deviation = m_window.worstDeviation();
    ui->lineEdit_Deviation->setText(labels.value(deviation));
    show(ui->lineEdit_DeviationTemp, m_window.deviation(deviation), m_decimals, m_context->Offset);
}

void PriorCalibration::RedoWindow()
{
    if (m_model->rowCount() >= m_windowRows.size())
        m_model->removeNewest(m_windowRows.size());
    m_handshake.judgeState = CalibrationHandshake::Redo;
}

void PriorCalibration::AbortRun(const QString& auditText)
{
    m_handshake.judgeState = CalibrationHandshake::Abort;
    Audit(auditText);
}

void PriorCalibration::StabilityJudge_slots(int batch)
{
    if (m_handshake.stopRequested.load())
        return;  // the worker no longer waits for a judgement
    const CalibrationSession::Batch& b = m_session.batches().at(batch);
    const CalibrationJudge::WindowVerdict verdict = CalibrationJudge::judgeWindow(
        m_window, m_context->CriteriaStability, m_context->StabilityTemp, m_context->Offset, b.config.ChannelNumber);
    Prompt& prompt = Prompt::instance();
    // Buttons named by what they do: "Yes" and "Ignore" told the user nothing.
    const QString redo = tr("重新校准");
    const QString ignore = tr("忽略继续");
    const QString abort = tr("中断退出");
    if (verdict.referenceFailed) {
        const int answer =
            prompt.choose(this, m_info, tr("标准探头稳定性不合格，重新校准还是中断退出?"), {redo, abort});
        if (answer == 0)
            RedoWindow();
        else
            AbortRun(tr("标准探头稳定性不合格退出"));
        return;
    }
    if (verdict.probesFailed()) {
        const int answer =
            prompt.choose(this, m_info, verdict.message + tr("忽略继续,重新校准还是中断退出?"), {ignore, redo, abort});
        if (answer == 1) {
            RedoWindow();
            return;
        }
        if (answer != 0) {
            AbortRun(tr("校前指标不合格退出"));
            return;
        }
        m_session.applyWindowVerdict(batch, verdict);
    }
    if (!m_session.storeRows(m_windowRows)) {
        qDebug() << "验前采集数据保存失败；" << Tool::lastError();
        m_handshake.judgeState = CalibrationHandshake::Abort;
        prompt.information(this, m_warning, AuditedChange::withReason(tr("添加数据失败!")));
        return;
    }
    m_handshake.judgeState = CalibrationHandshake::GoOn;
}

void PriorCalibration::SaveData_slots()
{
    // The record and the entry that says it succeeded commit together.
    bool recorded = false;
    const bool stored = Tool::runInTransaction([&] {
        recorded = m_session.judgeAfterRows() && m_session.storeRecord();
        return recorded
               && Tool::appendAuditLog(m_context ? m_context->CurrentUser.Name : QString(), Category(),
                                       (m_session.posteriori() ? tr("验后校准成功：") : tr("验前校准成功："))
                                           + m_session.name());
    });
    if (stored) {
        m_handshake.offsetsToWrite = m_session.recordOffsets();
    } else {
        // A result that could not be stored, or whose entry could not be,
        // is not kept, but the samples it came from are the lab's
        // measurements: they stay (a later run of the same name removes
        // them with its entry), rather than go without a trace.
        const QString reason = Tool::lastError();
        m_handshake.saveFailed = true;
        m_handshake.offsetsToWrite = m_session.priorOffsets();
        if (recorded)
            AuditedChange::refuse(this);
        else
            Prompt::instance().information(this, m_warning, AuditedChange::withReason(tr("添加数据失败!"), reason));
    }
    m_handshake.savePending = false;
}

// A failed or stopped run leaves no record and no sample rows of its name.
// Rows it had stored are the lab's measurements: they go only with the entry
// that says so, in one transaction. Where that entry cannot be stored they
// stay (the next run of the name removes them with its own entry), and the
// refusal is shown, or logged while the program is being left.
void PriorCalibration::DeleteData_slots()
{
    const QString name = m_session.name();
    int rows = 0;
    const bool removed = Tool::runInTransaction([&] {
        return m_session.discard(&rows)
               && (rows == 0
                   || Tool::appendAuditLog(m_context ? m_context->CurrentUser.Name : QString(), Category(),
                                           tr("删除中断校准的采集数据：%1（%2行）").arg(name).arg(rows)));
    });
    if (!removed)
        qWarning() << "中断校准的采集数据未删除：" << name << Tool::lastError();
    if (!removed && !m_leaving) {
        if (rows > 0)
            AuditedChange::refuse(this);
        else
            Prompt::instance().information(this, m_warning,
                                           AuditedChange::withReason(tr("中断校准的采集数据无法删除!")));
    }
    m_handshake.offsetsToWrite = m_session.priorOffsets();
    m_handshake.savePending = false;
}
