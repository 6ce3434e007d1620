#include "CalibrationWorker.h"

#include "RunTiming.h"

#include "common/Clock.h"
#include "common/ReadingStep.h"
#include "collection/Collection.h"
#include "criteria/Criteria.h"
#include "field/Field.h"

#include <QDebug>

#include <cmath>
#include <functional>
#include <thread>

CalibrationWorker::CalibrationWorker(const CalibrationPlan& plan, CalibrationHandshake& handshake,
                                     Collection* collection, Field* field, Criteria* criteria, QObject* parent)
    : QObject(parent), m_plan(plan), m_h(handshake), m_collection(collection), m_field(field), m_criteria(criteria)
{
}

// Every wait of the run passes here, so a step of the PC's clock is noticed
// within one wait wherever the run stands.
void CalibrationWorker::Sleep(int ms)
{
    Clock::instance().sleepMs(ms);
    NoteClockStep();
}

void CalibrationWorker::NoteClockStep()
{
    Clock& clock = Clock::instance();
    // Reading the PC's clock costs a look at the time zone each time; the
    // 1-ms polls of a sampling window need not pay it a thousand times a
    // second for a step that comes once in a long while.
    const qint64 now = clock.monotonicMs();
    if (now - m_clockCheckedMs < ClockCheckMs)
        return;
    m_clockCheckedMs = now;
    const qint64 step = m_clockSteps.check(clock);
    if (step == 0)
        return;
    // The samples keep the PC's time as read, so a step shows in the stored
    // stamps (going back or jumping ahead); the record has to say why.
    qWarning().noquote() << "system clock stepped by" << step << "ms during the calibration";
    emit ClockStep_signals(step);
}

void CalibrationWorker::run()
{
    QString err = tr("中断退出!");
    // Both clocks read together: a thread held up between two plain
    // readings would count the delay as a step of the PC's clock.
    const RunTiming::Moment started = RunTiming::now();
    m_clockSteps.reset(started.wall, started.ms, m_plan.scanInterval);
    m_clockCheckedMs = started.ms;
    if (!OpenDevice(err)) {
        qDebug() << "设备连接失败！";
        emit MessageBox_signals(tr("提示"), err);
        emit Finished_signals(false);
        return;
    }
    bool ok = ZeroOffsets(err) && RunSetPoints(err);

    m_h.savePending = true;
    if (ok)
        emit SaveData_signals();
    else
        emit DeleteData_signals();
    emit Information_signals(tr("校准结束，设备关闭连接！"));
    while (m_h.savePending.load())
        Sleep(SavePollMs);
    if (m_h.saveFailed)
        ok = false;

    WriteOffsets();
    // A stopped run leaves no source heating or cooling towards a set point
    // nobody is watching any more.
    if (m_h.stopRequested.load() && m_field) {
        QString ignored;
        m_field->StopControl(ignored);
    }
    if (ok && m_field && m_plan.coolingState && !m_field->SetTemperature(m_plan.cooling, err))
        ok = false;
    if (!ok && !m_h.aborted() && !m_h.saveFailed)
        emit MessageBox_signals(tr("提示"), err);
    CloseAll();
    emit Finished_signals(true);
}

void CalibrationWorker::CloseAll()
{
    m_collection->Close();
    if (m_field)
        m_field->Close();
    if (m_criteria)
        m_criteria->Close();
}

bool CalibrationWorker::ZeroOffsets(QString& err)
{
    // Every run starts from an instrument that applies no correction; prior
    // corrections of a post-verification run are applied by the program.
    for (const QString& channel : m_plan.channelNumbers)
        if (!m_collection->SetChannelOffset(channel, 0.0)) {
            err = tr("设置通道偏差失败!");
            return false;
        }
    return true;
}

void CalibrationWorker::WriteOffsets()
{
    for (const auto& offset : m_h.offsetsToWrite)
        m_collection->SetChannelOffset(offset.first, -offset.second + 0.0);
}

