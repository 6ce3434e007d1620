#include "OrderedBlocks.h"

#include <QtTest>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>

class tst_OrderedBlocks : public QObject
{
    Q_OBJECT

private slots:
    void handedOverInOrder_data();
    void handedOverInOrder();
    void failureIsThrownAfterTheWorkersEnd_data();
    void failureIsThrownAfterTheWorkersEnd();
};

void tst_OrderedBlocks::handedOverInOrder_data()
{
    QTest::addColumn<int>("blocks");
    QTest::addColumn<int>("workers");
    QTest::newRow("single core") << 19 << 0;
    QTest::newRow("one worker") << 19 << 1;
    QTest::newRow("five workers") << 19 << 5;
    QTest::newRow("more workers than blocks") << 3 << 8;
    QTest::newRow("no block") << 0 << 4;
}

// Every block is filled once, handed over once on the calling thread in
// order, after its fill; no worker starts a block more than `workers`
// blocks past the last one handed over.
void tst_OrderedBlocks::handedOverInOrder()
{
    QFETCH(int, blocks);
    QFETCH(int, workers);
    std::mutex mutex;
    QVector<int> fills(blocks, 0);
    QVector<int> handed;
    int given = 0;
    int furthest = -1;  // furthest block started past the bound, or -1
    const std::thread::id caller = std::this_thread::get_id();
    bool otherThread = false;
    OrderedBlocks::run(
        blocks, workers,
        [&](int b) {
            {
                const std::lock_guard<std::mutex> lock(mutex);
                ++fills[b];
                if (b >= given + std::max(workers, 1))
                    furthest = std::max(furthest, b);
            }
            // Late blocks finish first, so order is not a matter of luck.
            std::this_thread::sleep_for(std::chrono::milliseconds(b % 3 == 0 ? 3 : 0));
        },
        [&](int b) {
            otherThread = otherThread || std::this_thread::get_id() != caller;
            const std::lock_guard<std::mutex> lock(mutex);
            QCOMPARE(fills[b], 1);
            handed << b;
            given = b + 1;
        });
    QVector<int> order;
    for (int b = 0; b < blocks; ++b)
        order << b;
    QCOMPARE(handed, order);
    QCOMPARE(fills, QVector<int>(blocks, 1));
    QVERIFY(!otherThread);
    QCOMPARE(furthest, -1);
}

void tst_OrderedBlocks::failureIsThrownAfterTheWorkersEnd_data()
{
    QTest::addColumn<int>("workers");
    QTest::addColumn<bool>("inFill");
    QTest::newRow("fill, single core") << 0 << true;
    QTest::newRow("fill, three workers") << 3 << true;
    QTest::newRow("hand-over, three workers") << 3 << false;
}

// A block that fails ends the run: what failed is thrown, neither it nor a
// later block is handed over, and no worker is still filling when run()
// returns.
void tst_OrderedBlocks::failureIsThrownAfterTheWorkersEnd()
{
    QFETCH(int, workers);
    QFETCH(bool, inFill);
    std::atomic<int> running{0};
    QVector<int> handed;
    bool thrown = false;
    try {
        OrderedBlocks::run(
            40, workers,
            [&](int b) {
                ++running;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                --running;
                if (inFill && b == 7)
                    throw std::runtime_error("block 7");
            },
            [&](int b) {
                if (!inFill && b == 7)
                    throw std::runtime_error("block 7");
                handed << b;
            });
    } catch (const std::runtime_error& e) {
        thrown = QByteArray(e.what()) == "block 7";
        QCOMPARE(running.load(), 0);
    }
    QVERIFY(thrown);
    // Blocks before the failed one may or may not have been handed over
    // when a worker failed; in order, and none after it.
    const QVector<int> before{0, 1, 2, 3, 4, 5, 6};
    if (workers == 0 || !inFill)
        QCOMPARE(handed, before);
    else
        QCOMPARE(handed, before.mid(0, handed.size()));
}

QTEST_GUILESS_MAIN(tst_OrderedBlocks)
#include "tst_OrderedBlocks.moc"
