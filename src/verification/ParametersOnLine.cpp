#include "ParametersOnLine.h"

#include "common/Clock.h"
#include "common/ReadingMark.h"
#include "collection/CreateCollectionDevice.h"
#include "AuditedChange.h"
#include "ExitHook.h"
#include "ParametersChannel.h"
#include "ParametersChart.h"
#include "ParametersStatistics.h"
#include "ParametersTemp.h"
#include "Prompt.h"
#include "QWaiting.h"
#include "RunInstrumentSetUp.h"
#include "RunRecordBuilder.h"
#include "SystemContext.h"
#include "ui_ParametersOnLine.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kVs = QStringLiteral("7731B-VS");

Clock& runClock()
{
    return Clock::instance();
}
}

ParametersOnLine::ParametersOnLine(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ParametersOnLine)
    , m_info(tr("提示"))
    , m_warning(tr("警告"))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    ui->lineEdit_Information->setReadOnly(true);
    connect(this, &ParametersOnLine::SaveAuditLog_signals, this, &ParametersOnLine::SaveAuditLog_slots,
            Qt::QueuedConnection);
    connect(this, &ParametersOnLine::SetDialog_signals, this, &ParametersOnLine::SetDialog_slots,
            Qt::QueuedConnection);
    connect(this, &ParametersOnLine::MessageBox_signals, this, &ParametersOnLine::MessageBox_slots,
            Qt::QueuedConnection);
    connect(this, &ParametersOnLine::DataHandle_signals, this, &ParametersOnLine::DataHandle_slots,
            Qt::QueuedConnection);
    connect(this, &ParametersOnLine::Phase_signals, this, &ParametersOnLine::setPhase, Qt::QueuedConnection);
    connect(this, &ParametersOnLine::Information_signals, ui->lineEdit_Information, &QLineEdit::setText,
            Qt::QueuedConnection);
    connect(this, &ParametersOnLine::StartFailed_signals, this, &ParametersOnLine::startFailed, Qt::QueuedConnection);
    connect(this, &ParametersOnLine::Ended_signals, this, &ParametersOnLine::acquisitionEnded, Qt::QueuedConnection);
    connect(ui->pushButton_OK, &QPushButton::clicked, this, &ParametersOnLine::pt_OK_clicked);
}

ParametersOnLine::~ParametersOnLine()
{
    shutdown();
    if (m_stopper >= 0)
        ExitHook::removeStopper(m_stopper);
    delete ui;
}

bool ParametersOnLine::isWorking() const
{
    return m_worker && m_worker->isRunning();
}

void ParametersOnLine::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // Neither stopped by the user nor ended: the program is being left.
    const bool running = !m_stop && m_phase != Phase::Ended;
    if (!m_stop)
        m_stopMs = runClock().monotonicMs();
    m_stop = true;
    stopAcquisition();
    joinWorker();
    // What the worker queued before it was joined (samples, audit entries,
    // its phase and end report) is part of the run: it is taken in here,
    // without asking anything, since this may run on the way out of the
    // program. Only this dialog's own queued calls are delivered: a general
    // event pass could start a prompt or leave the program a second time.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    // A run whose worker reached its end before it saw the stop completed,
    // whether or not its end report had been taken in.
    const bool left = running && !(m_acquisition && m_acquisition->completed());
    if (m_acquisition && m_acquisition->start().isValid())
        m_start = m_acquisition->start();
    const QDateTime end = m_last.isValid() ? m_last : m_ended;
    for (const Tool::Struct_Parameters& record : qAsConst(m_records))
        Tool::UpdataParametersEndTime(record.Name, m_start.isValid() ? m_start.toString(kTimeFormat) : QString(),
                                      end.isValid() ? end.toString(kTimeFormat) : QString());
    recordEnding(left);
    for (Collection* device : qAsConst(m_devices)) {
        if (device && device->IsOpen()) {
            device->Stop();
            device->Close();
        }
        delete device;
    }
    m_devices.clear();
}

void ParametersOnLine::startWorker(void (ParametersOnLine::*body)())
{
    joinWorker();
    m_worker = QThread::create([this, body] { (this->*body)(); });
    m_worker->start();
}

void ParametersOnLine::joinWorker()
{
    if (!m_worker)
        return;
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
}

