// Prints what a crash costs an online run: the run (three projects over 8
// channels, or as many as asked, at 1 s, the instrument's simulator answering as a serial one
// does, 100-450 ms after each question) goes on in a process of its own,
// which is killed (SIGKILL) a random 0.2-6 s after it handed over its first
// sample for storing; then the database is opened again and every sample the
// run handed over is looked for in it. Three runs at a time, as many kills
// as asked.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_kill_run [kills (100)] [at a time (3)] [model: 7731B-VS | Fluke 1586A]
//        [channels (8)]
// (each run in a temporary folder of its own; the first sample comes some
// 5-10 s after a run's start, so 100 kills take a few minutes)

#include "BenchChannelConfig.h"
#include "ParametersOnLine.h"
#include "SilentPrompt.h"
#include "SystemContext.h"
#include "TestDatabase.h"
#include "CipherDriver.h"
#include "DatabaseFile.h"
#include "core/SimServer.h"
#include "fluke1586a/Sim1586A.h"
#include "hm7731scpi/SimScpi7731.h"

#include "../BenchProcess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <vector>

namespace {
// Seconds only: the child's "H" lines and the stored rows' "S" lines are both written with it, so
// the two sets compare as plain strings.
const QString kFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// Set in main from the arguments, in the parent and again in each child, before runContext or
// runUntilKilled reads it.
int kChannels = 8;

SystemContext runContext(const QString& model, quint16 port)
{
    SystemContext context;
    context.CurrentUser.Name = QStringLiteral("bench");
    context.DataAccuracy = 2;
    Tool::Struct_AcquisitionDevice device;
    device.Number = 1;
    device.Mode = model;
    device.ScanInterval = 1;
    device.ScanRate = QStringLiteral("默认");
    device.SignalMode = QStringLiteral("网络");
    device.IP_COM = QStringLiteral("127.0.0.1");
    device.Port_BaudRate = QString::number(port);
    device.ChannelConfig = QStringLiteral("cfg");
    context.DeviceList = {device};
    Tool::Struct_ChannelConfig config = benchChannelConfig(QStringLiteral("cfg"), model, kChannels);
    const bool fluke = model.startsWith(QStringLiteral("Fluke"));
    // Fluke channels are numbered from 101 and the others from 1: with 8 channels, 101..108 or
    // 1..8.
    for (int i = 0; i < kChannels; ++i)
        config.ChannelNumber[i] = QString::number(fluke ? 101 + i : i + 1);
    context.ConfigList = {config};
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
    for (int i = 0; i < kChannels; ++i) {
        RunChannel channel;
        channel.DeviceIndex = 0;
        // Spreads channels over the three projects in order: with 8 channels i*3/8 gives
        // 0,0,0,1,1,1,2,2; with one channel all of them go to the first project.
        channel.ProjectIndex = i * 3 / kChannels;
        channel.State = QStringLiteral("未校准");
        channel.Offset = QStringLiteral("0");
        channel.Number = QStringLiteral("1-%1").arg(config.ChannelNumber.at(i));
        channel.Label = QStringLiteral("1-CH%1").arg(i + 1);
        channel.Unit = QStringLiteral("℃");
        context.ChannelList << channel;
    }
    context.CalibrationSource = QStringList{QStringLiteral("空")};
    // The round trip through kFormat drops the milliseconds, so the run starts on a whole second
    // two seconds from now.
    const QDateTime begin = QDateTime::fromString(QDateTime::currentDateTime().addSecs(2).toString(kFormat), kFormat);
    context.Start = begin.toString(kFormat);
    // One hour, far beyond the 120 s a run is allowed before it is ended anyway.
    context.End = begin.addSecs(3600).toString(kFormat);
    return context;
}

// The run, until killed: "H <time>" on standard output for each sample the
// run hands over for storing, written before the hand-over returns.
int runUntilKilled(QApplication& app, const QString& model)
{
    SilentPrompt prompt;
    Prompt::install(&prompt);
    // Works in the current folder, which main has set to this run's temporary folder.
    if (!TestDatabase::reset()) {
        std::fprintf(stderr, "no database\n");
        return 1;
    }
    SimInstrument* instrument = nullptr;
    if (model.startsWith(QStringLiteral("Fluke"))) {
        auto* fluke = new Sim1586A;
        fluke->setMeasureMs(10);
        instrument = fluke;
    } else {
        auto* vs = new SimScpi7731(SimScpi7731::vs());
        for (int i = 1; i <= kChannels; ++i)
            vs->setReading(i, 121.0 + i / 10.0);
        instrument = vs;
    }
    SimFaults faults;
    // Turns on the serial-line behaviour while the simulator is still reached over TCP.
    faults.serialLine = true;
    instrument->setFaults(faults);
    SimServer sim(instrument);
    if (!sim.listenTcp())
        return 1;
    SystemContext context = runContext(model, sim.tcpPort());
    ParametersOnLine dialog;
    // A direct connection runs the lambda in the emitting thread, and the flush puts the line into
    // the pipe, before the emit returns; a line still in stdio's buffer would be lost to SIGKILL
    // and the sample would not count as handed over.
    QObject::connect(
        &dialog, &ParametersOnLine::DataHandle_signals, &dialog,
        [](QDateTime time, QStringList) {
            std::printf("H %s\n", qPrintable(time.toString(kFormat)));
            std::fflush(stdout);
        },
        Qt::DirectConnection);
    dialog.SetSystemContext(&context);
    dialog.show();
    // Keeps the event loop going if the dialog's windows close; the process is meant to end only
    // by the kill.
    app.setQuitOnLastWindowClosed(false);
    QTimer confirm;
    // Every 10 ms, confirms any visible ParametersTemp window by calling its slot by name, so the
    // run never stops for input.
    QObject::connect(&confirm, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && w->inherits("ParametersTemp"))
                QMetaObject::invokeMethod(w, "pt_OK_clicked");
        }
    });
    confirm.start(10);
    return app.exec();
}

