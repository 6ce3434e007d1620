#pragma once

#include "RunChannel.h"
#include "RunTiming.h"
#include "SampleGrid.h"
#include "TimerTrack.h"
#include "ScanCountBound.h"
#include "Tool.h"
#include "collection/Collection.h"

#include <QDateTime>
#include <QList>
#include <QStringList>
#include <QVector>

#include <atomic>

// How an online run sets its instruments up. Before the channel
// confirmation each instrument is opened (a 7731B-VS/-HT locks its keys on
// opening) and given the run's channels and corrections; once acquisition
// begins, the run switches the instruments' own logging on and, for
// instruments that scan on their own timer (a Fluke 1586A), sets interval
// and count and starts the scans. An instrument reconnected during the run
// may have been switched off and on and have forgotten all of it (a
// 7731B-VS then scans no channel at all), so a reconnection gives every
// instrument all of it again before the run reads on; unless they all scan
// on their own timers and every one kept them running through the outage
// (only its link dropped): their memories then hold the scans of the outage,
// which setting them up again would clear. An instrument that does not
// answer the question is no sign of either: that reconnection has failed.
class RunInstrumentSetUp
{
public:
    struct Run
    {
        QList<Tool::Struct_AcquisitionDevice> devices;
        QList<Tool::Struct_ChannelConfig> configs; // one per device, the run's channels only
        QList<RunChannel> channels;
        bool logging = false;
        QDateTime start; // as requested
        QDateTime end;
    };
    // What a run of timed scans knows of its instruments' timers, to tell
    // after a reconnection whether they still run its scans. The acquisition
    // counts what it reads; reopen() starts it afresh whenever it starts the
    // timers again.
    struct Progress
    {
        qint64 timerMs = 0; // the timers' start as the run dates it (monotonic): the latest it can have been
        qint64 sentMs = 0;  // the earliest it can have been: when the first start went out
        int told = 0;       // scans each was told to take; 0 until stopped
        QVector<int> read;  // scans read of each instrument since
        // A read of the instrument whose answer never came: its memory may
        // have handed over a scan the run never got, and which one comes
        // next is then unknown. So too after a set-up cut short: its memory
        // may have been cleared, its timer started again undated.
        QVector<bool> unsure;
        int starts = 0; // how often the timers were started
        // Where each one's timer takes its scans, as the run has seen it
        // (the acquisition's counts and the reconnections' add to it).
        QVector<TimerTrack> tracks;
        // What each one's counts showed right after the start.
        QVector<QVector<RunTiming::Count>> startCounts;

        // Without an interval the tracks start afresh from the start alone
        // (and the counts that proved it) whenever one is asked for.
        void restart(const RunTiming::TimerStart& timers, int scans, int instruments, int intervalSeconds = 0);
        // The track of instrument `device`.
        TimerTrack track(int device, int intervalSeconds) const;
        // The latest moment the scans `scans` (one of each instrument, -1:
        // none) can have been taken (RunTiming::kTakenUnknown without
        // tracks).
        qint64 rowTakenBy(const QVector<qint64>& scans) const;
        // The same as the tracks' beats alone give it (TimerTrack::beatTaken).
        qint64 rowBeatTakenBy(const QVector<qint64>& scans) const;
        // The scans last read of every instrument.
        QVector<qint64> lastScans() const;
        // Whether each instrument's counts have shown a scan after its scan
        // in `scans` since the one that showed it.
        bool sightedAfter(const QVector<qint64>& scans) const;
        // How far their clocks may run off the PC's as the tracks follow
        // them.
        qint64 rowDriftPpm() const;
        // The counts of each instrument's memory the run believed.
        QVector<ScanCountBound> counts;

        // Whether instrument `device`'s count `held`, asked at `sentMs` and
        // answered at `answeredMs`, can be its answer (ScanCountBound);
        // believed from then on when it can.
        bool believeCount(int device, int intervalSeconds, int held, qint64 sentMs, qint64 answeredMs);
    };
    // The step of prepare() that failed, or Done.
    enum class Step { Done, Open, Channels, Corrections };

