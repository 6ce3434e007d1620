// Built only with ThreadSanitizer (tests/README.md). What TsanQtMutex.cpp
// tells the sanitizer must order only what Qt orders: a race of ours that
// passes through one of the functions it takes the place of is still
// reported, and a hand-over that Qt does order is not.
#include <QtTest>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QRunnable>
#include <QString>
#include <QThread>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <iterator>
#include <thread>

#include <pthread.h>
#include <sched.h>

namespace {
std::atomic<int> g_reports{0};
// The plain int the row under way races on on purpose, and the reports
// with an access to it.
std::atomic<const void*> g_place{nullptr};
std::atomic<int> g_reportsOnPlace{0};
}

extern "C" {
int __tsan_get_report_data(void* report, const char** description, int* count, int* stackCount, int* mopCount,
                           int* locCount, int* mutexCount, int* threadCount, int* uniqueTidCount, void** sleepTrace,
                           unsigned long traceSize);
int __tsan_get_report_mop(void* report, unsigned long index, int* tid, void** address, int* size, int* write,
                          int* atomic, void** trace, unsigned long traceSize);

// Called by the sanitizer for every report it makes.
void __tsan_on_report(const void* report)
{
    ++g_reports;
    void* const read = const_cast<void*>(report);
    const char* description = nullptr;
    int count = 0, stacks = 0, accesses = 0, locations = 0, mutexes = 0, threads = 0, tids = 0;
    void* sleep = nullptr;
    if (!__tsan_get_report_data(read, &description, &count, &stacks, &accesses, &locations, &mutexes, &threads, &tids,
                                &sleep, 1))
        return;
    for (int i = 0; i < accesses; ++i) {
        int tid = 0, size = 0, write = 0, atomic = 0;
        void* address = nullptr;
        void* trace = nullptr;
        if (__tsan_get_report_mop(read, i, &tid, &address, &size, &write, &atomic, &trace, 1)
            && address == g_place.load()) {
            ++g_reportsOnPlace;
            return;
        }
    }
}
}

namespace {
// What the sanitizer reported while a row ran. A row that expects its race
// reported needs a report on the int it races on: Qt's own known reports
// (tests/README.md) come and go with the timing and would stand in for it.
// A row that expects none needs none at all.
class Reports
{
public:
    explicit Reports(const int& place) : m_all(g_reports.load()), m_onPlace(g_reportsOnPlace.load())
    {
        g_place.store(&place);
    }
    ~Reports() { g_place.store(nullptr); }
    Reports(const Reports&) = delete;
    Reports& operator=(const Reports&) = delete;

    bool asExpected(bool reported) const
    {
        return reported ? g_reportsOnPlace.load() > m_onPlace : g_reports.load() == m_all;
    }

    static const char* failure(bool reported)
    {
        return reported ? "the row's race went unreported" : "a report where none was expected";
    }

private:
    int m_all;
    int m_onPlace;
};
} // namespace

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

// Spins until another thread sets the flag, with no order between the two.
void until(const std::atomic<bool>& flag)
{
    while (!flag.load(std::memory_order_relaxed))
        std::this_thread::yield();
}

// The application the rows that post events need, made for one row at a
// time.
struct Application
{
    int argc = 1;
    char name[sizeof "tst_TsanTold"] = "tst_TsanTold";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
};

// A thread that runs what it is given.
class Runs : public QThread
{
public:
    explicit Runs(std::function<void()> run) : m_run(std::move(run)) {}

protected:
    void run() override { m_run(); }

private:
    std::function<void()> m_run;
};

void warmUpThreads();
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
    void callsTakenInUnwoken_data();
    void callsTakenInUnwoken();
    void textLetGo_data();
    void textLetGo();
    void invokedCalls_data();
    void invokedCalls();
    void threadStartAndFinish_data();
    void threadStartAndFinish();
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
    warmUpThreads();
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
    const Reports reports(g_plain);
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
    QVERIFY2(reports.asExpected(reported), Reports::failure(reported));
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
    using Case = void (*)(QThreadPool&, bool, bool);
    const Case cases[] = {jobReads<0>, jobReads<1>, jobReads<2>};
    QVERIFY(row >= 0 && row < int(std::size(cases)));
    const int* const places[] = {&g_rowPlain<0>, &g_rowPlain<1>, &g_rowPlain<2>};
    const Reports reports(*places[row]);
    cases[row](pool, byStarter, writerMakesARunnable);
    QVERIFY2(reports.asExpected(reported), Reports::failure(reported));
}

