#pragma once

#include "RunInstrumentSetUp.h"
#include "RunTiming.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <functional>

class Collection;

// The sampling of an online run, once its instruments are set up and its
// records stored: by the computer's clock (a trigger and a fetch per slot),
// or from the memories of instruments that scan on their own timer (a Fluke
// 1586A), with the reconnections of an outage, the catch-up of the scans
// held through it and, after a stop, those taken by then. It runs on a
// worker thread (run()) and touches no widget and no database: what it
// samples and what the run's owner must show or record go out by its
// signals, which carry the data. The owner stops it and resumes a paused
// reconnection from its own thread; once run() has returned, the grid tells
// the run's gaps.
// A slot's sample goes out only once the link of every instrument in it has
// shown itself in step after its reading (Collection::ReadingInStep): a
// clocked read carries the confirming question where it fits the slot
// (Collection::TriggerAndConfirm), and at the latest at the held rows'
// bound; held samples are also proved by a confirming exchange before a
// wait that leaves room for one, at a stop and at the run's end. One that a link refutes (it may hold what the
// instrument sent for another question) is no sample: its slot is a gap.
class RunAcquisition : public QObject
{
    Q_OBJECT

public:
    enum class Phase { Running, Reconnecting, Paused, Ended };
    Q_ENUM(Phase)

    struct Settings
    {
        // The run's instruments, opened and given their channels; owned by
        // the caller, used only by run() while it runs.
        QVector<Collection*> devices;
        // How they were set up; every reconnection repeats it.
        const RunInstrumentSetUp* setUp = nullptr;
        // Seconds between samples as the run was given it (0 taken as 1).
        int interval = 1;
        bool logging = false;
        // As requested; the start becomes the one the run really took.
        QDateTime start;
        QDateTime end;
        // The run's record names, for the trail's note of a clock step.
        QStringList names;
    };

    explicit RunAcquisition(Settings settings, QObject* parent = nullptr);

    // Samples until every slot has passed or until stopped; by the
    // instruments' timers when they scan on their own.
    void run();
    void acquireByClock();
    void acquireByTrigger();

    // From the owner's thread. A stop at `atMs` (monotonic): the run's
    // samples are those taken by then.
    void stop(qint64 atMs);
    // Lets a reconnection paused for the user try again.
    void resume() { m_pause = false; }
    bool stopping() const { return m_stop; }

    // After run() returned: whether every slot passed (not ended by a
    // stop), the start it really took (invalid when it took none), and its
    // grid.
    bool completed() const { return m_completed; }
    QDateTime start() const { return m_start; }
    const RunTiming& timing() const { return m_timing; }
    const RunInstrumentSetUp::Progress& progress() const { return m_progress; }

signals:
    // The sample of a slot: one value per channel of the run, every
    // instrument's in order.
    void sample(QDateTime time, QStringList values);
    void phase(RunAcquisition::Phase phase);
    void information(QString text);
    // An entry for the audit trail.
    void auditNote(QString content);
    void message(QString title, QString text);
    // The timed scans could not be started: `why` tells the user.
    void startFailed(QString why);
    void ended();

private:
    // A sample read but not yet proved: its slot, and the ticket of each
    // instrument's reading in it.
    struct HeldRow
    {
        qint64 slot = 0;
        QDateTime stamp;
        QStringList values;
        QVector<quint64> tickets;
    };
    enum class RowStep { Pending, Confirmed, Refuted };
    static constexpr qint64 kSettleAll = -1;
    // Held samples at which the proof is asked whether the wait affords it
    // or not. Where no read has room for it, each such proof costs a slot
    // (a gap); a link that goes before it costs the rows held on it. Ten
    // keep the first to a tenth of the slots, the second to ten rows.
    static constexpr int kMostHeldRows = 10;
    // Room left in a slot, beyond the last confirming read's time, for the
    // proof to ride on the read: a wake-up late by that much misses no slot.
    static constexpr qint64 kConfirmSpareMs = 100;

