#pragma once

// Waits of the tests, counted in time the test's own threads could run.
//
// A wait for an event (a reply crossing a simulator's thread, a worker's
// result, a file that grows) that is given a fixed real time fails by chance
// on a crowded machine: the thread that makes the event may stand in a run
// queue behind other programs for longer than the wait lasts, although
// nothing is wrong. UnstarvedClock (RunDelays.h) does not count that time.
// On a quiet machine it runs with the real clock, so a wait for an event
// that never comes fails as soon as before; on a crowded one a wait lasts as
// much longer as the process was held back. Time a thread spends working is
// counted: a wait still bounds how much work it allows.
//
// Including this header makes every QTRY_* of the file wait this way (after
// at least as many polls as Qt's own loop makes, so no wait is shorter than
// before). CTest's timeout of the program remains the overall bound.

#include "../../src/instruments/common/RunDelays.h"

#include <QProcess>
#include <QTest>
#include <QThread>

// QThread::wait(ms) with the time counted on an UnstarvedClock.
inline bool waitUnstarved(QThread& thread, int ms)
{
    UnstarvedClock clock;
    while (!thread.wait(50))
        if (clock.elapsedMs() >= ms)
            return thread.wait(0);
    return true;
}

// QProcess::waitForFinished(ms), where the child's threads held back count
// as the test's own.
inline bool finishUnstarved(QProcess& process, int ms = 30000)
{
    if (process.state() == QProcess::NotRunning)
        return process.waitForFinished(0);
    UnstarvedClock clock({process.processId()});
    while (!process.waitForFinished(50))
        if (process.state() == QProcess::NotRunning || clock.elapsedMs() >= ms)
            return false;
    return true;
}

// A child's next whole line of output, counted as finishUnstarved counts.
inline bool lineUnstarved(QProcess& process, int ms)
{
    UnstarvedClock clock({process.processId()});
    while (!process.canReadLine() && process.state() == QProcess::Running)
        if (!process.waitForReadyRead(50) && clock.elapsedMs() >= ms)
            break;
    return process.canReadLine();
}

// QIODevice::waitForReadyRead(ms) of a link to a simulator in this process.
inline bool readyReadUnstarved(QIODevice& device, int ms)
{
    UnstarvedClock clock;
    while (!device.waitForReadyRead(50))
        if (clock.elapsedMs() >= ms)
            return false;
    return true;
}

// Qt's loop counts its polls, which a crowded machine outlasts in real time;
// this one goes on until both the polls and the unstarved time are spent.
#undef QTRY_LOOP_IMPL
#define QTRY_LOOP_IMPL(expr, timeoutValue, step)                                                   \
    if (!(expr)) {                                                                                 \
        QTest::qWait(0);                                                                           \
    }                                                                                              \
    int qt_test_i = 0;                                                                             \
    for (UnstarvedClock qt_test_clock;                                                             \
         !(expr) && (qt_test_i < (timeoutValue) || qt_test_clock.elapsedMs() < (timeoutValue));   \
         qt_test_i += (step)) {                                                                    \
        QTest::qWait(step);                                                                        \
    }