void ParametersOnLine::SetSystemContext(SystemContext* context)
{
    m_waiting = new QWaiting(this);
    m_waiting->show();

    m_context = context;
    m_logging = context->SaveStart;
    m_deviceCount = context->DeviceList.size();
    m_projectCount = context->ProjectList.size();
    m_channels = context->ChannelList;
    m_configs = context->ConfigList;
    m_deviceList = context->DeviceList;
    m_start = QDateTime::fromString(context->Start, kTimeFormat);
    m_end = QDateTime::fromString(context->End, kTimeFormat);
    m_interval = m_deviceList.isEmpty() ? 0 : m_deviceList.first().ScanInterval;
    m_intervalText = QString::number(m_interval);

    BuildRunRecords();

    for (int p = 0; p < m_projectCount; ++p) {
        const ProjectRecord& project = context->ProjectList.at(p);
        QStringList labels, units;
        for (const RunChannel& channel : qAsConst(m_channels)) {
            if (channel.ProjectIndex == p) {
                labels << channel.Label;
                units << channel.Unit;
            }
        }
        const QString tab = tr("项目") + QString::number(p + 1);
        auto* chart = new ParametersChart;
        chart->SetChartData(context->DataAccuracy, labels, units);
        auto* statistics = new ParametersStatistics;
        statistics->SetStatisticsData(context->DataAccuracy, project.Type, m_intervalText, project.T0, project.Z,
                                      project.CalcMode, project.CalcValue, labels, units);
        ui->tabWidget->insertTab(2 * p, chart, tab + tr("结果"));
        ui->tabWidget->insertTab(2 * p + 1, statistics, tab + tr("统计"));
        m_charts << chart;
        m_statistics << statistics;
    }
    m_shown.resize(m_projectCount);

    for (const Tool::Struct_AcquisitionDevice& device : qAsConst(m_deviceList))
        m_devices << CreateCollectionDevice(device.Mode);

    // Leaving the program from the lock screen must not cut the run off.
    m_stopper = ExitHook::addStopper([this] { shutdown(); });
    startWorker(&ParametersOnLine::therad_Set);
}

void ParametersOnLine::BuildRunRecords()
{
    m_offsets.clear();
    m_records.clear();
    const QString now = runClock().now().toString(kTimeFormat);
    for (int p = 0; p < m_projectCount; ++p)
        m_records << RunRecordBuilder::build(m_context->ProjectList.at(p), p, m_context->CurrentUser.Name, now,
                                             m_context->Start, m_context->End, m_deviceList,
                                             m_context->CalibrationSource, m_channels);
    for (const RunChannel& channel : qAsConst(m_channels)) {
        // The 7731B-VS corrects inside the instrument; the others in software.
        const bool inInstrument = m_deviceList.value(channel.DeviceIndex).Mode == kVs;
        m_offsets << (inInstrument ? 0.0 : channel.Offset.toDouble());
    }
}

bool ParametersOnLine::GetDeviceChannels(int device, QList<Collection::Channel>& channels)
{
    channels = RunRecordBuilder::deviceChannels(m_configs.at(device));
    return true;
}

void ParametersOnLine::therad_Set()
{
    // Made here, before acquisition replaces the start time with its own.
    m_setUp = std::make_unique<RunInstrumentSetUp>(
        RunInstrumentSetUp::Run{m_deviceList, m_configs, m_channels, m_logging, m_start, m_end});
    QString result = tr("设备设置成功！");
    QStringList readings;
    bool ok = true;
    for (int i = 0; i < m_deviceCount && ok; ++i) {
        // The corrections (or their zeroing) go in before the confirmation
        // scan: the user confirms the values the run will store.
        const RunInstrumentSetUp::Step step = m_setUp->prepare(m_devices.value(i), i);
        if (step != RunInstrumentSetUp::Step::Done) {
            result = step == RunInstrumentSetUp::Step::Open       ? tr("设备连接失败,请退出重试！")
                     : step == RunInstrumentSetUp::Step::Channels ? tr("通道设置失败,请退出重试!")
                                                                  : tr("设置通道偏差失败!");
            ok = false;
            break;
        }
        QStringList values;
        if (!m_devices.at(i)->ReadScan(values)) {
            result = tr("获取通道数据失败,请退出重试!");
            ok = false;
            break;
        }
        readings << values;
    }
    // One reading per run channel, or the values cannot be told apart.
    if (ok && readings.size() != m_channels.size()) {
        result = tr("获取通道数据失败,请退出重试!");
        ok = false;
    }
    qDebug().noquote() << "set-up readings (" + readings.join(QLatin1Char(',')) + ")";
    if (!ok) {
        m_setUpFailed = true;
        emit MessageBox_signals(m_info, result);
        emit Phase_signals(Phase::Ended);
    }
    // Models corrected in software deliver raw readings; the confirmation
    // shows them corrected, as the run records them.
    emit SetDialog_signals(RunInstrumentSetUp::asStored(readings, m_offsets));
}

