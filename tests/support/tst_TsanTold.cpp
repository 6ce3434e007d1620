// Built only with ThreadSanitizer (tests/README.md). What TsanQtMutex.cpp
// tells the sanitizer must order only what Qt orders: a race of ours that
// passes through one of the functions it takes the place of is still
// reported, and a hand-over that Qt does order is not.
#include <QtTest>

#include <QCoreApplication>
#include <QObject>
#include <QRunnable>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <iterator>
#include <thread>

namespace {
std::atomic<int> g_reports{0};
}

// Called by the sanitizer for every report it makes.
extern "C" void __tsan_on_report(const void*)
{
    ++g_reports;
}

namespace {
// Two threads one after the other in time, with nothing between them that
// the sanitizer could take for an order (a relaxed flag orders nothing).
template <class First, class Second>
void oneAfterTheOther(First first, Second second)
{
    std::atomic<bool> done{false};
    std::thread a([&] {
        first();
        done.store(true, std::memory_order_relaxed);
    });
    std::thread b([&] {
        while (!done.load(std::memory_order_relaxed))
            std::this_thread::yield();
        second();
    });
    a.join();
    b.join();
}

int g_plain = 0;
}

class tst_TsanTold : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stringCounts_data();
    void stringCounts();
    void poolJobs_data();
    void poolJobs();
    void queuedCalls_data();
    void queuedCalls();
};

void tst_TsanTold::initTestCase()
{
    // Every function this file calls once made before any thread runs: a
    // first call's static set-up is an order of its own.
    QString warm = QStringLiteral("warm");
    warm.reserve(64);
    warm.append(QStringLiteral("up"));
    warm.resize(1);
    warm = QString::fromLatin1("again");
    warm.clear();
    delete QRunnable::create([] {});
}

void tst_TsanTold::stringCounts_data()
{
    QTest::addColumn<bool>("shared");  // the first thread holds a copy of the text the second grows
    QTest::addColumn<bool>("reported");
    // One string grown by two threads without a lock: Qt changes no count
    // (the string is held once), so nothing orders the threads, and what the
    // first wrote before is read by the second in a race.
    QTest::newRow("one string held alone, used by two threads") << false << true;
    // The first thread reads its copy and lets go of it (a change of the
    // count, which Qt makes atomically); the second, now alone with the
    // text, grows it in place over what the first read.
    QTest::newRow("a copy let go of, then the text grown by the other") << true << false;
}

void tst_TsanTold::stringCounts()
{
    QFETCH(bool, shared);
    QFETCH(bool, reported);
    const int before = g_reports.load();
    if (shared) {
        QString owned = QString::fromLatin1("text");
        owned.reserve(64);
        auto* copy = new QString(owned);
        oneAfterTheOther(
            [&] {
                // Where the other thread's text will grow to.
                g_plain = copy->constData()[copy->size()].unicode();
                delete copy;
            },
            [&] { owned.append(QStringLiteral("s")); });
    } else {
        QString alone = QString::fromLatin1("text");
        alone.reserve(64);
        oneAfterTheOther(
            [&] {
                g_plain = 1;
                alone.append(QStringLiteral("a"));
            },
            [&] {
                alone.append(QStringLiteral("b"));
                const volatile int seen = g_plain;
                (void)seen;
            });
    }
    QCOMPARE(g_reports.load() > before, reported);
}

namespace {
// The sanitizer reports a race once per address and once per pair of
// stacks: each row of the pool's cases races on an int of its own, from code
// of its own.
template <int Row>
int g_rowPlain = 0;

template <int Row>
void jobReads(QThreadPool& pool, bool byStarter, bool writerMakesARunnable)
{
    std::atomic<bool> written{false};
    std::thread writer;
    if (byStarter) {
        g_rowPlain<Row> = 1;
    } else {
        writer = std::thread([&] {
            g_rowPlain<Row> = 2;
            if (writerMakesARunnable)
                delete QRunnable::create([] {});
            written.store(true, std::memory_order_relaxed);
        });
        while (!written.load(std::memory_order_relaxed))
            std::this_thread::yield();
    }
    pool.start(QRunnable::create([] {
        const volatile int seen = g_rowPlain<Row>;
        (void)seen;
    }));
    pool.waitForDone();
    if (writer.joinable())
        writer.join();
}
} // namespace