// Signals a worker thread emits to receivers of the main thread.
class Emitter : public QObject
{
    Q_OBJECT

signals:
    void first();
    void second();
};

namespace {
// What the worker does to the main thread once it wrote, after the call
// that reads what it wrote is on its way.
enum class WokenAgain {
    Not,
    SameSignal,        // the call's own signal emitted again
    AnotherSignal,     // a signal connected to another object of that thread
    DeleteLater,       // an object of that thread deleted later
    PostEvent,         // an event of ours posted to an object of that thread
    InvokeMethod,      // a call handed over by invokeMethod
    WakeUp,            // the thread's event dispatcher woken, nothing posted
    PostedByQt,        // a signal Qt emits by itself, connected to another object of that thread
};
} // namespace

Q_DECLARE_METATYPE(WokenAgain)

namespace {
template <int Row>
int g_callPlain = 0;

// Counts the events it takes in: a call, an event posted to it.
class TakesIn : public QObject
{
public:
    int taken = 0;

protected:
    bool event(QEvent* event) override
    {
        ++taken;
        return QObject::event(event);
    }
};

// The worker writes a plain int before or after it emits the call that reads
// it, then (or not) wakes the main thread again; the main thread takes in
// the call only once the worker is done, with nothing between them that
// orders the two but what Qt does to post the call.
template <int Row>
void callReads(bool writtenBeforeTheCall, WokenAgain how)
{
    Emitter emitter;
    TakesIn receiver;
    TakesIn other;
    auto* deletedLater = new QObject;
    const QPointer<QObject> stillThere(deletedLater);
    QObject::connect(&emitter, &Emitter::first, &receiver,
                     [] {
                         const volatile int seen = g_callPlain<Row>;
                         (void)seen;
                     },
                     Qt::QueuedConnection);
    QObject::connect(&emitter, &Emitter::second, &other, [] {}, Qt::QueuedConnection);
    QObject renamed; // of no thread's event loop: Qt emits its objectNameChanged() where it is renamed
    QObject::connect(&renamed, &QObject::objectNameChanged, &other, [] {}, Qt::QueuedConnection);
    QAbstractEventDispatcher* const mainDispatcher = QAbstractEventDispatcher::instance();
    std::atomic<bool> done{false};
    std::thread worker([&] {
        if (writtenBeforeTheCall)
            g_callPlain<Row> = 1;
        emit emitter.first();
        if (!writtenBeforeTheCall)
            g_callPlain<Row> = 2;
        switch (how) {
        case WokenAgain::Not:
            break;
        case WokenAgain::SameSignal:
            emit emitter.first();
            break;
        case WokenAgain::AnotherSignal:
            emit emitter.second();
            break;
        case WokenAgain::DeleteLater:
            deletedLater->deleteLater();
            break;
        case WokenAgain::PostEvent:
            QCoreApplication::postEvent(&other, new QEvent(QEvent::User));
            break;
        case WokenAgain::InvokeMethod:
            QMetaObject::invokeMethod(&other, [] {}, Qt::QueuedConnection);
            break;
        case WokenAgain::WakeUp:
            mainDispatcher->wakeUp();
            break;
        case WokenAgain::PostedByQt:
            renamed.setObjectName(QStringLiteral("renamed by the worker"));
            break;
        }
        done.store(true, std::memory_order_relaxed);
    });
    while (!done.load(std::memory_order_relaxed))
        std::this_thread::yield();
    QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
    worker.join();
    // What woke the thread again was posted indeed: each is taken in.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(receiver.taken, how == WokenAgain::SameSignal ? 2 : 1);
    const bool toOther = how == WokenAgain::AnotherSignal || how == WokenAgain::PostEvent
        || how == WokenAgain::InvokeMethod || how == WokenAgain::PostedByQt;
    QCOMPARE(other.taken, toOther ? 1 : 0);
    QCOMPARE(stillThere.isNull(), how == WokenAgain::DeleteLater);
    delete stillThere.data();
}
} // namespace

