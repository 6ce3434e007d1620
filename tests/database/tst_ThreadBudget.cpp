#include "RunValuesReader.h"
#include "ThreadBudget.h"

#include <QtTest>

#ifdef __linux__
#include <sched.h>
#endif

class tst_ThreadBudget : public QObject
{
    Q_OBJECT

private slots:
    void threadsOfAJob_data();
    void threadsOfAJob();
    void processPinnedToOneCore();
};

void tst_ThreadBudget::threadsOfAJob_data()
{
    const qint64 uncounted = ThreadBudget::kUncounted;
    const int noLimit = ThreadBudget::kNoLimit;
    QTest::addColumn<int>("cores");
    QTest::addColumn<qint64>("items");
    QTest::addColumn<qint64>("perThread");
    QTest::addColumn<int>("most");
    QTest::addColumn<int>("threads");
    QTest::addColumn<int>("helpers");
    // The live chart's redraw: 16 series a thread at least.
    QTest::newRow("300 series on 8 cores") << 8 << qint64(300) << qint64(16) << noLimit << 8 << 7;
    QTest::newRow("300 series on 2 cores") << 2 << qint64(300) << qint64(16) << noLimit << 2 << 1;
    QTest::newRow("40 series, 16 a thread") << 8 << qint64(40) << qint64(16) << noLimit << 2 << 2;
    QTest::newRow("15 series, 16 a thread") << 8 << qint64(15) << qint64(16) << noLimit << 1 << 0;
    // A block of 16 report columns, 4 a thread.
    QTest::newRow("16 report series") << 8 << qint64(16) << qint64(4) << noLimit << 4 << 4;
    // Painting strips: at most 8, whatever the cores.
    QTest::newRow("strips on 16 cores") << 16 << uncounted << qint64(1) << 8 << 8 << 8;
    QTest::newRow("strips on 4 cores") << 4 << uncounted << qint64(1) << 8 << 4 << 3;
    // The run values reader: beside the reading thread, at most 3.
    QTest::newRow("reader on 8 cores") << 8 << uncounted << qint64(1) << 3 << 3 << 3;
    QTest::newRow("reader on 3 cores") << 3 << uncounted << qint64(1) << 3 << 3 << 2;
    // Report blocks, handed over by the calling thread.
    QTest::newRow("19 blocks on 8 cores") << 8 << qint64(19) << qint64(1) << noLimit << 8 << 7;
    QTest::newRow("3 blocks on 8 cores") << 8 << qint64(3) << qint64(1) << noLimit << 3 << 3;
    QTest::newRow("one core") << 1 << uncounted << qint64(1) << noLimit << 1 << 0;
    QTest::newRow("no item") << 8 << qint64(0) << qint64(1) << noLimit << 1 << 0;
    QTest::newRow("no core told") << 0 << qint64(100) << qint64(1) << noLimit << 1 << 0;
    QTest::newRow("no minimum told") << 8 << qint64(5) << qint64(0) << noLimit << 5 << 5;
    QTest::newRow("more items than an int") << 6 << (qint64(1) << 40) << qint64(1) << noLimit << 6 << 5;
}

// A job gets a thread a core, within its own limit, each thread with at
// least its minimum of items; the calling thread is always one of the
// threads, and helpers leave it a core of its own.
void tst_ThreadBudget::threadsOfAJob()
{
    QFETCH(int, cores);
    QFETCH(qint64, items);
    QFETCH(qint64, perThread);
    QFETCH(int, most);
    QFETCH(int, threads);
    QFETCH(int, helpers);
    QCOMPARE(ThreadBudget::threadsOn(cores, items, perThread, most), threads);
    QCOMPARE(ThreadBudget::helpersOn(cores, items, perThread, most), helpers);
}

// The cores counted are the ones the process may run on: pinned to one, a
// job gets no thread beside the caller's, and the reader no worker.
void tst_ThreadBudget::processPinnedToOneCore()
{
#ifdef __linux__
    cpu_set_t all;
    QCOMPARE(sched_getaffinity(0, sizeof all, &all), 0);
    int first = 0;
    while (!CPU_ISSET(first, &all))
        ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    QCOMPARE(sched_setaffinity(0, sizeof one, &one), 0);
    const int threads = ThreadBudget::threads(ThreadBudget::kUncounted);
    const int helpers = ThreadBudget::helpers(1000);
    const int readerWorkers = RunValuesReader::defaultWorkers();
    QCOMPARE(sched_setaffinity(0, sizeof all, &all), 0);
    QCOMPARE(threads, 1);
    QCOMPARE(helpers, 0);
    QCOMPARE(readerWorkers, 0);
    QCOMPARE(ThreadBudget::threads(ThreadBudget::kUncounted), CPU_COUNT(&all));
#else
    QSKIP("CPU affinity is read on Linux only");
#endif
}

QTEST_GUILESS_MAIN(tst_ThreadBudget)
#include "tst_ThreadBudget.moc"