void ParametersOnLine::SetDialog_slots(QStringList readings)
{
    if (m_waiting) {
        m_waiting->close();
        delete m_waiting;
        m_waiting = nullptr;
    }
    if (m_setUpFailed)
        return;
    if (m_stop) {
        setPhase(Phase::Ended);
        return;
    }
    ParametersTemp confirm(this);
    confirm.SetSystemContext(m_context, readings);
    if (confirm.exec() != QDialog::Accepted) {
        setPhase(Phase::Ended);
        Prompt::instance().information(this, m_info, tr("通道验证失败，请退出！"));
        return;
    }
    bool added = false;
    if (!StoreRunRecords(m_records, added)) {
        // Samples that no stored run lists would be lost anyway. Nothing has
        // been sampled yet: a run whose start cannot be recorded does not
        // start, and the user is told why.
        setPhase(Phase::Ended);
        m_records.clear();
        if (added)
            AuditedChange::refuse(this);
        else
            Prompt::instance().information(this, m_warning, AuditedChange::withReason(tr("数据保存失败！")));
        return;
    }
    m_stored = true;
    startAcquisition();
}

void ParametersOnLine::startAcquisition()
{
    joinWorker();
    QStringList names;
    for (const Tool::Struct_Parameters& record : qAsConst(m_records))
        names << record.Name;
    m_acquisition = std::make_unique<RunAcquisition>(
        RunAcquisition::Settings{m_devices, m_setUp.get(), m_interval, m_logging, m_start, m_end, names});
    RunAcquisition* acquisition = m_acquisition.get();
    // Passed on as they are emitted, in the worker: each reaches the slots
    // by the dialog's own queued connections, in the order it was emitted.
    // A sample is kept for storing the moment it is handed over: the first
    // slot call that runs stores every one handed over by then, so that a
    // crash loses no more than what the one commit held.
    connect(
        acquisition, &RunAcquisition::sample, this,
        [this](QDateTime time, QStringList values) {
            {
                QMutexLocker lock(&m_handedLock);
                m_handed.append(qMakePair(time, values));
            }
            emit DataHandle_signals(time, values);
        },
        Qt::DirectConnection);
    connect(acquisition, &RunAcquisition::information, this, &ParametersOnLine::Information_signals,
            Qt::DirectConnection);
    connect(acquisition, &RunAcquisition::auditNote, this, &ParametersOnLine::SaveAuditLog_signals,
            Qt::DirectConnection);
    connect(acquisition, &RunAcquisition::message, this, &ParametersOnLine::MessageBox_signals, Qt::DirectConnection);
    connect(acquisition, &RunAcquisition::startFailed, this, &ParametersOnLine::StartFailed_signals,
            Qt::DirectConnection);
    connect(acquisition, &RunAcquisition::ended, this, &ParametersOnLine::Ended_signals, Qt::DirectConnection);
    connect(
        acquisition, &RunAcquisition::phase, this,
        [this](RunAcquisition::Phase phase) { emit Phase_signals(static_cast<Phase>(static_cast<int>(phase))); },
        Qt::DirectConnection);
    m_worker = QThread::create([acquisition] { acquisition->run(); });
    acquisition->moveToThread(m_worker);
    m_worker->start();
}

void ParametersOnLine::stopAcquisition()
{
    if (m_acquisition)
        m_acquisition->stop(m_stopMs);
}

// The header rows and the entry that records them commit together: a run
// never stands in the database without its start in the audit trail.
bool ParametersOnLine::StoreRunRecords(const QList<Tool::Struct_Parameters>& records, bool& added)
{
    QStringList names;
    for (const Tool::Struct_Parameters& record : records)
        names << record.Name;
    added = false;
    return Tool::runInTransaction([&] {
        for (const Tool::Struct_Parameters& record : records) {
            if (!Tool::addParameters(record))
                return false;
        }
        added = true;
        return ParametersChannel::auditNewProjects(records)
               && Tool::appendAuditLog(m_context->CurrentUser.Name, tr("数据验证"),
                                       tr("在线数据验证开始：") + names.join(','));
    });
}

