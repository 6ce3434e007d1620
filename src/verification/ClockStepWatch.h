#pragma once

#include <QDateTime>
#include <QtGlobal>

class Clock;

// Notices when the PC's clock is set during a run or a calibration (NTP
// correcting a clock that started wrong, or somebody setting it). A run keeps
// its time on the monotonic clock, so a step changes none of its samples and
// the record only has to say why its stamps and the PC's clock part from
// then on; a calibration stamps its samples with the PC's time, so there the
// record says why its stamps jump. Only the workers use it.
class ClockStepWatch
{
public:
    // Starts watching from a moment read on both clocks. A step is told
    // once the clocks part by more than one interval or by more than 2 s.
    void reset(const QDateTime& wall, qint64 monotonicMs, int intervalSeconds);
    // The step of the wall clock since the last one told, in ms (negative
    // when set back), or 0: no step yet, or not watching.
    qint64 step(const QDateTime& wall, qint64 monotonicMs);
    // The same, read from `clock`.
    qint64 check(const Clock& clock);

private:
    bool m_watching = false;
    qint64 m_offsetMs = 0;
    qint64 m_toleranceMs = 2000;
};