void tst_TsanTold::queuedCalls_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("writtenBeforeTheCall");
    QTest::addColumn<WokenAgain>("how");
    QTest::addColumn<bool>("reported");
    // Qt posts the call under the receiving thread's lock: what the worker
    // wrote before it emitted is the call's to read.
    QTest::newRow("written, then the call emitted") << 0 << true << WokenAgain::Not << false;
    // Written once the call was on its way: nothing orders the two.
    QTest::newRow("the call emitted, then written") << 1 << false << WokenAgain::Not << true;
    // Nor does anything that wakes the receiving thread later: it hands
    // nothing to a call posted before.
    QTest::newRow("the call emitted, written, another connected signal emitted")
        << 2 << false << WokenAgain::AnotherSignal << true;
    QTest::newRow("the call emitted, written, the same signal emitted again")
        << 3 << false << WokenAgain::SameSignal << true;
    QTest::newRow("the call emitted, written, deleteLater()") << 4 << false << WokenAgain::DeleteLater << true;
    QTest::newRow("the call emitted, written, postEvent()") << 5 << false << WokenAgain::PostEvent << true;
    QTest::newRow("the call emitted, written, another call by invokeMethod()")
        << 6 << false << WokenAgain::InvokeMethod << true;
    QTest::newRow("the call emitted, written, the dispatcher woken") << 7 << false << WokenAgain::WakeUp << true;
    QTest::newRow("the call emitted, written, a signal Qt emits by itself")
        << 8 << false << WokenAgain::PostedByQt << true;
}

void tst_TsanTold::queuedCalls()
{
    QFETCH(int, row);
    QFETCH(bool, writtenBeforeTheCall);
    QFETCH(WokenAgain, how);
    QFETCH(bool, reported);
    const Application app;
    using Case = void (*)(bool, WokenAgain);
    const Case cases[] = {callReads<0>, callReads<1>, callReads<2>, callReads<3>, callReads<4>,
                          callReads<5>, callReads<6>, callReads<7>, callReads<8>};
    QVERIFY(row >= 0 && row < int(std::size(cases)));
    const int* const places[] = {&g_callPlain<0>, &g_callPlain<1>, &g_callPlain<2>, &g_callPlain<3>, &g_callPlain<4>,
                                 &g_callPlain<5>, &g_callPlain<6>, &g_callPlain<7>, &g_callPlain<8>};
    const Reports reports(*places[row]);
    cases[row](writtenBeforeTheCall, how);
    if (QTest::currentTestFailed())
        return;
    // A post Qt makes by itself is told only by its wake-up, on the thread's
    // one context, which every queued call acquires: a call taken in after
    // it is ordered after what its poster did before it. Qt's lock orders
    // that as well while the call still waits, as it does for any later
    // post; a post of ours is told on its own event and orders nothing else.
    QEXPECT_FAIL("the call emitted, written, a signal Qt emits by itself",
                 "a queued call acquires every wake-up of its thread by a post Qt makes by itself", Continue);
    QVERIFY2(reports.asExpected(reported), Reports::failure(reported));
}

// A signal with a text, which the queued call copies.
class TextEmitter : public QObject
{
    Q_OBJECT

signals:
    void text(const QString& text);
};