bool ParametersOnLine::DeleteRunRows()
{
    // A run stopped before its confirmation was never stored: there is
    // nothing of it to delete, and no deletion to record.
    if (!m_stored) {
        m_discarded = true;
        return true;
    }
    QStringList names;
    for (const Tool::Struct_Parameters& record : qAsConst(m_records))
        names << record.Name;
    // A stored header row that was not there to delete is a failure too.
    m_discarded = Tool::runInTransaction([&] {
        for (const QString& name : qAsConst(names)) {
            if (!Tool::deleteParameters(name) || Tool::changedRows() < 1 || !Tool::deleteParametersData(name))
                return false;
        }
        return Tool::appendAuditLog(m_context->CurrentUser.Name, tr("数据验证"),
                                    tr("在线验证数据获取失败：") + names.join(','));
    });
    if (!m_discarded)
        note(tr("在线验证数据删除失败：") + names.join(','));
    return m_discarded;
}

void ParametersOnLine::MessageBox_slots(QString title, QString text)
{
    if (m_shutDown) {
        qWarning().noquote() << "not shown while the run is left:" << text;
        return;
    }
    Prompt::instance().information(this, title, text);
}

void ParametersOnLine::SaveAuditLog_slots(QString content)
{
    note(content);
}

// What a run records as it goes (its clock stepped, its end, a stop) is no
// change the run could take back: the lab's samples and the run's record
// are kept whatever becomes of the entry. One that cannot be stored is named
// on this page, or logged while the run is being left with the program.
void ParametersOnLine::note(const QString& content)
{
    const QString user = m_context ? m_context->CurrentUser.Name : QString();
    if (m_shutDown)
        AuditedChange::noteLogged(user, tr("数据验证"), content);
    else
        AuditedChange::noteShown(this, user, tr("数据验证"), content);
}

void ParametersOnLine::askToSave()
{
    const int answer = Prompt::instance().choose(this, m_info, tr("是否保存采集数据？"),
                                                 {tr("保存"), tr("不保存"), tr("取消")});
    if (answer != 0 && answer != 1)
        return;
    // A run whose deletion failed stays a stored run and ends as one, its
    // later samples stored too.
    const bool kept = answer == 0 || !DeleteRunRows();
    // Set before the flag: a worker that sees the stop reads the moment.
    m_stopMs = runClock().monotonicMs();
    m_stop = true;
    stopAcquisition();
    ui->lineEdit_Information->setText(tr("提前终止采集。"));
    note(tr("在线数据验证手动终止"));
    if (answer == 1 && kept)
        Prompt::instance().warning(this, m_warning, tr("采集数据删除失败，数据已保留！"));
}

void ParametersOnLine::setPhase(Phase phase)
{
    const Phase was = m_phase;
    m_phase = phase;
    switch (phase) {
    case Phase::Running:
        ui->pushButton_OK->setText(tr("停止"));
        if (was == Phase::Reconnecting || was == Phase::Paused)
            showSampling();
        break;
    case Phase::Reconnecting:
        ui->pushButton_OK->setText(tr("停止"));
        // A failed store's count stays in view: it is what the user must act on.
        if (!m_storeFailureShown)
            ui->lineEdit_Information->setText(tr("通讯中断，正在重新连接..."));
        break;
    case Phase::Paused:
        ui->pushButton_OK->setText(tr("继续"));
        if (!m_storeFailureShown)
            ui->lineEdit_Information->setText(tr("通讯中断，等待继续..."));
        break;
    case Phase::Ended:
        ui->pushButton_OK->setText(tr("结束"));
        break;
    }
}

void ParametersOnLine::showSampling()
{
    if (m_storeFailureShown)
        return;
    ui->lineEdit_Information->setText(m_openChannels.isEmpty()
                                          ? tr("采集中...")
                                          : tr("通道开路或超量程：") + m_openChannels.join(QLatin1Char(',')));
}

void ParametersOnLine::pt_OK_clicked()
{
    if (m_phase == Phase::Running || m_phase == Phase::Reconnecting) {
        askToSave();
    } else if (m_phase == Phase::Paused) {
        const int answer = Prompt::instance().choose(this, m_info, tr("是否终止项目？"),
                                                     {tr("终止"), tr("继续"), tr("取消")});
        if (answer == 0) {
            askToSave();
        } else if (answer == 1 && m_phase == Phase::Paused) {
            // Shown at once: the worker may take a while to wake and try,
            // and the button must not offer 继续 again meanwhile.
            setPhase(Phase::Reconnecting);
            if (m_acquisition)
                m_acquisition->resume();
        }
    } else {
        endWorker();
        accept();
    }
}