bool CalibrationWorker::RunSetPoints(QString& err)
{
    const int T = m_plan.scanInterval;
    for (int s = 0; s < m_plan.setPoints.size(); ++s) {
        const double setPoint = m_plan.setPoints[s];
        if (!SetFieldTemp(setPoint, err))
            return false;
        if (!m_criteria) {
            m_h.manualReference = setPoint;
            emit ManualReference_signals(setPoint);
        }
        for (int b = 0; b < m_plan.batches.size(); ++b) {
            if (b > 0)
                ShowMessageAndWait(tr("提示"), tr("请更换下一批次探头，更换好后点击确定按钮继续！"));
            if (m_h.aborted() || !SetDeviceChannel(b, err) || !FieldWaitStability(err))
                return false;
            const int n0 = m_plan.stabilityTime * 60 / T;
            for (;;) {
                m_h.judgeState = CalibrationHandshake::Redo;
                emit Information_signals(tr("验前数据采集中..."));
                qDebug() << "验前数据采集中...";
                if (!AcquireSamples(n0 + 1, s, b, 0, err))
                    return false;
                m_h.judgeState = CalibrationHandshake::Wait;
                emit StabilityJudge_signals(b);
                while (m_h.judgeState.load() == CalibrationHandshake::Wait && !m_h.stopRequested.load())
                    Sleep(JudgePollMs);
                const int judged = m_h.judgeState.load();
                qDebug() << "验前数据采集结束：" << judged;
                if (m_h.aborted())
                    return false;
                if (judged == CalibrationHandshake::GoOn)
                    break;
            }
            m_h.judgeState = CalibrationHandshake::Wait;
            emit Information_signals(tr("验后数据采集中..."));
            const int n1 = m_plan.calibrationTime * 60 / T;
            qDebug() << "验后数据采集中...";
            const bool sampled = AcquireSamples(n1 + 1, s, b, 1, err);
            qDebug() << "验后数据采集结束：" << sampled;
            if (!sampled)
                return false;
        }
    }
    return true;
}

bool CalibrationWorker::OpenDevice(QString& err)
{
    emit Information_signals(tr("设备连接中..."));
    qDebug() << "设备连接中...";
    const Tool::Struct_AcquisitionDevice& d = m_plan.device;
    if (!m_collection->Open(d.SignalMode, d.IP_COM, d.Port_BaudRate)) {
        qDebug() << "采集设备打开失败";
        err = tr("采集设备打开失败,请重试!");
        return false;
    }
    qDebug() << "采集设备打开成功";
    if (m_field) {
        if (!m_field->Open(m_plan.field.COM, m_plan.field.BaudRate)) {
            qDebug() << "温场设备打开失败";
            m_collection->Close();
            err = tr("温场设备打开失败,请重试!");
            return false;
        }
        qDebug() << "温场设备SetInitial";
        if (!m_field->SetUnit(QStringLiteral("C"), err)) {
            qDebug() << "温场设备SetInitial ERROR";
            m_collection->Close();
            m_field->Close();
            return false;
        }
        qDebug() << "温场设备SetInitial OK";
    }
    if (!m_criteria)
        return true;
    qDebug() << "Criteria Open";
    if (m_criteria->Open(m_plan.criteria.COM, m_plan.criteria.BaudRate)) {
        qDebug() << "Criteria Open OK";
        return true;
    }
    qDebug() << "Criteria Open ERROR";
    m_collection->Close();
    if (m_field)
        m_field->Close();
    err = tr("温度标准打开失败,请重试!");
    return false;
}

bool CalibrationWorker::ReopenField()
{
    const bool opened = m_field->Open(m_plan.field.COM, m_plan.field.BaudRate);
    Sleep(ReopenPauseMs);
    if (opened)
        return true;
    ShowMessageAndWait(tr("提示"), tr("温场连接失败，请检查温场设备！"));
    return m_field->Open(m_plan.field.COM, m_plan.field.BaudRate);
}

bool CalibrationWorker::SetFieldTemp(double t, QString& err)
{
    emit SetPoint_signals(t);
    if (!m_field)
        return true;
    qDebug() << "SetFieldTemp:" << t;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (m_field->SetTemperature(t, err))
            return true;
        m_field->Close();
        ShowMessageAndWait(tr("提示"), tr("设置温场温度失败，请检查温场设备！"));
        if (!ReopenField())
            break;
    }
    err = tr("温场连接失败,请退出查看原因!");
    return false;
}