namespace {
// Every hand-over the rows below go through made once, before any row: a
// function's first call sets up statics of its own, an order of its own.
void warmUpThreads()
{
    const Application app;
    QThread thread; // runs its event loop
    thread.start();
    QObject there;
    there.moveToThread(&thread);
    QMetaObject::invokeMethod(&there, [] {}, Qt::BlockingQueuedConnection);
    TextEmitter emitter;
    QObject::connect(&emitter, &TextEmitter::text, &there, [](const QString&) {}, Qt::QueuedConnection);
    emit emitter.text(QStringLiteral("warm"));
    thread.quit();
    QVERIFY(thread.wait());
    QVERIFY(thread.isFinished());
}

template <int Row>
int g_unwokenPlain = 0;

// A sender thread emits a text to a receiver of a thread that has no event
// dispatcher: Qt wakes nothing, so the call is taken in with no wake-up
// told, as a thread that is awake takes one in before its wake-up. The
// sender keeps its text until the call was taken in, so its count orders
// nothing either.
template <int Row>
void takenInUnwoken(bool writtenBeforeTheCall)
{
    std::atomic<bool> ready{false};
    std::atomic<bool> emitted{false};
    std::atomic<bool> takenIn{false};
    std::atomic<bool> delivered{false};
    TextEmitter emitter;
    std::thread receiving([&] {
        QObject receiver;
        QObject::connect(&emitter, &TextEmitter::text, &receiver,
                         [&](const QString& text) {
                             const volatile int seen = g_unwokenPlain<Row> + text.size();
                             (void)seen;
                             delivered.store(true, std::memory_order_relaxed);
                         },
                         Qt::QueuedConnection);
        // The thread's list of posted events made by the thread itself and
        // closed up, as in a thread that ran a while: grown by the sender's
        // post, it is Qt's own race (tests/README.md).
        for (int i = 0; i < 4; ++i)
            QMetaObject::invokeMethod(&receiver, [] {}, Qt::QueuedConnection);
        QCoreApplication::sendPostedEvents();
        ready.store(true, std::memory_order_relaxed);
        until(emitted);
        QCoreApplication::sendPostedEvents();
        takenIn.store(true, std::memory_order_relaxed);
    });
    std::thread sending([&] {
        until(ready);
        const QString text = QString::fromLatin1("made by the sender");
        if (writtenBeforeTheCall)
            g_unwokenPlain<Row> = 1;
        emit emitter.text(text);
        if (!writtenBeforeTheCall)
            g_unwokenPlain<Row> = 2;
        emitted.store(true, std::memory_order_relaxed);
        until(takenIn);
    });
    sending.join();
    receiving.join();
    QVERIFY(delivered.load());
}
} // namespace

void tst_TsanTold::callsTakenInUnwoken_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("writtenBeforeTheCall");
    QTest::addColumn<bool>("reported");
    // The call's event and its copied text are made before Qt posts them:
    // what the sender wrote before it emitted is the call's to read, woken
    // or not.
    QTest::newRow("written, then a text emitted, taken in unwoken") << 0 << true << false;
    QTest::newRow("a text emitted, then written, taken in unwoken") << 1 << false << true;
}

void tst_TsanTold::callsTakenInUnwoken()
{
    QFETCH(int, row);
    QFETCH(bool, writtenBeforeTheCall);
    QFETCH(bool, reported);
    const Application app;
    using Case = void (*)(bool);
    const Case cases[] = {takenInUnwoken<0>, takenInUnwoken<1>};
    QVERIFY(row >= 0 && row < int(std::size(cases)));
    const int* const places[] = {&g_unwokenPlain<0>, &g_unwokenPlain<1>};
    const Reports reports(*places[row]);
    cases[row](writtenBeforeTheCall);
    QVERIFY2(reports.asExpected(reported), Reports::failure(reported));
}

namespace {
enum class LetGo {
    BySenderFirst,        // before the call is taken in, nothing written
    AfterTakenIn,         // the sender writes and lets go once the call is taken in
    WrittenThenLetGoFirst // the sender writes after its emit and lets go before the call is taken in
};
} // namespace

Q_DECLARE_METATYPE(LetGo)

