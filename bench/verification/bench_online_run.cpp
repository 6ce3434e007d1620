// Prints what an online run costs the GUI thread: 3 projects over 40
// channels receive 24 h of samples at 1 s through the run's sample slot at
// full speed, stored as the run stores them (the projects' rows of one
// instant in one transaction). Then what storing one instant costs under
// SQLite's journal modes, against one autocommit insert per project. Then
// the speed-up of a short clock-driven run of 40 channels against the
// 7731B-VS simulator on the test clock. Optionally last, a clocked run of
// one channel at 1 s on the system clock, in real time: run it on a loaded
// machine, where the run's wake-ups come late, and it prints how many slots
// were kept and how many became gaps.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_online_run [samples] [simulated-seconds] [real-seconds]
// (runs in a temporary folder, whose disk decides most of the time: the
// full day takes two to eight minutes, mostly commits; BENCH_CHANNELS and BENCH_ROWS change the size of the first
// part, samples overrides BENCH_ROWS; the clocked run keeps the simulator's
// 40 channels)

#include "ParametersOnLine.h"
#include "SilentPrompt.h"
#include "SystemContext.h"
#include "TestDatabase.h"
#include "BenchChannelConfig.h"
#include "common/Clock.h"
#include "core/SimServer.h"
#include "hm7731scpi/SimScpi7731.h"

#include "../ProcessMemory.h"
#include "../BenchProcess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

QString pragma(const QString& statement)
{
    QSqlQuery query;
    if (!query.exec(statement) || !query.next())
        return QString();
    return query.value(0).toString();
}

// One instant of three projects stored in one transaction (as the run does)
// and as three autocommit inserts (as it did), under the current rollback
// journal and under WAL. Mean and worst per instant: the worst is the longest
// the GUI thread stalls.
void storageByJournalMode(const QStringList& values, const QDateTime& from)
{
    struct Mode
    {
        const char* name;
        const char* journal;
        const char* sync;
    };
    const Mode modes[] = {{"rollback journal (DELETE), synchronous FULL", "DELETE", "FULL"},
                          {"WAL, synchronous FULL", "WAL", "FULL"},
                          {"WAL, synchronous NORMAL", "WAL", "NORMAL"}};
    const int instants = 300;
    QDateTime time = from;
    std::printf("storage of one instant (3 projects x %d values), %d instants each:\n", int(values.size()),
                instants);
    for (const Mode& mode : modes) {
        const QString journal = pragma(QStringLiteral("PRAGMA journal_mode=%1").arg(QLatin1String(mode.journal)));
        pragma(QStringLiteral("PRAGMA synchronous=%1").arg(QLatin1String(mode.sync)));
        for (bool oneTransaction : {true, false}) {
            double totalUs = 0, worstUs = 0;
            int failed = 0;
            for (int k = 0; k < instants; ++k) {
                time = time.addSecs(1);
                QElapsedTimer timer;
                timer.start();
                const auto storeAll = [&](auto add) {
                    bool ok = true;
                    for (int p = 0; p < 3; ++p) {
                        Tool::Struct_ParametersData row;
                        row.Name = QStringLiteral("存储计时%1").arg(p + 1);
                        row.Time = time;
                        row.Values = values;
                        ok = add(row) && ok;
                    }
                    return ok;
                };
                bool ok;
                if (oneTransaction) {
                    ok = Tool::runInTransaction([&] {
                        Tool::ParametersDataWriter writer;
                        return storeAll([&](const Tool::Struct_ParametersData& row) { return writer.add(row); });
                    });
                } else {
                    ok = storeAll([](const Tool::Struct_ParametersData& row) { return Tool::addParametersData(row); });
                }
                const double us = timer.nsecsElapsed() / 1000.0;
                totalUs += us;
                worstUs = std::max(worstUs, us);
                failed += ok ? 0 : 1;
            }
            std::printf("  %-45s (journal_mode %s) %-26s %8.0f us mean, %8.0f us worst%s\n", mode.name,
                        qPrintable(journal), oneTransaction ? "one transaction:" : "3 autocommit inserts:",
                        totalUs / instants, worstUs, failed ? qPrintable(QStringLiteral(", %1 FAILED").arg(failed)) : "");
            std::fflush(stdout);
        }
    }
    pragma(QStringLiteral("PRAGMA journal_mode=DELETE"));
    pragma(QStringLiteral("PRAGMA synchronous=FULL"));
}