    // A row of scans read from the timers' memories, not yet placed: the
    // scans of the row (one of each instrument) and the ticket of each
    // one's reading.
    struct UnplacedRow
    {
        QStringList values;
        QVector<qint64> scans;
        QVector<quint64> tickets;
    };

    QVector<quint64> lastTickets() const;
    // Holds the sample of the slot just placed, of every instrument's last
    // reading, and sends out what is proved.
    void hold(const QDateTime& stamp, const QStringList& values, const QVector<quint64>& tickets);
    // Keeps the row of scans just read of the timers, to be placed once
    // their counts have shown the scans after them (placeUnplaced).
    void keepUnplaced(const QStringList& values);
    // Places and holds the rows kept, in order, those whose scans the
    // counts have shown scans after (`all`: every one); false where the
    // run's scans ended before one.
    bool placeUnplaced(bool all);
    RowStep stepOf(const HeldRow& row) const;
    // Sends out the held samples proved, in order, up to the first still
    // pending; those refuted become gaps. `final`: nothing more can prove
    // them: a pending one is a gap too.
    void releaseHeld(bool final = false);
    // Proves the held readings by a confirming exchange on each link that
    // holds one, as long as another fits before `untilMs` (monotonic;
    // kSettleAll: every one, and then nothing stays held).
    void settleHeld(qint64 untilMs);
    // Whether the next clocked read carries the confirming question.
    bool confirmWithRead() const;
    bool triggerAndFetch(QStringList& values, QString& error);
    bool readTriggeredScan(int device, QStringList& values, QString& error);
    // Reopens the instruments until a read succeeds (first on its own, then
    // with the user's help); false when the run was stopped meanwhile.
    bool recoverClocked(QStringList& values);
    // `row` holds the scans of the first `have` instruments, read before
    // the failure; the recovery completes it. False when stopped first.
    bool recoverTriggered(QStringList& row, int have);
    // After a stop, while the link carries: reads from the instruments'
    // memories the scans of the run their timers took up to the stop.
    // `row` holds the scans of the first `have` instruments of the next one.
    void readHeldScans(QStringList row, int have);
    // Ends the timers' scans at the stop: every one the tracks cannot place
    // after it, never fewer than the rows read already.
    void stopScans();
    // After a stop: whether the row's scans are the run's, read before the
    // stop or taken by it as the tracks now tell.
    bool takenByStop(const UnplacedRow& row) const;
    // Reopens the instruments and reads, first on its own, then each time
    // the user resumes after being told `help`; false once stopped.
    bool recover(const QString& help, RunTiming::TimerStart* restarted, const std::function<bool()>& read);
    bool reopenAll(RunTiming::TimerStart* restarted = nullptr);
    void closeAll();
    // A sleep of the acquisition, after which a step of the PC's clock is
    // told to the audit trail.
    void sleepWatching(int ms);
    void noteClockStep();
    void reportEnd();

    Settings m_settings;
    int m_deviceCount = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pause{false};
    std::atomic<qint64> m_stopMs{0};
    // Set before the end it reached on its own (every slot passed) is
    // reported, not by a stop.
    std::atomic<bool> m_completed{false};
    QDateTime m_start;
    RunTiming m_timing;
    // The account of the timed scans read.
    RunInstrumentSetUp::Progress m_progress;
    QString m_info;
    QList<HeldRow> m_held;
    QList<UnplacedRow> m_unplaced;
    // The scans of each instrument read before the stop came (empty while
    // none came): their rows are the run's.
    QVector<qint64> m_readByStop;
    // How long the last clocked slot's reads took, and the longest one
    // settling took.
    qint64 m_lastReadMs = 0;
    qint64 m_settleMs = 0;
    // How long the last read with the confirming question took, and
    // whether the last read carried it.
    qint64 m_confirmedReadMs = 0;
    bool m_readConfirms = false;
};