namespace {
template <int Row>
int g_letGoPlain = 0;

// A worker emits a text to the main thread and lets go of its own copy,
// before the call is taken in or after (and after it wrote). The main
// thread then takes many more calls in before it reads what was written,
// or reads it in the slot.
template <int Row>
void letsGoOfText(LetGo how)
{
    const auto read = [] {
        const volatile int seen = g_letGoPlain<Row>;
        (void)seen;
    };
    TextEmitter emitter;
    QObject receiver;
    std::atomic<bool> delivered{false};
    QObject::connect(&emitter, &TextEmitter::text, &receiver,
                     [&](const QString& text) {
                         const volatile int seen = text.size();
                         (void)seen;
                         if (how == LetGo::WrittenThenLetGoFirst)
                             read();
                         delivered.store(true, std::memory_order_relaxed);
                     },
                     Qt::QueuedConnection);
    std::atomic<bool> emitted{false};
    std::atomic<bool> takenIn{false};
    std::atomic<bool> letGo{false};
    std::thread worker([&] {
        {
            const QString text = QString::fromLatin1("let go of by the worker");
            emit emitter.text(text);
            if (how == LetGo::WrittenThenLetGoFirst)
                g_letGoPlain<Row> = 2;
            if (how == LetGo::AfterTakenIn) {
                emitted.store(true, std::memory_order_relaxed);
                until(takenIn);
                g_letGoPlain<Row> = 1;
            }
        }
        if (how != LetGo::AfterTakenIn)
            emitted.store(true, std::memory_order_relaxed);
        letGo.store(true, std::memory_order_relaxed);
    });
    until(emitted);
    QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
    takenIn.store(true, std::memory_order_relaxed);
    until(letGo);
    // Later calls of the main thread's own, well past any number of
    // deliveries a copy of the text could be kept for.
    for (int i = 0; i < 200; ++i)
        QMetaObject::invokeMethod(&receiver, [] {}, Qt::QueuedConnection);
    QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
    if (how == LetGo::AfterTakenIn)
        read();
    worker.join();
    QVERIFY(delivered.load());
}
} // namespace

void tst_TsanTold::textLetGo_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<LetGo>("how");
    QTest::addColumn<bool>("reported");
    // The receiving thread lets go last and frees the text, after the
    // sender's let-go, a change of the count Qt makes atomically.
    QTest::newRow("the sender lets go first, the receiver frees the text") << 0 << LetGo::BySenderFirst << false;
    // Qt lets go of the receiver's copy as the call is done: the sender's
    // later let-go orders the receiver after nothing the sender wrote.
    QTest::newRow("taken in, then the sender writes and lets go") << 1 << LetGo::AfterTakenIn << true;
    // The receiver's copy is let go of only once the slot returned: the
    // sender's earlier let-go orders nothing the slot did after what the
    // sender wrote since its emit.
    QTest::newRow("the sender writes and lets go, then the slot reads")
        << 2 << LetGo::WrittenThenLetGoFirst << true;
}

void tst_TsanTold::textLetGo()
{
    QFETCH(int, row);
    QFETCH(LetGo, how);
    QFETCH(bool, reported);
    const Application app;
    using Case = void (*)(LetGo);
    const Case cases[] = {letsGoOfText<0>, letsGoOfText<1>, letsGoOfText<2>};
    QVERIFY(row >= 0 && row < int(std::size(cases)));
    const int* const places[] = {&g_letGoPlain<0>, &g_letGoPlain<1>, &g_letGoPlain<2>};
    const Reports reports(*places[row]);
    cases[row](how);
    QVERIFY2(reports.asExpected(reported), Reports::failure(reported));
}

namespace {
enum class Invoked {
    WrittenThenHandedOver,
    HandedOverThenWritten,
    WrittenInABlockingCall,
    WrittenAfterABlockingCall,
};
} // namespace

Q_DECLARE_METATYPE(Invoked)

