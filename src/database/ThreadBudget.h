#pragma once

#include <QtGlobal>

#include <limits>

// How many threads a job gets on the cores this process may run on
// (Cores::usable()): one a core, no more than the job's own limit, and no
// more than give each at least the items that make a thread worth its
// start. Every job split over threads asks here, so that one rule decides.
class ThreadBudget
{
public:
    // A job whose items are not known ahead (a statement still being read).
    static constexpr qint64 kUncounted = std::numeric_limits<qint64>::max();
    static constexpr int kNoLimit = std::numeric_limits<int>::max();

    // Threads for a job of `items` items, the calling thread among them:
    // at least 1, the caller alone.
    static int threads(qint64 items, qint64 perThread = 1, int most = kNoLimit);
    // Threads to start beside a calling thread that is busy with work of its
    // own (feeding the others, or handing on what they made): one core
    // fewer; 0 when the caller had best do all of it.
    static int helpers(qint64 items, qint64 perThread = 1, int most = kNoLimit);

    // The same on a given number of cores.
    static int threadsOn(int cores, qint64 items, qint64 perThread, int most);
    static int helpersOn(int cores, qint64 items, qint64 perThread, int most);
};