// Three projects share the channels as 14, 13 and 13 of 40 do.
SystemContext runContext(const QString& model, const QString& address, const QString& port, int interval,
                         int channels)
{
    SystemContext context;
    context.CurrentUser.Name = QStringLiteral("bench");
    context.DataAccuracy = 2;
    context.SaveStart = false;
    Tool::Struct_AcquisitionDevice device;
    device.Number = 1;
    device.Mode = model;
    device.ScanInterval = interval;
    device.ScanRate = QStringLiteral("默认");
    device.SignalMode = QStringLiteral("网络");
    device.IP_COM = address;
    device.Port_BaudRate = port;
    context.DeviceList = {device};
    context.ConfigList = {benchChannelConfig(QStringLiteral("cfg"), model, channels)};
    for (int p = 0; p < 3; ++p) {
        ProjectRecord project;
        project.Name = QStringLiteral("项目%1").arg(p + 1);
        project.Type = QStringLiteral("湿热灭菌F0");
        project.T0 = QStringLiteral("121");
        project.Z = QStringLiteral("10");
        project.CalcMode = QStringLiteral("整个验证周期");
        project.LayoutName = QStringLiteral("空");
        context.ProjectList << project;
    }
    for (int i = 0; i < channels; ++i) {
        RunChannel channel;
        channel.DeviceIndex = 0;
        channel.ProjectIndex = i * 3 / channels;
        channel.State = QStringLiteral("未校准");
        channel.Offset = QStringLiteral("0.1");
        channel.Number = QStringLiteral("1-%1").arg(i + 1);
        channel.Label = QStringLiteral("1-CH%1").arg(i + 1);
        channel.Unit = QStringLiteral("℃");
        context.ChannelList << channel;
    }
    context.CalibrationSource = QStringList{QStringLiteral("空")};
    return context;
}

}