namespace {

template <int Row>
int g_invokedPlain = 0;

// Calls handed by the main thread to an object of a thread that runs its
// event loop.
template <int Row>
void invokedCall(Invoked how)
{
    QThread thread; // runs its event loop
    thread.start();
    QObject there;
    there.moveToThread(&thread);
    std::atomic<bool> written{false};
    std::atomic<bool> read{false};
    std::atomic<bool> letGo{false};
    switch (how) {
    case Invoked::WrittenThenHandedOver:
    case Invoked::HandedOverThenWritten: {
        const bool before = how == Invoked::WrittenThenHandedOver;
        if (before)
            g_invokedPlain<Row> = 1;
        QMetaObject::invokeMethod(&there,
                                  [&] {
                                      until(written);
                                      const volatile int seen = g_invokedPlain<Row>;
                                      (void)seen;
                                      read.store(true, std::memory_order_relaxed);
                                  },
                                  Qt::QueuedConnection);
        if (!before)
            g_invokedPlain<Row> = 2;
        written.store(true, std::memory_order_relaxed);
        until(read);
        break;
    }
    case Invoked::WrittenInABlockingCall:
        QMetaObject::invokeMethod(&there, [] { g_invokedPlain<Row> = 3; }, Qt::BlockingQueuedConnection);
        {
            const volatile int seen = g_invokedPlain<Row>;
            (void)seen;
        }
        break;
    case Invoked::WrittenAfterABlockingCall:
        QMetaObject::invokeMethod(&there, [] {}, Qt::BlockingQueuedConnection);
        // Written once the caller let go of the later call: whichever lets
        // go of a call last is ordered after the other by Qt's count.
        QMetaObject::invokeMethod(&there,
                                  [&] {
                                      until(letGo);
                                      g_invokedPlain<Row> = 4;
                                      written.store(true, std::memory_order_relaxed);
                                  },
                                  Qt::QueuedConnection);
        letGo.store(true, std::memory_order_relaxed);
        until(written);
        {
            const volatile int seen = g_invokedPlain<Row>;
            (void)seen;
        }
        break;
    }
    thread.quit();
    QVERIFY(thread.wait());
}
} // namespace

void tst_TsanTold::invokedCalls_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<Invoked>("how");
    QTest::addColumn<bool>("reported");
    // Qt posts the call under the receiving thread's lock.
    QTest::newRow("written, then a call handed over") << 0 << Invoked::WrittenThenHandedOver << false;
    QTest::newRow("a call handed over, then written") << 1 << Invoked::HandedOverThenWritten << true;
    // The caller of a blocking call waits until the call is done.
    QTest::newRow("written in a blocking call, read once it returned")
        << 2 << Invoked::WrittenInABlockingCall << false;
    // ... and no longer: what the thread does later is not handed back.
    QTest::newRow("a blocking call returned, then written by its thread")
        << 3 << Invoked::WrittenAfterABlockingCall << true;
}

void tst_TsanTold::invokedCalls()
{
    QFETCH(int, row);
    QFETCH(Invoked, how);
    QFETCH(bool, reported);
    const Application app;
    using Case = void (*)(Invoked);
    const Case cases[] = {invokedCall<0>, invokedCall<1>, invokedCall<2>, invokedCall<3>};
    QVERIFY(row >= 0 && row < int(std::size(cases)));
    const int* const places[] = {&g_invokedPlain<0>, &g_invokedPlain<1>, &g_invokedPlain<2>, &g_invokedPlain<3>};
    const Reports reports(*places[row]);
    cases[row](how);
    QVERIFY2(reports.asExpected(reported), Reports::failure(reported));
}

namespace {
enum class Lifetime {
    WrittenBeforeStart,
    WrittenByAStartedSlot,
    WrittenAfterStart,
    ReadAfterWait,
    ReadAfterIsFinished,
    ReadAfterAWaitThatRanOut,
    WrittenByAFinishedSlot,
    ReadInAQueuedFinishedSlot,
    EndedBeforeStartReturned,
    WrittenBeforeQuit,
    WrittenAfterQuit,
};
} // namespace

Q_DECLARE_METATYPE(Lifetime)

