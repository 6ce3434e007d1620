#pragma once

#include "common/FastClock.h"
#include "common/Timing.h"
#include "core/SimInstrument.h"
#include "core/SimServer.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QVector>

#include <chrono>
#include <thread>

// The clock of whole calibration runs against simulators. Instrument time
// runs a hundred times faster than real time, except where a driver waits
// for something that really happens in other threads (an opening, a reply):
// there each further poll takes twice as long, up to its full length, so an
// event held up on a loaded machine gets nearly the real time the driver
// gives it in the field.
//
// A silent instrument is waited for until the driver's wait runs out: its
// polls, paced as waits for a reply, would take much of a run's real time.
// What the simulators were asked tells them apart:
//  - while the newest request went to a simulator set silent, nothing is
//    coming, and each poll takes a tenth of a millisecond of time the
//    test's threads could run, so a request on its way to another simulator
//    is not cut short on a crowded machine either;
//  - a simulator that answers as a serial line does times its answer on
//    this clock, so the polls bring it on: each of the first 60 after a
//    request (600 ms, past the slowest answer's end) takes 0.3 ms, which
//    lets the simulator's thread (it looks every millisecond) send what fell
//    due; any further poll is paced as below, so a simulator's thread held
//    up on a crowded machine still gets the real time it needs;
//  - every other 10-ms poll awaits a reply sent in real time, paced from the
//    first poll after a fast one.
class RunClock : public FastClock
{
public:
    RunClock() : FastClock(100)
    {
        setRealEventPolls(0, Timing::OpenPollMs);
        setRealEventWhen([] { return t_awaitingReply; });
        // Answers timed on this clock come within the sleep they fall in.
        setTimeAheadOfSleeps(true);
    }

    // The simulators the run talks to, watched from now on; none: stops
    // watching (before they go).
    void watch(const QList<SimServer*>& sims)
    {
        QMutexLocker lock(&m_mutex);
        m_sims = sims;
        m_requests = QVector<int>(sims.size(), 0);
        m_newest = -1;
        m_paced = false;
        m_serialPolls = 0;
    }

    void sleepMs(int ms) override
    {
        if (ms != Timing::LinePollMs) {
            FastClock::sleepMs(ms);
            return;
        }
        switch (nextPoll()) {
        case Poll::Serial:
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            FastClock::sleepMs(ms);
            break;
        case Poll::First: {
            // Starts the doubling afresh.
            AwaitRealEvent fresh(*this);
            FastClock::sleepMs(ms);
            break;
        }
        case Poll::Paced:
            t_awaitingReply = true;
            FastClock::sleepMs(ms);
            t_awaitingReply = false;
            break;
        }
    }

private:
    enum class Poll { Serial, First, Paced };

    Poll nextPoll()
    {
        QMutexLocker lock(&m_mutex);
        if (newestToSilent()) {
            // Each at the first step: a tenth of a millisecond, unstarved.
            m_paced = false;
            return Poll::First;
        }
        if (m_serialPolls < SerialPolls && newestOnSerialLine()) {
            ++m_serialPolls;
            m_paced = false;
            return Poll::Serial;
        }
        if (m_paced)
            return Poll::Paced;
        m_paced = true;
        return Poll::First;
    }

    // Each driver call waits for its reply, so the simulator whose count grew
    // last got the newest request; two that grew between looks (a
    // calibration reads two instruments side by side) leave it open.
    bool newestToSilent()
    {
        int grown = 0;
        for (int i = 0; i < m_sims.size(); ++i) {
            const int count = m_sims[i]->requests().size();
            if (count != m_requests[i]) {
                m_requests[i] = count;
                m_serialPolls = 0;
                m_newest = grown++ == 0 ? i : -1;
            }
        }
        return m_newest >= 0 && m_sims[m_newest]->instrument()->faults().silent;
    }

    // Open: whether every simulator that answers at all answers so.
    bool newestOnSerialLine() const
    {
        if (m_newest >= 0)
            return m_sims[m_newest]->instrument()->faults().serialLine;
        bool any = false;
        for (SimServer* sim : m_sims) {
            const SimFaults faults = sim->instrument()->faults();
            if (!faults.silent && !faults.serialLine)
                return false;
            any = any || faults.serialLine;
        }
        return any;
    }

    static inline thread_local bool t_awaitingReply = false;

    QMutex m_mutex;
    QList<SimServer*> m_sims;
    QVector<int> m_requests;
    int m_newest = -1;
    bool m_paced = false;
    static constexpr int SerialPolls = 60;
    int m_serialPolls = 0;
};
