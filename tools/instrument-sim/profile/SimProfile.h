#pragma once

#include <QMutex>
#include <QRandomGenerator>
#include <QtGlobal>

// What the probes of a simulated acquisition instrument (or a reference
// readout left on its own) read over time. Constant leaves the instrument's
// own fixed readings in place. A sterilisation cycle ramps from ambient to a
// hold temperature, holds it and cools back down; every channel holds at a
// temperature of its own (the spread, so a run has a coldest and a hottest
// probe) and carries noise.
//
// Cycle times are process minutes; the time scale runs that many process
// minutes per minute of instrument time, so a run of a few minutes covers a
// whole cycle. Instrument time is the injectable clock's.
class SimProfile
{
public:
    struct Cycle
    {
        double ambient = 25.0;
        double hold = 122.0;       // ℃, the warmest channel's hold is hold + spread
        double rampMinutes = 10.0;
        double holdMinutes = 15.0;
        double coolMinutes = 10.0;
        double spread = 0.5;       // channel offsets at hold lie within ±spread
        double noise = 0.05;       // peak amplitude of each reading's noise
        double timeScale = 1.0;    // process minutes per minute of instrument time
    };

    explicit SimProfile(const Cycle& cycle);

    const Cycle& cycle() const { return m_cycle; }
    // Instrument time (ms) the whole cycle takes.
    qint64 cycleMs() const;
    // Offset of a channel at hold; fixed per channel number.
    double channelOffset(int channel) const;
    // The temperature without noise `elapsedMs` of instrument time after the
    // cycle started; ambient before the start and after the cool-down.
    double temperature(int channel, qint64 elapsedMs) const;

    // The cycle starts at `monotonicMs` of the clock; until then it starts at
    // the first reading, so a run's chart begins at ambient.
    void startAt(qint64 monotonicMs);
    // One reading now (the clock's time): temperature plus noise.
    double reading(int channel);
    // One reading at `monotonicMs` of the clock (a row of a log kept while
    // the simulator ran, made when it is asked for).
    double readingAtClock(int channel, qint64 monotonicMs);
    // One reading at `elapsedMs` after the start, for logged history.
    double readingAt(int channel, qint64 elapsedMs);

private:
    Cycle m_cycle;
    QMutex m_mutex;
    qint64 m_startMs = -1;
    QRandomGenerator m_random{1211};
};
