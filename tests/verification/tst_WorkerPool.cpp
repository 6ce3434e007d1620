#include "WorkerPool.h"

#include <QtTest>

#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

// A number for each thread that asks, never given twice: a thread started
// anew gets a new one even where the system reuses an ended thread's id.
std::atomic<int> g_threadsSeen{0};

int threadNumber()
{
    thread_local const int number = ++g_threadsSeen;
    return number;
}

}

class tst_WorkerPool : public QObject
{
    Q_OBJECT

private slots:
    void everyPartOnce_data();
    void everyPartOnce();
    void threadsKeptFromRunToRun();
    void failureWaitsForTheOthers_data();
    void failureWaitsForTheOthers();
};

void tst_WorkerPool::everyPartOnce_data()
{
    QTest::addColumn<int>("parts");
    QTest::newRow("the caller alone") << 1;
    QTest::newRow("two parts") << 2;
    QTest::newRow("eight parts") << 8;
}

// Each part runs once, the first on the calling thread and every other on
// a thread of the pool, and all have returned when run() returns.
void tst_WorkerPool::everyPartOnce()
{
    QFETCH(int, parts);
    WorkerPool pool;
    const std::thread::id caller = std::this_thread::get_id();
    std::mutex mutex;
    QVector<int> runs(parts, 0);
    QVector<bool> onCaller(parts, false);
    std::atomic<int> finished{0};
    pool.run(parts, [&](int k) {
        // Later parts take longer, so a run() that did not wait would end first.
        std::this_thread::sleep_for(std::chrono::milliseconds(2 * k));
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ++runs[k];
            onCaller[k] = std::this_thread::get_id() == caller;
        }
        ++finished;
    });
    QCOMPARE(finished.load(), parts);
    QCOMPARE(runs, QVector<int>(parts, 1));
    QVector<bool> expected(parts, false);
    expected[0] = true;
    QCOMPARE(onCaller, expected);
}

// A chart redraws every half second: its parts run on the same threads
// redraw after redraw, never more than it asked for, instead of threads
// started and ended for each.
void tst_WorkerPool::threadsKeptFromRunToRun()
{
    const int parts = 4;
    std::set<int> threads;
    std::mutex mutex;
    const int caller = threadNumber();
    {
        WorkerPool pool;
        for (int run = 0; run < 200; ++run) {
            pool.run(parts, [&](int k) {
                if (k == 0)
                    return;
                const int number = threadNumber();
                const std::lock_guard<std::mutex> lock(mutex);
                threads.insert(number);
            });
        }
    }
    QVERIFY(threads.count(caller) == 0);
    QVERIFY2(threads.size() <= size_t(parts - 1), qPrintable(QString::number(threads.size())));
}

void tst_WorkerPool::failureWaitsForTheOthers_data()
{
    QTest::addColumn<int>("parts");
    QTest::addColumn<QVector<int>>("throwing");
    QTest::newRow("the caller's part") << 3 << QVector<int>{0};
    QTest::newRow("a part on the pool") << 3 << QVector<int>{2};
    QTest::newRow("several on the pool") << 4 << QVector<int>{1, 3};
    QTest::newRow("the caller's and the pool's") << 4 << QVector<int>{0, 1, 2};
}

// A part that throws, wherever it runs, makes run() throw that exception
// (the first one caught), once the other parts, which may use what the
// caller holds, have returned; the next run uses the pool as before.
void tst_WorkerPool::failureWaitsForTheOthers()
{
    QFETCH(int, parts);
    QFETCH(QVector<int>, throwing);
    WorkerPool pool;
    std::atomic<int> finished{0};
    QString thrown;
    try {
        pool.run(parts, [&](int k) {
            if (throwing.contains(k))
                throw std::runtime_error("part " + std::to_string(k));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ++finished;
        });
    } catch (const std::runtime_error& e) {
        thrown = QString::fromStdString(e.what());
        QCOMPARE(finished.load(), parts - throwing.size());
    }
    QStringList expected;
    for (int k : throwing)
        expected << QStringLiteral("part %1").arg(k);
    QVERIFY2(expected.contains(thrown), qPrintable(thrown));

    std::atomic<int> again{0};
    pool.run(parts, [&](int) { ++again; });
    QCOMPARE(again.load(), parts);
}

QTEST_GUILESS_MAIN(tst_WorkerPool)
#include "tst_WorkerPool.moc"