void tst_TsanTold::poolJobs_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("byStarter");  // else written by another thread
    QTest::addColumn<bool>("writerMakesARunnable");
    QTest::addColumn<bool>("reported");
    // The job is handed to the pool's thread under the pool's lock: what the
    // thread that started it wrote before is the job's to read.
    QTest::newRow("read in a job, written by the thread that started it") << 0 << true << false << false;
    // Another thread wrote it with nothing between that orders the two.
    QTest::newRow("read in a job, written by another thread") << 1 << false << false << true;
    // Making a runnable of one's own hands nothing to a job of somebody else.
    QTest::newRow("written by another thread that then made a runnable") << 2 << false << true << true;
}

void tst_TsanTold::poolJobs()
{
    QFETCH(int, row);
    QFETCH(bool, byStarter);
    QFETCH(bool, writerMakesARunnable);
    QFETCH(bool, reported);
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    pool.setExpiryTimeout(-1);
    // The pool's thread made before anything is written: its creation
    // orders nothing of what follows.
    pool.start(QRunnable::create([] {}));
    pool.waitForDone();
    const int before = g_reports.load();
    using Case = void (*)(QThreadPool&, bool, bool);
    const Case cases[] = {jobReads<0>, jobReads<1>, jobReads<2>};
    QVERIFY(row >= 0 && row < int(std::size(cases)));
    cases[row](pool, byStarter, writerMakesARunnable);
    QCOMPARE(g_reports.load() > before, reported);
}

// Signals a worker thread emits to a receiver of the main thread.
class Emitter : public QObject
{
    Q_OBJECT

signals:
    void first();
    void second();
};

namespace {
template <int Row>
int g_callPlain = 0;

// The worker writes a plain int before or after it emits the call that reads
// it, then (or not) emits again (1: another signal, 2: the same); the main thread takes in the call only once
// the worker is done, with nothing between them that orders the two but
// what Qt does to post the call.
template <int Row>
void callReads(bool writtenBeforeTheCall, int emittedAgain)
{
    Emitter emitter;
    QObject receiver;
    QObject::connect(&emitter, &Emitter::first, &receiver,
                     [] {
                         const volatile int seen = g_callPlain<Row>;
                         (void)seen;
                     },
                     Qt::QueuedConnection);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        if (writtenBeforeTheCall)
            g_callPlain<Row> = 1;
        emit emitter.first();
        if (!writtenBeforeTheCall)
            g_callPlain<Row> = 2;
        if (emittedAgain == 1)
            emit emitter.second();
        else if (emittedAgain == 2)
            emit emitter.first();
        done.store(true, std::memory_order_relaxed);
    });
    while (!done.load(std::memory_order_relaxed))
        std::this_thread::yield();
    QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
    worker.join();
}
} // namespace

void tst_TsanTold::queuedCalls_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("writtenBeforeTheCall");
    QTest::addColumn<int>("emittedAgain");
    QTest::addColumn<bool>("reported");
    // Qt posts the call under the receiving thread's lock: what the worker
    // wrote before it emitted is the call's to read.
    QTest::newRow("written, then the call emitted") << 0 << true << 0 << false;
    // Written once the call was on its way: nothing orders the two.
    QTest::newRow("the call emitted, then written") << 1 << false << 0 << true;
    // A later emit of the same sender hands nothing to a call posted before.
    QTest::newRow("the call emitted, written, another signal emitted") << 2 << false << 1 << true;
    QTest::newRow("the call emitted, written, the same signal emitted again") << 3 << false << 2 << true;
}

void tst_TsanTold::queuedCalls()
{
    QFETCH(int, row);
    QFETCH(bool, writtenBeforeTheCall);
    QFETCH(int, emittedAgain);
    QFETCH(bool, reported);
    int argc = 1;
    char name[] = "tst_TsanTold";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const int before = g_reports.load();
    using Case = void (*)(bool, int);
    const Case cases[] = {callReads<0>, callReads<1>, callReads<2>, callReads<3>};
    QVERIFY(row >= 0 && row < int(std::size(cases)));
    cases[row](writtenBeforeTheCall, emittedAgain);
    // Every wake-up of a thread is told on its one context, which each
    // posted event acquires: a call taken in after a later post to the same
    // thread is ordered after what the poster did before that post, which
    // Qt does not do. Kept in view until each post is told on its own.
    QEXPECT_FAIL("the call emitted, written, the same signal emitted again",
                 "a posted event acquires every wake-up of its thread so far", Continue);
    QCOMPARE(g_reports.load() > before, reported);
}

QTEST_APPLESS_MAIN(tst_TsanTold)
#include "tst_TsanTold.moc"