bool CalibrationWorker::SetDeviceChannel(int batch, QString& err)
{
    emit Information_signals(tr("通道参数设置中..."));
    qDebug() << "通道参数设置中...";
    const QList<Collection::Channel>& channels = m_plan.batches.at(batch);
    if (!m_collection->SetChannel(m_plan.device.ScanRate, channels)) {
        m_collection->Close();
        ShowMessageAndWait(tr("提示"), tr("通道设置失败，请检查采集设备！"));
        const Tool::Struct_AcquisitionDevice& d = m_plan.device;
        if (!m_collection->Open(d.SignalMode, d.IP_COM, d.Port_BaudRate)) {
            err = tr("采集设备连接失败!");
            return false;
        }
        if (!m_collection->SetChannel(m_plan.device.ScanRate, channels)) {
            err = tr("通道初始化失败!");
            return false;
        }
    }
    const CriteriaConnection& c = m_plan.criteria;
    if (m_criteria && !m_criteria->SetProbe(c.Range, c.Wire, c.A, c.B, c.C, c.D, c.R0, c.A4, c.B4)) {
        err = tr("温度标准初始化错误!");
        return false;
    }
    return true;
}

bool CalibrationWorker::FieldWaitStability(QString& err)
{
    m_h.fieldStable = false;
    emit Information_signals(tr("温场稳定判断中..."));
    qDebug() << "温场稳定判断中...";
    if (!m_field)
        emit StabilityButton_signals();
    Sleep(FirstStabilityPauseMs);
    while (!m_h.fieldStable.load()) {
        Sleep(StabilityPollMs);
        if (!PollFieldStability(err) || m_h.aborted())
            return false;
    }
    qDebug() << "验前稳定等待中...";
    emit Information_signals(tr("验前稳定等待中..."));

    // The delay ends by the clock; the dialog only shows what is left.
    const int T = m_plan.scanInterval;
    Clock& clock = Clock::instance();
    const qint64 end = clock.monotonicMs() + qint64(m_plan.delay) * 60000;
    int scannedAt = -1;
    for (;;) {
        const qint64 left = end - clock.monotonicMs();
        if (left <= 0)
            break;
        const int seconds = int((left + 999) / 1000);
        m_h.countDown = seconds;
        // The instrument keeps scanning meanwhile, so its first reading of
        // the window is no stale one.
        if (seconds % T == 0 && seconds != scannedAt) {
            scannedAt = seconds;
            QStringList discarded;
            m_collection->ReadScan(discarded);
        }
        Sleep(DelayPollMs);
        if (m_h.aborted())
            return false;
    }
    m_h.countDown = 0;
    return true;
}

bool CalibrationWorker::PollFieldStability(QString& err)
{
    if (!m_field)
        return true;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        bool stable = false;
        double value = 0.0;
        // What decides stability is a reading like any other: taken only once
        // the source's link has shown itself in step after it. The polls are
        // seconds apart, so it is asked at once.
        if (m_field->GetStability(stable, value, m_plan.stabilityTime * 60, m_plan.stabilityTemp, err)) {
            const quint64 ticket = m_field->LastReadingTicket();
            if (m_field->ReadingInStep(ticket) == ReadingStep::Pending)
                m_field->SettleReadings();
            if (m_field->ReadingInStep(ticket) == ReadingStep::Confirmed) {
                m_h.fieldStable = stable;
                emit FieldTemp_signals(value);
                return true;
            }
            qWarning() << "source's stability reading dropped: its link did not show itself in step";
        }
        m_field->Close();
        ShowMessageAndWait(tr("提示"), tr("获取温场稳定状态失败，请检查温场设备！"));
        if (!ReopenField())
            break;
    }
    err = tr("温场连接失败,请退出检查问题!");
    return false;
}

