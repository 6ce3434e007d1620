#pragma once

#include "CalibrationHandshake.h"
#include "CalibrationPlan.h"
#include "ClockStepWatch.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>

class Collection;
class Criteria;
class Field;

// The sequence of a calibration run: open the instruments, zero the
// instrument's offsets, drive the source through the set points, change the
// probes batch by batch, wait for stability, sample, hand every sample and
// every window to the dialog and wait for its judgement, then let the
// dialog save or discard, write the corrections and close. run() blocks; the
// dialog calls it on a thread of its own. Everything it shows goes out as
// signals (queued to the dialog); it never touches a widget or the
// database.
class CalibrationWorker : public QObject
{
    Q_OBJECT
public:
    CalibrationWorker(const CalibrationPlan& plan, CalibrationHandshake& handshake, Collection* collection,
                      Field* field, Criteria* criteria, QObject* parent = nullptr);

    void run();

    // Pauses of the run (milliseconds of the injected clock).
    static constexpr int FirstStabilityPauseMs = 5000;
    static constexpr int StabilityPollMs = 2000;
    static constexpr int DelayPollMs = 500;
    static constexpr int ReopenPauseMs = 500;
    static constexpr int SamplePollMs = 1;
    // Room a slot must have beyond a link's longest read for its undecided
    // readings to be settled within the slot.
    static constexpr int SettleSpareMs = 50;
    // Samples held at which their links are asked whether a slot has room
    // or not: a link put in doubt then costs the window no more slots than
    // these.
    static constexpr int MostHeldSamples = 3;
    static constexpr int JudgePollMs = 1000;
    static constexpr int MessagePollMs = 100;
    static constexpr int SavePollMs = 10;
    static constexpr int Attempts = 3;
    // How often the waits look for a step of the PC's clock.
    static constexpr int ClockCheckMs = 100;

signals:
    void Information_signals(QString text);
    void MessageBox_signals(QString title, QString text);
    // A window (phase 0) or the after-calibration sampling (phase 1) begins.
    void WindowStart_signals(int setPoint, int batch, int phase);
    void TempDate_signals(int setPoint, int batch, int phase, QStringList readings, double reference,
                          QDateTime time);
    void StabilityJudge_signals(int batch);
    void SaveData_signals();
    void DeleteData_signals();
    void SetPoint_signals(double setPoint);
    void FieldTemp_signals(double temperature);
    void ManualReference_signals(double reference);
    void StabilityButton_signals();
    // The PC's clock was set by this much (ms, negative when set back) while
    // the calibration ran; told once per step.
    void ClockStep_signals(qint64 stepMs);
    // opened false: the instruments did not open and nothing else ran.
    void Finished_signals(bool opened);

private:
    // A sample read in its slot whose readings still wait for their links to
    // show themselves in step; stored only once they have.
    struct HeldSample
    {
        int setPoint = 0;
        int batch = 0;
        int phase = 0;
        QStringList readings;
        double reference = 0.0;
        QDateTime time;
        quint64 collectionTicket = 0;
        quint64 criteriaTicket = 0;
    };

    bool OpenDevice(QString& err);
    bool ZeroOffsets(QString& err);
    bool RunSetPoints(QString& err);
    bool SetFieldTemp(double t, QString& err);
    bool SetDeviceChannel(int batch, QString& err);
    bool FieldWaitStability(QString& err);
    bool PollFieldStability(QString& err);
    bool AcquireSamples(int count, int setPoint, int batch, int phase, QString& err);
    // The slot's reads: the collector's and the readout's side by side where
    // they have links of their own, so a slot waits for the slower of the
    // two answers rather than for both.
    bool ReadSample(HeldSample& sample, QString& err);
    // `first`: the outcome of a first read already made. `recovered` tells
    // whether the link had to be opened anew (after a prompt) before it read.
    bool ReadAcquisitionData(QStringList& readings, QString& err, const bool* first = nullptr,
                             bool* recovered = nullptr);
    bool GetCriteriaData(double& reference, QString& err, const bool* first = nullptr, bool* recovered = nullptr);
    bool ScanOnce(QStringList& readings);
    bool ReferenceOnce(double& reference, QString& err);
    bool RecoverCollection(QString& err);
    bool RecoverCriteria(QString& err);
    // Hands the held samples on in order as far as their links have shown
    // themselves in step. A sample with a reading its link put in doubt is
    // dropped, and the flag of that link set.
    void ReleaseHeld(bool& collectionFailed, bool& criteriaFailed);
    // Asks the links holding undecided readings to decide them now; with
    // `withinMs` >= 0, only a link whose exchange is expected to fit.
    void SettleHeld(qint64 withinMs);
    // A link's first proof after it opened asks its confirming question
    // until two answers agree, twice the exchange a slot allows for: each
    // link is made to prove a reading of its own (thrown away) before a
    // window's first slot, so no slot of the window runs long for it.
    void ProveLinks();
    bool CollectionWaiting() const;
    bool CriteriaWaiting() const;
    // Readings of a link about to be closed can no longer show themselves in
    // step: what is stored of them is stored, the rest goes.
    void DropHeld();
    void ShowMessageAndWait(const QString& title, const QString& text);
    bool ReopenField();
    void WriteOffsets();
    void CloseAll();
    void Sleep(int ms);
    void NoteClockStep();

    CalibrationPlan m_plan;
    CalibrationHandshake& m_h;
    Collection* m_collection;
    Field* m_field;
    Criteria* m_criteria;
    ClockStepWatch m_clockSteps;
    qint64 m_clockCheckedMs = 0;
    QList<HeldSample> m_held;
    int m_stored = 0; // samples of the window handed on
    // The longest read seen on each link, what a confirming exchange is
    // expected to take at most.
    qint64 m_collectionReadMs = 0;
    qint64 m_criteriaReadMs = 0;
};