// The times of the samples the database holds for the first project.
int printStored()
{
    // Done before opening the file.
    CipherDriver::registerDriver();
    if (!DatabaseFile::open(QString::fromLatin1(DatabaseFile::DefaultFileName), TestDatabase::key())) {
        std::fprintf(stderr, "database not opened\n");
        return 1;
    }
    QList<Tool::Struct_ParametersData> rows;
    // Only the first project's rows are read; the comparison is by time string alone.
    Tool::getParametersData(rows, QStringLiteral("项目1"));
    for (const Tool::Struct_ParametersData& row : rows)
        std::printf("S %s\n", qPrintable(row.Time.toString(kFormat)));
    return 0;
}

// One child run: its folder, its process, the output gathered so far and its times on the parent's
// clock, -1 while not yet known.
struct Kill
{
    // Kept until the stored read is done; the folder goes when the entry is erased.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<QProcess> run;
    QByteArray out;
    qint64 startedMs = 0;
    qint64 firstMs = -1;
    qint64 killAtMs = -1;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Child modes: "--run folder model channels" runs until killed, "--stored folder" prints what
    // the database holds.
    if (args.size() >= 5 && args.at(1) == QLatin1String("--run")) {
        QDir::setCurrent(args.at(2));
        kChannels = std::max(1, args.at(4).toInt());
        return runUntilKilled(app, args.at(3));
    }
    if (args.size() >= 3 && args.at(1) == QLatin1String("--stored")) {
        QDir::setCurrent(args.at(2));
        return printStored();
    }
    const int kills = args.size() > 1 ? std::max(1, args.at(1).toInt()) : 100;
    const int atATime = args.size() > 2 ? std::max(1, args.at(2).toInt()) : 3;
    const QString model = args.size() > 3 ? args.at(3) : QStringLiteral("7731B-VS");
    kChannels = args.size() > 4 ? std::max(1, args.at(4).toInt()) : 8;
    std::printf("%d kills of an online run (%s, %d channels at 1 s, answers after 100-450 ms), %d at a time, "
                "each 0.2-6 s after its first sample was handed over\n",
                kills, qPrintable(model), kChannels, atATime);
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    std::vector<Kill> running;
    int started = 0;
    int done = 0;
    QMap<int, int> byLost;
    int handedTotal = 0;
    int failed = 0;
    // Keeps up to atATime children running until every kill has been counted.
    while (done < kills) {
        while (int(running.size()) < atATime && started < kills) {
            Kill kill;
            kill.dir = std::make_unique<QTemporaryDir>();
            kill.run = std::make_unique<QProcess>();
            kill.startedMs = clock.elapsed();
            kill.run->setProcessChannelMode(QProcess::SeparateChannels);
            kill.run->setStandardErrorFile(QProcess::nullDevice());
            kill.run->start(app.applicationFilePath(), {QStringLiteral("--run"), kill.dir->path(), model, QString::number(kChannels)});
            running.push_back(std::move(kill));
            ++started;
        }
        // Lets QProcess collect the children's output and state changes.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
        for (auto it = running.begin(); it != running.end();) {
            Kill& kill = *it;
            kill.out += kill.run->readAllStandardOutput();
            const qint64 now = clock.elapsed();
            if (kill.firstMs < 0 && kill.out.contains("H ")) {
                kill.firstMs = now;
                // bounded(5801) gives 0..5800, so the kill falls 200 to 6000 ms after the first
                // "H" line was seen.
                kill.killAtMs = now + 200 + QRandomGenerator::global()->bounded(5801);
            }
            const bool ended = kill.run->state() == QProcess::NotRunning;
            // Leaves the child alone while it runs, its kill time (if any) has not come, and it is
            // under 120 s old; a run that never hands over a sample is ended at 120 s.
            if (!ended && (kill.killAtMs < 0 || now < kill.killAtMs) && now - kill.startedMs < 120000) {
                ++it;
                continue;
            }
            kill.run->kill();
            kill.run->waitForFinished(10000);
            // Read again after the kill so lines written just before it still count.
            kill.out += kill.run->readAllStandardOutput();
            // A set, so repeated times count once.
            QSet<QString> handed;
            for (const QByteArray& line : kill.out.split('\n')) {
                if (line.startsWith("H "))
                    handed.insert(QString::fromUtf8(line.mid(2)));
            }
            // A fresh process opens the database as a restart after a crash would, in the killed
            // run's folder.
            QProcess stored;
            stored.setStandardErrorFile(QProcess::nullDevice());
            stored.start(app.applicationFilePath(), {QStringLiteral("--stored"), kill.dir->path()});
            stored.waitForFinished(60000);
            QSet<QString> inDatabase;
            for (const QByteArray& line : stored.readAllStandardOutput().split('\n')) {
                if (line.startsWith("S "))
                    inDatabase.insert(QString::fromUtf8(line.mid(2)));
            }
            // Such runs are left out of the counts: one that ended by itself, handed over nothing,
            // or whose database could not be read.
            if (ended || handed.isEmpty() || stored.exitCode() != 0) {
                ++failed;
                std::printf("run %d: %s\n", done + 1,
                            ended ? "ended by itself" : handed.isEmpty() ? "no sample before the kill" : "database not read");
            } else {
                // Only handed-over times missing from the database count: handed 10:00:01-03 with
                // 01 and 02 stored gives 1; stored times never handed over are ignored.
                const int lost = int((handed - inDatabase).size());
                ++byLost[lost];
                handedTotal += handed.size();
                std::printf("run %3d: killed %5.2f s after its first sample: %3d handed over, %d of them not stored\n",
                            done + 1, double(kill.killAtMs - kill.firstMs) / 1000.0, int(handed.size()), lost);
            }
            std::fflush(stdout);
            ++done;
            // erase returns the next entry, so the loop goes on without skipping.
            it = running.erase(it);
        }
    }
    std::printf("kills: %d (%d samples handed over in all, %d runs not counted)\n", kills - failed, handedTotal,
                failed);
    for (auto it = byLost.cbegin(); it != byLost.cend(); ++it)
        std::printf("  %d handed-over sample(s) missing from the database: %d kills\n", it.key(), it.value());
    std::printf("real time %.0f s\n", clock.elapsed() / 1000.0);
    return 0;
}
