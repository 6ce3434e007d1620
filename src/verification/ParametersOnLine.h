#pragma once

#include "collection/Collection.h"
#include "RunAcquisition.h"
#include "RunChannel.h"
#include "RunInstrumentSetUp.h"
#include "Tool.h"

#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QMutex>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <memory>

struct SystemContext;
class ParametersChart;
class ParametersStatistics;
class QThread;
class QWaiting;

namespace Ui {
class ParametersOnLine;
}

// The online verification run: sets the instruments up on a worker thread,
// has the first reading of every channel confirmed, stores the projects,
// then has a RunAcquisition sample on a second worker (by the computer's
// clock, or the instruments' own scans for a Fluke 1586A), shows the
// corrected readings live per project and stores the raw ones. Its one
// button stops, resumes and finally closes the run.
class ParametersOnLine : public QDialog
{
    Q_OBJECT

public:
    // What the one button does. Decisions go by this, never by the button's
    // text: the language may change while a run goes on. While the run
    // reconnects (on its own, or after the user's 继续) the button stops it,
    // as while it samples: a reconnection may take minutes.
    enum class Phase { Running, Reconnecting, Paused, Ended };
    Q_ENUM(Phase)

    explicit ParametersOnLine(QWidget* parent = nullptr);
    ~ParametersOnLine() override;

    void SetSystemContext(SystemContext* context);

    // Samples whose storing failed or whose size was wrong, this run.
    int lostSamples() const { return m_lost; }
    // Sample slots that passed without a reading, this run.
    int missedSamples() const;
    QList<ParametersChart*> chartPages() const { return m_charts; }
    QList<ParametersStatistics*> statisticsPages() const { return m_statistics; }
    bool isWorking() const;
    // Told to stop (by the user, or by the program being left); its worker
    // may still be finishing what it was doing.
    bool isStopping() const { return m_stop; }

signals:
    void SaveAuditLog_signals(QString content);
    void SetDialog_signals(QStringList readings);
    void MessageBox_signals(QString title, QString text);
    void DataHandle_signals(QDateTime time, QStringList values);
    // Widget changes a worker asks for, queued in order with its samples.
    void Phase_signals(ParametersOnLine::Phase phase);
    void Information_signals(QString text);
    // The run's start failed after its records were stored: `message` tells why.
    void StartFailed_signals(QString message);
    void Ended_signals();

public slots:
    void SaveAuditLog_slots(QString content);
    void SetDialog_slots(QStringList readings);
    void MessageBox_slots(QString title, QString text);
    void DataHandle_slots(QDateTime time, QStringList values);
    void pt_OK_clicked();
    void reject() override;

private:
    void BuildRunRecords();
    // added: the records went in (and then only their entries or the commit
    // failed).
    bool StoreRunRecords(const QList<Tool::Struct_Parameters>& records, bool& added);
    // True when the run's rows and the entry that records it committed.
    bool DeleteRunRows();
    bool GetDeviceChannels(int device, QList<Collection::Channel>& channels);
    void askToSave();
    void setPhase(Phase phase);
    void startWorker(void (ParametersOnLine::*body)());
    // Joins the ended worker and takes in what it queued before the dialog closes.
    void endWorker();
    void joinWorker();
    void shutdown();
    void acquisitionEnded();
    // Ends the stored records of a run whose start failed, its end in the
    // trail, and tells the user.
    void startFailed(const QString& message);
    // What the information line shows while the run samples.
    void showSampling();
    // The worker's last word: the button ends the run, the ending is recorded.
    void reportEnd();
    void storeFailed(const QDateTime& time);
    // Stores every sample the worker has handed over and no slot call has
    // taken in yet, in one commit; their slot calls then only show them.
    void storeHandedOver();
    // Stores the samples in one commit (each in its own after a failure);
    // false for each that could not be stored, in order.
    QList<bool> storeSamples(const QList<QPair<QDateTime, QStringList>>& samples);
    // The gaps and failed stores of the run, one line each; empty when none.
    QStringList missingReport() const;
    // Writes the entries that close a stored run, once: its gaps and failed
    // stores and, when the program was left while it ran, that. Returns the
    // lines of its gaps and failed stores.
    QStringList recordEnding(bool left);

    // The set-up worker's body; it touches no widget.
    void therad_Set();
    // Starts sampling on a worker once the run's records are stored.
    void startAcquisition();
    // Tells the acquisition (once it exists) to stop, at the stop's moment.
    void stopAcquisition();
    void note(const QString& content);

    Ui::ParametersOnLine* ui;
    QWaiting* m_waiting = nullptr;
    QList<ParametersChart*> m_charts;
    QList<ParametersStatistics*> m_statistics;
    bool m_stop = false;
    // When the stop came (monotonic): the run's samples are those taken by then.
    qint64 m_stopMs = 0;
    // Set by the set-up worker before it reports: nothing is to be acquired.
    std::atomic<bool> m_setUpFailed{false};
    Phase m_phase = Phase::Running;
    bool m_logging = false;
    int m_deviceCount = 0;
    int m_projectCount = 0;
    int m_interval = 0;
    QString m_intervalText;
    QVector<double> m_offsets;
    SystemContext* m_context = nullptr;
    QString m_info;
    QString m_warning;
    QDateTime m_start;
    QDateTime m_end;
    QDateTime m_last;
    // When a run that stored no sample ended, as its record tells.
    QDateTime m_ended;
    QVector<Collection*> m_devices;
    // Made by the set-up worker; every reconnection repeats it.
    std::unique_ptr<RunInstrumentSetUp> m_setUp;
    QList<Tool::Struct_Parameters> m_records;
    QList<Tool::Struct_ChannelConfig> m_configs;
    QList<Tool::Struct_AcquisitionDevice> m_deviceList;
    QList<RunChannel> m_channels;

    QThread* m_worker = nullptr;
    // The run's records are stored: it has an ending to record.
    bool m_stored = false;
    bool m_endRecorded = false;
    bool m_discarded = false;
    bool m_shutDown = false;
    int m_lost = 0;
    bool m_storeFailureShown = false;
    QStringList m_openChannels;
    // Made once the records are stored; its grid's gaps are read here.
    std::unique_ptr<RunAcquisition> m_acquisition;
    int m_stopper = -1;
    QVector<QList<double>> m_shown;
    // Samples the worker handed over, in order, not yet stored: filled on
    // its thread as each one goes out.
    QMutex m_handedLock;
    QList<QPair<QDateTime, QStringList>> m_handed;
    // Those stored (or found the wrong size) ahead of their slot call.
    QList<QDateTime> m_storedAhead;
};