int main(int argc, char** argv)
{
    if (argc > 1)
        qputenv("BENCH_ROWS", argv[1]);
    BenchProcess::setUp();
    QApplication app(argc, argv);
    const int samples = BenchProcess::rows();
    const int channels = BenchProcess::channels();
    const int simulated = argc > 2 ? atoi(argv[2]) : 300;
    QTemporaryDir dir;
    QDir::setCurrent(dir.path());
    SilentPrompt prompt;
    Prompt::install(&prompt);
    if (!TestDatabase::reset()) {
        std::fprintf(stderr, "no database\n");
        return 1;
    }

    // The sample slot fed at full speed. The model is one the
    // factory does not know, so the set-up ends at once and no instrument
    // takes part; the slot shows and stores as in a run.
    {
        SystemContext context = runContext(QStringLiteral("bench"), QStringLiteral("127.0.0.1"),
                                           QStringLiteral("1"), 1, channels);
        const long beforeKb = processMemoryKb("VmRSS:");
        ParametersOnLine dialog;
        dialog.resize(1280, 900);
        dialog.SetSystemContext(&context);
        dialog.show();
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("pushButton_OK"));
        QElapsedTimer setUp;
        setUp.start();
        while ((button->text() != QObject::tr("结束") && button->text() != QStringLiteral("结束")) || dialog.isWorking()) {
            app.processEvents();
            if (setUp.elapsed() > 30000)
                break;
        }
        const QDateTime start(QDate(2026, 3, 1), QTime(8, 0, 0));
        QStringList values;
        QElapsedTimer total, window;
        total.start();
        qint64 slotNs = 0, eventNs = 0;
        const QList<int> checkpoints{1000, 10000, 86400};
        std::printf("samples  per sample: slot (display+storage)  events (refresh, table batches)\n");
        double first = 0, last = 0;
        for (int s = 1; s <= samples; ++s) {
            for (int checkpoint : checkpoints + QList<int>{samples}) {
                if (s == checkpoint - 999) {
                    slotNs = 0;
                    eventNs = 0;
                }
            }
            values.clear();
            const double heat = std::min(1.0, s / 1800.0);
            for (int i = 0; i < channels; ++i)
                values << QString::number(20 + 101.5 * heat + 0.3 * std::sin(s / 60.0 + i), 'f', 6);
            window.start();
            dialog.DataHandle_slots(start.addSecs(s - 1), values);
            slotNs += window.nsecsElapsed();
            window.start();
            app.processEvents();
            eventNs += window.nsecsElapsed();
            if ((checkpoints.contains(s) || s == samples) && s >= 1000) {
                const double perSample = (slotNs + eventNs) / 1000.0 / 1000.0;
                std::printf("%7d  %8.1f us = %8.1f us + %8.1f us\n", s, perSample, slotNs / 1e6, eventNs / 1e6);
                std::fflush(stdout);
                if (s == 1000)
                    first = perSample;
                last = perSample;
            }
        }
        const double seconds = total.elapsed() / 1000.0;
        // The storage share: the same rows without the display, in the
        // database the run filled.
        storageByJournalMode(values.mid(0, (channels + 2) / 3), start.addSecs(samples));
        if (first > 0)
            std::printf("cost at the end / cost at 1,000: %.2f (goal <= 1.5)\n", last / first);
        std::printf("samples lost: %d; real time %.1f s\n", dialog.lostSamples(), seconds);
        std::printf("memory: %ld MB before the dialog, peak %ld MB (goal <= 300 MB)\n", beforeKb / 1024,
                    processMemoryKb("VmHWM:") / 1024);
    }

    // A clocked run of 40 channels at 1 s against the simulator on
    // the test clock.
    {
        FastClock fast(100);
        Clock::setInstance(&fast);
        SimServer sim(new SimScpi7731(SimScpi7731::vs()));
        for (int i = 1; i <= 40; ++i)
            sim.as<SimScpi7731>()->setReading(i, 121.0);
        sim.listenTcp();
        TestDatabase::reset();
        SystemContext context = runContext(QStringLiteral("7731B-VS"), QStringLiteral("127.0.0.1"),
                                           QString::number(sim.tcpPort()), 1, 40);
        const QDateTime begin = QDateTime::fromString(
            fast.now().addSecs(2).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        context.Start = begin.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        context.End = begin.addSecs(simulated).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        ParametersOnLine dialog;
        QElapsedTimer real;
        real.start();
        const qint64 virtualStart = fast.monotonicMs();
        dialog.SetSystemContext(&context);
        // The confirmation dialog is answered by whoever shows up.
        QTimer confirm;
        QObject::connect(&confirm, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && w->inherits("ParametersTemp"))
                    QMetaObject::invokeMethod(w, "pt_OK_clicked");
            }
        });
        confirm.start(10);
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("pushButton_OK"));
        while (!(button->text() == QStringLiteral("结束") && !dialog.isWorking()) && real.elapsed() < 300000)
            app.processEvents(QEventLoop::AllEvents, 5);
        const double realS = real.elapsed() / 1000.0;
        const double virtualS = (fast.monotonicMs() - virtualStart) / 1000.0;
        std::printf("clocked run, 40 channels at 1 s, 7731B-VS simulator over TCP, FastClock(100): %.0f s of "
                    "instrument time in %.1f s real (speed-up %.1f)\n",
                    virtualS, realS, virtualS / realS);
        Clock::setInstance(nullptr);
    }

    // In real time, on the system clock.
    if (argc > 3 && atoi(argv[3]) > 0) {
        const int seconds = atoi(argv[3]);
        SimServer sim(new SimScpi7731(SimScpi7731::vs()));
        sim.as<SimScpi7731>()->setReading(1, 121.0);
        sim.listenTcp();
        TestDatabase::reset();
        SystemContext context = runContext(QStringLiteral("7731B-VS"), QStringLiteral("127.0.0.1"),
                                           QString::number(sim.tcpPort()), 1, 1);
        context.ProjectList = context.ProjectList.mid(0, 1);
        context.ChannelList.first().ProjectIndex = 0;
        const QString format = QStringLiteral("yyyy-MM-dd hh:mm:ss");
        const QDateTime begin =
            QDateTime::fromString(QDateTime::currentDateTime().addSecs(3).toString(format), format);
        context.Start = begin.toString(format);
        context.End = begin.addSecs(seconds).toString(format);
        ParametersOnLine dialog;
        dialog.SetSystemContext(&context);
        QTimer confirm;
        QObject::connect(&confirm, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (w->isVisible() && w->inherits("ParametersTemp"))
                    QMetaObject::invokeMethod(w, "pt_OK_clicked");
            }
        });
        confirm.start(10);
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("pushButton_OK"));
        QElapsedTimer real;
        real.start();
        while (!(button->text() == QStringLiteral("结束") && !dialog.isWorking())
               && real.elapsed() < (seconds + 60) * 1000LL)
            app.processEvents(QEventLoop::AllEvents, 5);
        app.processEvents();
        QList<Tool::Struct_ParametersData> rows;
        Tool::getParametersData(rows, QStringLiteral("项目1"));
        // The run's slots: one a second from the moment it began to the end.
        std::printf("real-time clocked run, 1 channel at 1 s for %d s on the system clock: %d samples stored, "
                    "%d slots in gaps, %d samples not stored\n",
                    seconds, int(rows.size()), dialog.missedSamples(), dialog.lostSamples());
    }
    Prompt::install(nullptr);
    return 0;
}