// A sample is stored only once the links it came over have shown
// themselves in step after it, by a question whose answer no reading passes
// for: a line found waiting or following an answer, or an answer held up
// past the next question, can make the reading handed out an earlier or a
// stray line. The links are asked where a slot has room to spare, and at
// the latest at the window's last sample or with a few samples held, where
// the slot may run long. A reading put in doubt is a failed read.
bool CalibrationWorker::AcquireSamples(int count, int setPoint, int batch, int phase, QString& err)
{
    const int T = m_plan.scanInterval;
    Clock& clock = Clock::instance();
    ProveLinks();
    if (m_h.aborted())
        return false;
    // Reaches the dialog before the window's first row, so it starts the
    // window's rows and figures afresh.
    emit WindowStart_signals(setPoint, batch, phase);
    const qint64 windowEnd = clock.monotonicMs() + qint64(T) * 1000 * count;
    m_h.countDown = T * count;
    m_held.clear();
    m_stored = 0;
    int collectionFailures = 0;
    int criteriaFailures = 0;
    while (m_stored < count) {
        const qint64 started = clock.monotonicMs();
        HeldSample sample;
        sample.setPoint = setPoint;
        sample.batch = batch;
        sample.phase = phase;
        sample.time = clock.now();
        if (!ReadSample(sample, err))
            return false;
        m_held << sample;

        const bool last = m_stored + m_held.size() >= count;
        SettleHeld(last || m_held.size() >= MostHeldSamples ? -1
                                                             : qint64(T) * 1000 - (clock.monotonicMs() - started));
        const int storedBefore = m_stored;
        bool collectionFailed = false;
        bool criteriaFailed = false;
        ReleaseHeld(collectionFailed, criteriaFailed);
        if (last && !m_held.isEmpty()) {
            // Asked and still undecided: the link did not show itself in step.
            collectionFailed = collectionFailed || CollectionWaiting();
            criteriaFailed = criteriaFailed || CriteriaWaiting();
            qWarning().noquote() << "calibration sample of" << m_held.first().time.toString(Qt::ISODateWithMs)
                                 << "dropped: its link did not show itself in step";
            m_held.clear();
        }
        if (m_stored > storedBefore) {
            collectionFailures = 0;
            criteriaFailures = 0;
        }
        // Handled as a read that failed: the link is opened anew and the
        // window takes another slot for the sample it lost.
        if (collectionFailed && (!RecoverCollection(err) || ++collectionFailures >= Attempts)) {
            err = tr("采集设备打开失败,请重试!");
            return false;
        }
        if (criteriaFailed && (!RecoverCriteria(err) || ++criteriaFailures >= Attempts)) {
            err = tr("温度标准打开失败,请重试!");
            return false;
        }
        if (m_h.aborted())
            return false;
        while (clock.monotonicMs() - started < qint64(T) * 1000) {
            if (m_h.aborted())
                return false;
            m_h.countDown = int(qMax<qint64>(0, windowEnd - clock.monotonicMs() + 999) / 1000);
            Sleep(SamplePollMs);
        }
    }
    m_h.countDown = 0;
    return true;
}

void CalibrationWorker::ReleaseHeld(bool& collectionFailed, bool& criteriaFailed)
{
    while (!m_held.isEmpty()) {
        const HeldSample& s = m_held.first();
        const ReadingStep c = m_collection->ReadingInStep(s.collectionTicket);
        const ReadingStep r = m_criteria ? m_criteria->ReadingInStep(s.criteriaTicket) : ReadingStep::Confirmed;
        if (c == ReadingStep::Refuted || r == ReadingStep::Refuted) {
            collectionFailed = collectionFailed || c == ReadingStep::Refuted;
            criteriaFailed = criteriaFailed || r == ReadingStep::Refuted;
            qWarning().noquote() << "calibration sample of" << s.time.toString(Qt::ISODateWithMs) << "dropped:"
                                 << (c == ReadingStep::Refuted ? "the acquisition link" : "the reference link")
                                 << "was out of step";
            m_held.removeFirst();
            continue;
        }
        if (c == ReadingStep::Pending || r == ReadingStep::Pending)
            return;
        emit TempDate_signals(s.setPoint, s.batch, s.phase, s.readings, s.reference, s.time);
        ++m_stored;
        m_held.removeFirst();
    }
}