namespace {

template <int Row>
int g_threadPlain = 0;

template <int Row>
void threadLifetime(Lifetime when)
{
    std::atomic<bool> written{false};
    std::atomic<bool> mayEnd{false};
    const auto read = [] {
        const volatile int seen = g_threadPlain<Row>;
        (void)seen;
    };
    Runs thread([&] {
        switch (when) {
        case Lifetime::WrittenBeforeStart:
            read();
            break;
        case Lifetime::WrittenAfterStart:
            until(written);
            read();
            break;
        case Lifetime::ReadAfterAWaitThatRanOut:
            g_threadPlain<Row> = 2;
            written.store(true, std::memory_order_relaxed);
            until(mayEnd);
            break;
        case Lifetime::WrittenByAStartedSlot:
            // Still running when start() returns: the slot's write is the
            // only thing the starter's read could be ordered after.
            until(mayEnd);
            break;
        case Lifetime::ReadAfterWait:
        case Lifetime::ReadAfterIsFinished:
        case Lifetime::ReadInAQueuedFinishedSlot:
            g_threadPlain<Row> = 3;
            break;
        case Lifetime::EndedBeforeStartReturned:
            g_threadPlain<Row> = 7;
            break;
        case Lifetime::WrittenByAFinishedSlot:
            break;
        case Lifetime::WrittenBeforeQuit:
        case Lifetime::WrittenAfterQuit: {
            // Asked to quit before it runs its loop, the thread never reads
            // the wake-up's descriptor, which the sanitizer takes for an
            // order of its own: only Qt's lock orders the two.
            until(mayEnd);
            QEventLoop loop;
            loop.exec();
            break;
        }
        }
    });
    // Read as the thread deletes it on its way out.
    std::atomic<bool> deletedAtFinish{false};
    if (when == Lifetime::WrittenBeforeQuit || when == Lifetime::WrittenAfterQuit) {
        auto* deletedLater = new QObject;
        QObject::connect(deletedLater, &QObject::destroyed, [&] {
            read();
            deletedAtFinish.store(true, std::memory_order_relaxed);
        });
        deletedLater->moveToThread(&thread);
        QObject::connect(&thread, &QThread::finished, deletedLater, &QObject::deleteLater);
    }
    QObject::connect(&thread, &QThread::started, &thread,
                     [&] {
                         if (when != Lifetime::WrittenByAStartedSlot)
                             return;
                         g_threadPlain<Row> = 4;
                         written.store(true, std::memory_order_relaxed);
                     },
                     Qt::DirectConnection);
    QObject::connect(&thread, &QThread::finished, &thread,
                     [&] {
                         if (when == Lifetime::WrittenByAFinishedSlot)
                             g_threadPlain<Row> = 5;
                     },
                     Qt::DirectConnection);
    QObject here;
    std::atomic<bool> finishedTakenIn{false};
    if (when == Lifetime::ReadInAQueuedFinishedSlot)
        QObject::connect(&thread, &QThread::finished, &here,
                         [&] {
                             read();
                             finishedTakenIn.store(true, std::memory_order_relaxed);
                         },
                         Qt::QueuedConnection);
    if (when == Lifetime::WrittenBeforeStart)
        g_threadPlain<Row> = 1;
    if (when == Lifetime::EndedBeforeStartReturned) {
        // The starter at the idle class on one CPU, the new thread at the
        // normal class on the same CPU: the new thread runs to its end
        // before its starter gets the CPU back, as a short thread does on
        // a loaded machine. Nothing the thread did is its starter's to read.
        bool placed = false;
        std::thread starter([&] {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(sched_getcpu(), &one);
            const sched_param none{};
            placed = pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0
                && pthread_setschedparam(pthread_self(), SCHED_IDLE, &none) == 0;
            if (!placed)
                return;
            thread.start(QThread::NormalPriority);
            read();
        });
        starter.join();
        QVERIFY2(placed, "the starter could not be put at the idle class on one CPU");
        QVERIFY(thread.wait());
        return;
    }
    thread.start();
    switch (when) {
    case Lifetime::WrittenBeforeStart:
    case Lifetime::ReadAfterWait:
    case Lifetime::WrittenByAFinishedSlot:
        QVERIFY(thread.wait());
        read();
        break;
    case Lifetime::WrittenByAStartedSlot:
        until(written);
        read();
        mayEnd.store(true, std::memory_order_relaxed);
        break;
    case Lifetime::WrittenAfterStart:
        g_threadPlain<Row> = 6;
        written.store(true, std::memory_order_relaxed);
        break;
    case Lifetime::ReadAfterIsFinished: {
        // Asked without taking events in, which would take in what the
        // thread posted on its way out.
        const QDeadlineTimer patience(60000);
        while (!thread.isFinished() && !patience.hasExpired())
            std::this_thread::yield();
        QVERIFY(thread.isFinished());
        read();
        break;
    }
    case Lifetime::ReadAfterAWaitThatRanOut:
        until(written);
        QVERIFY(!thread.wait(1ul));
        read();
        mayEnd.store(true, std::memory_order_relaxed);
        break;
    case Lifetime::ReadInAQueuedFinishedSlot:
        QTRY_VERIFY_WITH_TIMEOUT(finishedTakenIn.load(std::memory_order_relaxed), 60000);
        break;
    case Lifetime::EndedBeforeStartReturned:
        break;
    case Lifetime::WrittenBeforeQuit:
        g_threadPlain<Row> = 8;
        thread.quit();
        mayEnd.store(true, std::memory_order_relaxed);
        break;
    case Lifetime::WrittenAfterQuit:
        thread.quit();
        g_threadPlain<Row> = 9;
        mayEnd.store(true, std::memory_order_relaxed);
        break;
    }
    QVERIFY(thread.wait());
    QCOMPARE(deletedAtFinish.load(std::memory_order_relaxed),
             when == Lifetime::WrittenBeforeQuit || when == Lifetime::WrittenAfterQuit);
}
} // namespace