void ParametersOnLine::reject()
{
    // Close and Escape end the dialog only once the run has ended.
    if (m_phase != Phase::Ended) {
        Prompt::instance().information(this, m_info, tr("正在采集中，请先结束！"));
        return;
    }
    endWorker();
    QDialog::reject();
}

void ParametersOnLine::endWorker()
{
    joinWorker();
    // The button turns to 结束 as soon as the worker's phase arrives, and its
    // end report (what the run is missing, told to the user) follows: a user
    // quick to end the dialog is told before it closes.
    if (!m_shutDown)
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void ParametersOnLine::DataHandle_slots(QDateTime time, QStringList values)
{
    m_last = time;
    storeHandedOver();
    // Stored already with those handed over with it (or found the wrong
    // size there): only shown now. A sample given to the slot directly is
    // stored here.
    // Looked for, not taken from the front: a failed store's warning runs
    // the events of later samples before this call goes on.
    const int ahead = m_storedAhead.indexOf(time);
    const bool storedAhead = ahead >= 0;
    if (storedAhead)
        m_storedAhead.removeAt(ahead);
    if (values.size() != m_channels.size() || values.size() != m_offsets.size()) {
        ++m_lost;
        ui->lineEdit_Information->setText(tr("采样数据个数错误：") + time.toString(kTimeFormat));
        qWarning().noquote() << "sample of" << values.size() << "values for" << m_channels.size() << "channels at"
                             << time.toString(kTimeFormat) << "dropped";
        return;
    }
    for (int p = 0; p < m_projectCount; ++p)
        m_shown[p].clear();
    QStringList open;
    for (int i = 0; i < values.size(); ++i) {
        const int p = m_channels.at(i).ProjectIndex;
        if (p < 0 || p >= m_projectCount)
            continue;
        // NaN keeps an open probe out of the chart, the statistics and F.
        m_shown[p] << ReadingMark::toNumber(values.at(i)) - m_offsets.at(i);
        if (ReadingMark::isMark(values.at(i)))
            open << m_channels.at(i).Label;
    }
    if (open != m_openChannels) {
        m_openChannels = open;
        if (!m_storeFailureShown)
            ui->lineEdit_Information->setText(open.isEmpty() ? tr("采集中...")
                                                             : tr("通道开路或超量程：") + open.join(QLatin1Char(',')));
    }
    for (int p = 0; p < m_projectCount; ++p) {
        m_charts.at(p)->AddChartData(time, m_shown.at(p));
        m_statistics.at(p)->AddStatisticsData(time, m_shown.at(p));
    }
    if (m_discarded || storedAhead)
        return;
    if (!storeSamples({qMakePair(time, values)}).first())
        storeFailed(time);
}

void ParametersOnLine::storeHandedOver()
{
    QList<QPair<QDateTime, QStringList>> handed;
    {
        QMutexLocker lock(&m_handedLock);
        handed.swap(m_handed);
    }
    if (handed.isEmpty())
        return;
    // A sample of the wrong size is left to its slot call, which counts and
    // shows it.
    QList<QPair<QDateTime, QStringList>> whole;
    for (const auto& sample : qAsConst(handed)) {
        m_storedAhead << sample.first;
        if (sample.second.size() == m_channels.size() && sample.second.size() == m_offsets.size())
            whole << sample;
    }
    if (m_discarded || whole.isEmpty())
        return;
    const QList<bool> stored = storeSamples(whole);
    for (int i = 0; i < whole.size(); ++i) {
        if (!stored.at(i))
            storeFailed(whole.at(i).first);
    }
}

QList<bool> ParametersOnLine::storeSamples(const QList<QPair<QDateTime, QStringList>>& samples)
{
    // The projects' rows of one instant commit together: an instant is
    // either stored for every project or, when the commit fails, for none.
    // Instants handed over together commit together (one commit is the
    // costly part, on the GUI thread); when that fails, each is tried on
    // its own, so that one that cannot be stored takes no other with it.
    const auto add = [this](Tool::ParametersDataWriter& writer, const QPair<QDateTime, QStringList>& sample) {
        QVector<QStringList> raw(m_projectCount);
        for (int i = 0; i < sample.second.size() && i < m_channels.size(); ++i) {
            const int p = m_channels.at(i).ProjectIndex;
            if (p >= 0 && p < m_projectCount)
                raw[p] << sample.second.at(i);
        }
        Tool::Struct_ParametersData row;
        row.Time = sample.first;
        for (int p = 0; p < m_projectCount && p < m_records.size(); ++p) {
            row.Name = m_records.at(p).Name;
            row.Values = raw.at(p);
            if (!writer.add(row))
                return false;
        }
        return true;
    };
    QList<bool> stored;
    const bool all = Tool::runInTransaction([&] {
        Tool::ParametersDataWriter writer;
        for (const auto& sample : samples) {
            if (!add(writer, sample))
                return false;
        }
        return true;
    });
    for (int i = 0; i < samples.size(); ++i)
        stored << all;
    if (all || samples.size() == 1) {
        if (!all)
            qWarning().noquote() << "sample of every project at" << samples.first().first.toString(kTimeFormat)
                                 << "not stored:" << Tool::lastError();
        return stored;
    }
    for (int i = 0; i < samples.size(); ++i) {
        stored[i] = Tool::runInTransaction([&] {
            Tool::ParametersDataWriter writer;
            return add(writer, samples.at(i));
        });
        if (!stored.at(i))
            qWarning().noquote() << "sample of every project at" << samples.at(i).first.toString(kTimeFormat)
                                 << "not stored:" << Tool::lastError();
    }
    return stored;
}

void ParametersOnLine::storeFailed(const QDateTime& time)
{
    ++m_lost;
    // The run goes on (the disk may be freed meanwhile); the count stays in
    // view in red until the run ends.
    ui->lineEdit_Information->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0);"));
    ui->lineEdit_Information->setText(tr("采样数据保存失败：") + time.toString(kTimeFormat)
                                      + tr("，共%1个").arg(m_lost));
    if (m_storeFailureShown || m_shutDown)
        return;
    m_storeFailureShown = true;
    Prompt::instance().warning(this, m_warning,
                               tr("采样数据无法保存（磁盘已满或数据库不可写）！采集继续进行，请尽快释放磁盘空间；"
                                  "未保存的采样在采集结束时列出。"));
}