bool CalibrationWorker::CollectionWaiting() const
{
    for (const HeldSample& s : m_held)
        if (m_collection->ReadingInStep(s.collectionTicket) == ReadingStep::Pending)
            return true;
    return false;
}

bool CalibrationWorker::CriteriaWaiting() const
{
    if (!m_criteria)
        return false;
    for (const HeldSample& s : m_held)
        if (m_criteria->ReadingInStep(s.criteriaTicket) == ReadingStep::Pending)
            return true;
    return false;
}

void CalibrationWorker::SettleHeld(qint64 withinMs)
{
    Clock& clock = Clock::instance();
    const bool always = withinMs < 0;
    const auto settle = [&](qint64& longestMs, const std::function<bool()>& call) {
        if (!always && withinMs < longestMs + SettleSpareMs)
            return;
        const qint64 began = clock.monotonicMs();
        call();
        const qint64 took = clock.monotonicMs() - began;
        longestMs = qMax(longestMs, took);
        withinMs -= took;
    };
    if (CollectionWaiting())
        settle(m_collectionReadMs, [this] { return m_collection->SettleReadings(); });
    if (CriteriaWaiting())
        settle(m_criteriaReadMs, [this] { return m_criteria->SettleReadings(); });
}

void CalibrationWorker::ProveLinks()
{
    // A link that fails here fails the window's first read as well, which
    // opens it anew as ever.
    QStringList scan;
    if (ScanOnce(scan))
        m_collection->SettleReadings();
    double reference = 0.0;
    QString err;
    if (m_criteria && ReferenceOnce(reference, err))
        m_criteria->SettleReadings();
}

void CalibrationWorker::DropHeld()
{
    bool collectionFailed = false;
    bool criteriaFailed = false;
    ReleaseHeld(collectionFailed, criteriaFailed);
    if (m_held.isEmpty())
        return;
    qWarning().noquote() << m_held.size() << "calibration sample(s) from" << m_held.first().time.toString(Qt::ISODateWithMs)
                         << "dropped: their link is opened anew before it showed itself in step";
    m_held.clear();
}

bool CalibrationWorker::ReadSample(HeldSample& sample, QString& err)
{
    // The reference channel of the acquisition instrument shares its link.
    const bool sideBySide = m_criteria && m_criteria->GetSourceMode() != 10;
    bool scanned = false;
    bool referenced = false;
    QString referenceErr;
    if (sideBySide) {
        std::thread reference([&] { referenced = ReferenceOnce(sample.reference, referenceErr); });
        scanned = ScanOnce(sample.readings);
        reference.join();
    }
    // A link opened anew waited for the user (a prompt may stand for
    // minutes): what the other link read before it belongs to another
    // moment. The sample is then read again whole, dated when that read
    // begins, so the scan and the reference stay one moment's and no sample
    // is dated before it was read.
    for (int pass = 0; pass < Attempts; ++pass) {
        if (pass > 0)
            sample.time = Clock::instance().now();
        const bool firstPass = pass == 0 && sideBySide;
        bool collectionRecovered = false;
        // A failed read is then tried again as ever, one link at a time.
        if (!ReadAcquisitionData(sample.readings, err, firstPass ? &scanned : nullptr, &collectionRecovered)
            || m_h.aborted())
            return false;
        sample.collectionTicket = m_collection->LastReadingTicket();
        if (firstPass)
            err = referenceErr;
        bool criteriaRecovered = false;
        const bool* firstReference = firstPass && !collectionRecovered ? &referenced : nullptr;
        if (!GetCriteriaData(sample.reference, err, firstReference, &criteriaRecovered) || m_h.aborted())
            return false;
        if (m_criteria)
            sample.criteriaTicket = m_criteria->LastReadingTicket();
        if (!collectionRecovered && !criteriaRecovered)
            return true;
        qWarning().noquote() << "calibration sample read again after a reconnection of"
                             << (criteriaRecovered ? "the reference" : "the acquisition instrument");
        err = criteriaRecovered ? tr("温度标准打开失败,请重试!") : tr("采集设备打开失败,请重试!");
    }
    return false;
}

