// Prints how long storing a verification run from instrument logs takes: a
// 24-hour log of one 7731B-VS with 40 channels (86,400 rows with check
// digits) and one project, then three such instruments and three projects.
// Timed: opening the logs, every row search, the inserts and the commit.
//
// Usage: bench_log_store [--keep-tz]   (runs in a temporary folder; --keep-tz
// leaves TZ unset to show what the program's time-zone setting saves;
// BENCH_CHANNELS and BENCH_ROWS change the size)

#include "DatabaseFile.h"
#include "LoggedRunStore.h"
#include "RunRecordBuilder.h"
#include "hm7731scpi/Collection7731B_VS.h"
#include "Tool.h"
#include "../BenchProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Read once from BenchProcess before main runs.
const int Rows = BenchProcess::rows();
const int Channels = BenchProcess::channels();
const QDateTime Start(QDate(2026, 1, 1), QTime(0, 0));

// A 7731B-VS log: Record, Time, CH1(C)..CH40(C), check column; every row
// ends in the XOR of its bytes as two lowercase hex digits.
bool writeLog(const QString& path, int offset)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray header = "Record,Time";
    for (int c = 1; c <= Channels; ++c)
        header += ",CH" + QByteArray::number(c) + "(C)";
    file.write(header + ",Check(X)\n");
    QByteArray line;
    // Row r is stamped r seconds after Start plus 200 ms, so rows fall between the whole seconds
    // the store searches for.
    for (int r = 0; r < Rows; ++r) {
        line = QByteArray::number(r + 1) + ','
            + Start.addSecs(r).addMSecs(200).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1();
        for (int c = 1; c <= Channels; ++c)
            line += ',' + QByteArray::number(120.0 + offset + 0.001 * ((r + c) % 1000), 'f', 3);
        line += ',';
        // The XOR covers the whole line up to and including the comma before the check;
        // rightJustified pads a value such as 0x7 to "07".
        unsigned char x = 0;
        for (char ch : line)
            x ^= static_cast<unsigned char>(ch);
        line += QByteArray::number(x, 16).rightJustified(2, '0') + '\n';
        file.write(line);
    }
    return true;
}

Tool::Struct_ChannelConfig config()
{
    Tool::Struct_ChannelConfig c;
    c.Name = QStringLiteral("vs40");
    c.Mode = QStringLiteral("7731B-VS");
    c.Number = Channels;
    for (int ch = 1; ch <= Channels; ++ch) {
        c.ChannelNumber << QString::number(ch);
        c.ChannelType << QStringLiteral("热电偶");
        c.ChannelRange << QStringLiteral("K");
        c.ChannelWire << QStringLiteral("二线制");
        c.ChannelUnit << QStringLiteral("℃");
        // Scale factor 1 and offset 0, so stored values match the log.
        c.MX_B_M << QStringLiteral("1");
        c.MX_B_B << QStringLiteral("0");
    }
    return c;
}

LoggedRunStore::Run run(int instruments, int projects, const QString& tag)
{
    LoggedRunStore::Run r;
    r.start = Start;
    r.end = Start.addSecs(Rows - 1);
    r.interval = 1;
    for (int i = 0; i < instruments; ++i) {
        Tool::Struct_AcquisitionDevice d;
        d.Number = i + 1;
        d.Mode = QStringLiteral("7731B-VS");
        d.ScanInterval = 1;
        r.devices << d;
        r.configs << config();
        for (int ch = 1; ch <= Channels; ++ch) {
            RunChannel rc;
            rc.DeviceIndex = i;
            // Deals channels out to projects in turn across instruments: with 40 channels and 3
            // projects, the first instrument's CH1, CH2, CH3 go to projects 0, 1, 2 and the
            // second's CH1 to 40 % 3 = 1.
            rc.ProjectIndex = (i * Channels + ch - 1) % projects;
            rc.Number = QString::number(ch);
            r.channels << rc;
        }
    }
    for (int j = 0; j < projects; ++j) {
        Tool::Struct_Parameters p;
        // The tag keeps the two saves' projects apart in the one database, so the row check finds
        // only this save's rows.
        p.Name = tag + QString::number(j + 1);
        p.Start = Start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        p.End = r.end.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        r.records << p;
    }
    return r;
}

// The share of the log reading alone: open and one GetCSVData per step.
bool timeRead(const QString& log)
{
    Collection7731B_VS reader;
    QElapsedTimer timer;
    timer.start();
    if (!reader.OpenCSV(log, RunRecordBuilder::deviceChannels(config())))
        return false;
    QStringList values;
    // One lookup per second step, the times a one-second run asks for.
    for (int r = 0; r < Rows; ++r)
        if (!reader.GetCSVData(Start.addSecs(r), values))
            return false;
    reader.CloseCSV();
    std::printf("of which reading one log alone: %.2f s\n", timer.nsecsElapsed() / 1e9);
    return true;
}

bool timeSave(int instruments, int projects, const QStringList& logs, const QString& tag)
{
    LoggedRunStore store(run(instruments, projects, tag));
    QElapsedTimer timer;
    timer.start();
    // Only the first `instruments` logs are handed over.
    const LoggedRunStore::Failure failure = store.save(logs.mid(0, instruments));
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (failure != LoggedRunStore::Failure::None) {
        std::fprintf(stderr, "save failed: %d\n", int(failure));
        return false;
    }
    QList<Tool::Struct_ParametersData> rows;
    // The first project must hold exactly one row per step.
    if (!Tool::getParametersData(rows, tag + QStringLiteral("1")) || rows.size() != Rows) {
        std::fprintf(stderr, "stored %d rows instead of %d\n", rows.size(), Rows);
        return false;
    }
    std::printf("%d instrument(s) x %d channels, %d project(s), %d steps: %.2f s (%d rows, %.0f rows/s)\n",
                instruments, Channels, projects, Rows, seconds, Rows * projects, Rows * projects / seconds);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // Only "--keep-tz" as the first argument leaves TZ unset.
    BenchProcess::setUp(argc > 1 && QByteArray(argv[1]) == "--keep-tz");
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return 1;
    QString error;
    const QString key = QStringLiteral("bench-key");
    // The database is created and opened in the temporary folder before any save.
    if (!DatabaseFile::create(QLatin1String(DatabaseFile::DefaultFileName), key, &error)
        || !DatabaseFile::open(QLatin1String(DatabaseFile::DefaultFileName), key, QString(), &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 1;
    }
    QStringList logs;
    for (int i = 0; i < 3; ++i) {
        logs << dir.filePath(QStringLiteral("WiredData_%1.csv").arg(i));
        if (!writeLog(logs.last(), i))
            return 1;
    }
    std::printf("goal: one instrument, one project within 2 s\n");
    // Stops at the first failure: the single save, then the read alone, then the triple save.
    const bool ok = timeSave(1, 1, logs, QStringLiteral("single")) && timeRead(logs.first())
        && timeSave(3, 3, logs, QStringLiteral("triple"));
    DatabaseFile::close();
    BenchProcess::printPeakMemory();
    return ok ? 0 : 1;
}