int ParametersOnLine::missedSamples() const
{
    return m_acquisition ? m_acquisition->timing().grid().missed() : 0;
}

QStringList ParametersOnLine::missingReport() const
{
    QStringList lines;
    const QList<SampleGrid::Gap> gaps =
        m_acquisition ? m_acquisition->timing().grid().gaps() : QList<SampleGrid::Gap>();
    for (const SampleGrid::Gap& gap : gaps)
        lines << tr("%1 至 %2 未采集到数据，缺%3个采样")
                     .arg(gap.from.toString(kTimeFormat), gap.to.toString(kTimeFormat))
                     .arg(gap.count);
    if (m_lost > 0)
        lines << tr("%1个采样未能保存").arg(m_lost);
    return lines;
}

QStringList ParametersOnLine::recordEnding(bool left)
{
    // A discarded run left nothing whose completeness could matter.
    if (!m_stored || m_discarded || m_endRecorded)
        return {};
    m_endRecorded = true;
    const QStringList missing = missingReport();
    if (!missing.isEmpty())
        note(tr("采集数据不完整：") + missing.join(QStringLiteral("；")));
    if (left)
        note(tr("在线数据验证因退出程序终止"));
    return missing;
}

void ParametersOnLine::acquisitionEnded()
{
    // While the run is left, shutdown() records the ending once the whole
    // report is in, and nothing may be asked.
    if (m_shutDown)
        return;
    const QStringList missing = recordEnding(false);
    if (!missing.isEmpty())
        Prompt::instance().warning(this, m_warning,
                                   tr("本次采集数据不完整：") + QLatin1Char('\n') + missing.join(QLatin1Char('\n')));
}

void ParametersOnLine::startFailed(const QString& message)
{
    // Stored before the start was tried, the run has no sample to end its
    // record with: it ends when the start was given up, and the trail says
    // why, both or neither; also while the program is being left.
    if (m_stored && !m_discarded) {
        const QDateTime ended = runClock().now();
        const QString start = m_start.isValid() ? m_start.toString(kTimeFormat) : QString();
        const bool stored = AuditedChange::store(
            [&] {
                for (const Tool::Struct_Parameters& record : qAsConst(m_records)) {
                    if (!Tool::UpdataParametersEndTime(record.Name, start, ended.toString(kTimeFormat)))
                        return false;
                }
                return true;
            },
            m_context->CurrentUser.Name, tr("数据验证"), tr("在线数据验证终止：") + message);
        if (stored)
            m_ended = ended;
        else if (!m_shutDown)
            AuditedChange::refuse(this);
        else
            qWarning().noquote() << "end of the run not recorded:" << Tool::lastError();
    }
    MessageBox_slots(m_warning, message);
}
