// cmake/run-in-fresh-dir.sh, through which CTest runs every test program,
// must stop one that never ends within its limits and say which one it was,
// whether it hangs blocked or keeps threads busy, on a quiet machine or
// beside busy loops. The limit of the time a program could run must not be
// stretched by the program's own threads competing for its processors.
#include <QtTest>

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include <csignal>
#include <memory>

#include <sched.h>

namespace {
// How much later than its limit the script may stop a program: it looks once
// a second (slower on a crowded machine) and gives an aborted program 10 s
// to end before it kills it.
constexpr int kStopSlackS = 30;

// The first `count` processors this test may run on, as taskset takes them.
QString processors(int count)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return {};
    QStringList list;
    for (int cpu = 0; cpu < CPU_SETSIZE && list.size() < count; ++cpu)
        if (CPU_ISSET(cpu, &set))
            list << QString::number(cpu);
    return list.size() == count ? list.join(',') : QString();
}
} // namespace

class tst_HangStop : public QObject
{
    Q_OBJECT

private slots:
    void stopsWithinItsLimit_data();
    void stopsWithinItsLimit();
};

void tst_HangStop::stopsWithinItsLimit_data()
{
    QTest::addColumn<QStringList>("hang");
    QTest::addColumn<int>("processorCount");
    QTest::addColumn<bool>("besideBusyLoops");
    QTest::addColumn<QStringList>("limits");
    QTest::addColumn<QString>("stoppedAfter");
    QTest::addColumn<int>("boundS");

    const QStringList block{"block"}, spin4{"spin", "4"}, spin8{"spin", "8"};
    const QStringList real3{"--real-limit", "3"};
    const QStringList couldRun3{"--unstarved-limit", "3", "--real-limit", "120"};
    // Eight threads on one processor: counted as held while they wait for
    // each other, 2 s they could run would last 16 s, past the real limit.
    const QStringList couldRun2{"--unstarved-limit", "2", "--real-limit", "12"};
    const QString afterReal3 = "3 s real", afterCouldRun3 = "3 s in which it could run",
                  afterCouldRun2 = "2 s in which it could run";

    QTest::newRow("blocked, real limit") << block << 2 << false << real3 << afterReal3 << 3;
    QTest::newRow("blocked beside four busy loops, real limit") << block << 2 << true << real3 << afterReal3 << 3;
    QTest::newRow("four threads busy, real limit") << spin4 << 2 << false << real3 << afterReal3 << 3;
    QTest::newRow("four threads busy beside four busy loops, real limit")
        << spin4 << 2 << true << real3 << afterReal3 << 3;
    QTest::newRow("four threads busy on one processor, real limit") << spin4 << 1 << false << real3 << afterReal3 << 3;
    QTest::newRow("blocked, time it could run") << block << 2 << false << couldRun3 << afterCouldRun3 << 3;
    QTest::newRow("blocked beside four busy loops, time it could run")
        << block << 2 << true << couldRun3 << afterCouldRun3 << 3;
    QTest::newRow("eight threads busy on one processor, time it could run")
        << spin8 << 1 << false << couldRun2 << afterCouldRun2 << 2;
    QTest::newRow("eight threads busy on one processor beside four busy loops, time it could run")
        << spin8 << 1 << true << couldRun2 << afterCouldRun2 << 2;
}

void tst_HangStop::stopsWithinItsLimit()
{
    QFETCH(QStringList, hang);
    QFETCH(int, processorCount);
    QFETCH(bool, besideBusyLoops);
    QFETCH(QStringList, limits);
    QFETCH(QString, stoppedAfter);
    QFETCH(int, boundS);

    const QString cpus = processors(processorCount);
    if (cpus.isEmpty())
        QSKIP("this test may not run on that many processors");

    // Four busy loops on the same processors, outside the hung program's tree.
    auto stopBusy = [](QProcess* p) {
        p->kill();
        p->waitForFinished();
        delete p;
    };
    std::unique_ptr<QProcess, decltype(stopBusy)> busy(nullptr, stopBusy);
    if (besideBusyLoops) {
        busy.reset(new QProcess);
        busy->start("taskset", {"-c", cpus, HM_HANG_CHILD, "spin", "4"});
        QVERIFY2(busy->waitForStarted(), "taskset did not start");
    }

    const QString dir = QDir::temp().filePath(QStringLiteral("tst_HangStop-%1").arg(QCoreApplication::applicationPid()));
    QProcess script;
    QElapsedTimer real;
    real.start();
    script.start("taskset", QStringList{"-c", cpus, HM_FRESH_DIR_SCRIPT, dir} + limits + QStringList{HM_HANG_CHILD} + hang);
    QVERIFY2(script.waitForStarted(), "taskset did not start");
    const bool ended = script.waitForFinished((boundS + kStopSlackS) * 1000);
    const qint64 tookMs = real.elapsed();
    if (!ended) {
        script.kill();
        script.waitForFinished();
    }
    QDir(dir).removeRecursively();
    const QString out = QString::fromUtf8(script.readAllStandardOutput());
    const QString err = QString::fromUtf8(script.readAllStandardError());

    // Within its limit and the script's slack, in real time.
    QVERIFY2(ended, qPrintable(QStringLiteral("still running after %1 s: %2").arg(tookMs / 1000).arg(err)));
    QVERIFY2(out.contains("ready"), qPrintable(QStringLiteral("the program never hung: %1").arg(err)));
    // Aborted, so that a test's log ends in the function it was in.
    QCOMPARE(script.exitStatus(), QProcess::NormalExit);
    QCOMPARE(script.exitCode(), 128 + SIGABRT);
    const QString message = QStringLiteral("run-in-fresh-dir.sh: hang_child did not end: stopped after ") + stoppedAfter;
    QVERIFY2(err.contains(message), qPrintable(err));
}

QTEST_MAIN(tst_HangStop)
#include "tst_HangStop.moc"