    explicit RunInstrumentSetUp(Run run);

    // Instruments scan on their own timer when the first one is a Fluke 1586A.
    bool scansOnTimer() const;
    // Seconds between samples (at least 1).
    int interval() const;
    // Scans the instruments are told to make when they start at `from`
    // (invalid: as requested): the requested span divided by the interval,
    // rounded up so that the last is at or after the end; one when they
    // start at or after the end, as a clocked run then takes one sample; 0
    // (no end) scans until stopped.
    int scanCount(const QDateTime& from = QDateTime()) const;

    // Opens instrument `device` and gives it the run's channels and the
    // corrections of its channels.
    Step prepare(Collection* driver, int device) const;
    // After a reconnection during acquisition: opens every instrument in
    // order and sets it up as the run did (prepare, then logging and the
    // timed scans), so the next read finds it as before. False at the first
    // failure, or when `stop` is set before an instrument.
    // Timed scans go on along the run's `grid`: the instruments are told the
    // scans its slots still hold (a run without end keeps scanning until
    // stopped), and are started no earlier than its first free slot.
    // `restarted`: when the timers were started again, from which their
    // scans are dated (RunTiming::startTimers): in the slot the scans told
    // are counted from, or in a later one when the set-up outlasted it, and
    // then the scans left over fall after the run's end.
    // With `progress` (timed scans): every instrument is opened and asked
    // first whether it still runs the run's scans; when all do, nothing is
    // set up or started and the run reads on from their memories, whose
    // scans count on from the timers' first start. One that cannot be asked
    // (its port opens, nothing or no whole answer comes) tells nothing: the
    // reconnection fails there, nothing is sent to any instrument and none
    // is marked unsure, and the run tries again. Only when every one
    // answered and one of them is not the run's are all set up and started
    // again as above (the run's samples are rows of every instrument's scan,
    // so their timers start together), and `progress` starts afresh.
    bool reopen(const QVector<Collection*>& drivers, const std::atomic<bool>& stop, const SampleGrid* grid = nullptr,
                RunTiming::TimerStart* restarted = nullptr, Progress* progress = nullptr) const;

    // The readings of the set-up scan as the run will store them, for the
    // confirmation: each corrected by the offset that the software applies
    // to its channel (0 where the instrument corrects itself). A reading
    // that is no number stays as it came.
    static QStringList asStored(const QStringList& readings, const QVector<double>& softwareOffsets);

private:
    bool open(Collection* driver, int device) const;
    // What an instrument asked after a reconnection told of its scans.
    enum class Scans {
        Kept,       // it scans on the timer the run started, as it was told, and
                    // holds every scan it took since that the run has not read
        NotTheRuns, // it answered, and its settings or counts are not the run's,
                    // or they do not prove that its timer is the run's
        NoAnswer,   // it could not be asked: no answer, or one cut or broken
                    // (or the run was stopped while it was watched)
    };
    // Without `watch`, nothing is waited for: Kept means only that its
    // settings, and its count so far, may be the run's; with it, its next
    // scan is awaited too, and only then is `progress` told what was seen:
    // the track of its timer, and whether a read whose answer never came
    // took a scan (its count of reads then counts that one too).
    Scans keepsScans(Collection* driver, int device, Progress& progress, const std::atomic<bool>& stop,
                     bool watch) const;
    // Whether the instrument still holds the channels, sensors, units and
    // rate prepare() gave it (Kept), another set-up (NotTheRuns), or could
    // not be asked (NoAnswer).
    Scans setUpHolds(Collection* driver, int device, int held) const;
    bool switchOnAcquisition(Collection* driver, int scans) const;
    int scansLeft(const SampleGrid* grid) const;

    Run m_run;
};