bool CalibrationWorker::ScanOnce(QStringList& readings)
{
    Clock& clock = Clock::instance();
    const qint64 began = clock.monotonicMs();
    const bool read = m_collection->ReadScan(readings);
    if (read)
        m_collectionReadMs = qMax(m_collectionReadMs, clock.monotonicMs() - began);
    return read;
}

bool CalibrationWorker::ReferenceOnce(double& reference, QString& err)
{
    Clock& clock = Clock::instance();
    const qint64 began = clock.monotonicMs();
    const bool read = m_criteria->ReadTemperature(reference, err);
    if (read)
        m_criteriaReadMs = qMax(m_criteriaReadMs, clock.monotonicMs() - began);
    return read;
}

bool CalibrationWorker::ReadAcquisitionData(QStringList& readings, QString& err, const bool* first, bool* recovered)
{
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        const bool read = attempt == 0 && first ? *first : ScanOnce(readings);
        if (m_h.aborted())
            return false;
        if (read)
            return true;
        if (recovered)
            *recovered = true;
        if (!RecoverCollection(err))
            break;
    }
    err = tr("采集设备打开失败,请重试!");
    return false;
}

bool CalibrationWorker::RecoverCollection(QString&)
{
    const Tool::Struct_AcquisitionDevice& d = m_plan.device;
    DropHeld();
    m_collection->Close();
    ShowMessageAndWait(tr("提示"), tr("获取采集数据失败，请检查采集设备！"));
    if (!m_collection->Open(d.SignalMode, d.IP_COM, d.Port_BaudRate)) {
        ShowMessageAndWait(tr("提示"), tr("连接采集设备失败，请检查采集设备！"));
        if (!m_collection->Open(d.SignalMode, d.IP_COM, d.Port_BaudRate))
            return false;
    }
    return true;
}

bool CalibrationWorker::GetCriteriaData(double& reference, QString& err, const bool* first, bool* recovered)
{
    if (!m_criteria) {
        reference = m_h.manualReference.load();
        return true;
    }
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (attempt == 0 && first ? *first : ReferenceOnce(reference, err))
            return true;
        if (recovered)
            *recovered = true;
        if (!RecoverCriteria(err))
            break;
    }
    err = tr("温度标准打开失败,请重试!");
    return false;
}

bool CalibrationWorker::RecoverCriteria(QString&)
{
    const CriteriaConnection& c = m_plan.criteria;
    DropHeld();
    if (m_field)
        m_field->Close();
    m_criteria->Close();
    ShowMessageAndWait(tr("提示"), tr("获取标准温度失败，请检查设备！"));
    if (m_field) {
        const bool opened = m_field->Open(m_plan.field.COM, m_plan.field.BaudRate);
        Sleep(ReopenPauseMs);
        if (!opened) {
            ShowMessageAndWait(tr("提示"), tr("连接温场设备失败，请检查温场设备！"));
            if (!m_field->Open(m_plan.field.COM, m_plan.field.BaudRate))
                return false;
        }
    }
    const bool opened = m_criteria->Open(c.COM, c.BaudRate);
    Sleep(ReopenPauseMs);
    if (!opened) {
        qDebug() << "CriteriaMainClose:" << m_criteria->Close();
        ShowMessageAndWait(tr("提示"), tr("连接标准设备失败，请检查标准设备！"));
        const bool again = m_criteria->Open(c.COM, c.BaudRate);
        qDebug() << "CriteriaMainOpen2:" << again;
        if (!again)
            return false;
    }
    m_criteria->SetProbe(c.Range, c.Wire, c.A, c.B, c.C, c.D, c.R0, c.A4, c.B4);
    return true;
}

void CalibrationWorker::ShowMessageAndWait(const QString& title, const QString& text)
{
    m_h.messageAck = false;
    emit MessageBox_signals(title, text);
    while (!m_h.messageAck.load())
        Sleep(MessagePollMs);
}
