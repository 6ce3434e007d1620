// Built only with ThreadSanitizer (tests/README.md). What TsanQtMutex.cpp
// tells the sanitizer must order only what Qt orders: a race of ours that
// passes through one of the functions it takes the place of is still
// reported, and a hand-over that Qt does order is not.
#include <QtTest>

#include <QString>

#include <atomic>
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

QTEST_APPLESS_MAIN(tst_TsanTold)
#include "tst_TsanTold.moc"