void tst_TsanTold::threadStartAndFinish_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<Lifetime>("when");
    QTest::addColumn<bool>("reported");
    // The thread is made after what its starter did before start().
    QTest::newRow("written before start(), read in the thread") << 0 << Lifetime::WrittenBeforeStart << false;
    // start() returns without waiting for the thread to run.
    QTest::newRow("written by a started() slot, read after start()") << 1 << Lifetime::WrittenByAStartedSlot << true;
    QTest::newRow("written after start(), read in the thread") << 2 << Lifetime::WrittenAfterStart << true;
    // wait() and isFinished() say the thread is done, to its finished().
    QTest::newRow("written in the thread, read after wait()") << 3 << Lifetime::ReadAfterWait << false;
    QTest::newRow("written in the thread, read after isFinished()") << 4 << Lifetime::ReadAfterIsFinished << false;
    QTest::newRow("written by a finished() slot, read after wait()") << 5 << Lifetime::WrittenByAFinishedSlot << false;
    // finished() is posted to the starter once the thread's work is done.
    QTest::newRow("written in the thread, read as its finished() is taken in")
        << 6 << Lifetime::ReadInAQueuedFinishedSlot << false;
    // A wait() that ran out says nothing.
    QTest::newRow("written in the thread, read after a wait() that ran out")
        << 7 << Lifetime::ReadAfterAWaitThatRanOut << true;
    // Nor does a start() that returns after the thread ended.
    QTest::newRow("written in the thread, which ended before start() returned, read after start()")
        << 8 << Lifetime::EndedBeforeStartReturned << true;
    // quit() sets the thread to leave its event loop under the thread's
    // lock, which the thread takes again as it leaves: the objects it then
    // deletes later are deleted after what came before quit(), not after
    // what followed it.
    QTest::newRow("written, then quit(), read as the thread deletes an object on its way out")
        << 9 << Lifetime::WrittenBeforeQuit << false;
    QTest::newRow("quit(), then written, read as the thread deletes an object on its way out")
        << 10 << Lifetime::WrittenAfterQuit << true;
}

void tst_TsanTold::threadStartAndFinish()
{
    QFETCH(int, row);
    QFETCH(Lifetime, when);
    QFETCH(bool, reported);
    const Application app;
    using Case = void (*)(Lifetime);
    const Case cases[] = {threadLifetime<0>, threadLifetime<1>, threadLifetime<2>, threadLifetime<3>,
                          threadLifetime<4>, threadLifetime<5>, threadLifetime<6>, threadLifetime<7>,
                          threadLifetime<8>, threadLifetime<9>, threadLifetime<10>};
    QVERIFY(row >= 0 && row < int(std::size(cases)));
    const int* const places[] = {&g_threadPlain<0>, &g_threadPlain<1>, &g_threadPlain<2>, &g_threadPlain<3>,
                                 &g_threadPlain<4>, &g_threadPlain<5>, &g_threadPlain<6>, &g_threadPlain<7>,
                                 &g_threadPlain<8>, &g_threadPlain<9>, &g_threadPlain<10>};
    const Reports reports(*places[row]);
    cases[row](when);
    QVERIFY2(reports.asExpected(reported), Reports::failure(reported));
}

QTEST_APPLESS_MAIN(tst_TsanTold)
#include "tst_TsanTold.moc"
