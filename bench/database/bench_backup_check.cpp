// Prints how long SQLite's whole check of a backup takes before a restore:
// the integrity check (every page, and every index against its table) and
// the quick check (the same pages, no index comparison), on one database of
// about BENCH_BACKUP_MB megabytes (1024 unless set) filled with verification
// runs of 40 channels a second and their audit entries, as a lab's file
// grows. Each check runs twice: the second finds the file in the page cache,
// as a restore does right after its copy.
//
// Usage: bench_backup_check   (runs in a temporary folder under TMPDIR)

#include "DatabaseFile.h"
#include "Tool.h"
#include "../BenchProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

namespace {

const int Channels = 40;
const int SamplesPerDay = 86400;

bool insertDay(const QString& name, const QDateTime& start)
{
    return Tool::runInTransaction([&] {
        Tool::Struct_ParametersData row;
        row.Name = name;
        for (int second = 0; second < SamplesPerDay; ++second) {
            row.Time = start.addSecs(second);
            row.Values.clear();
            for (int channel = 0; channel < Channels; ++channel)
                row.Values << QString::number(121.0 + 0.001 * ((second * 7 + channel * 13) % 1000), 'f', 3);
            if (!Tool::addParametersData(row))
                return false;
        }
        // A day's run leaves its entries: starts, stops, settings, exports.
        for (int entry = 0; entry < 200; ++entry) {
            if (!Tool::appendAuditLog(QStringLiteral("Admin"), QStringLiteral("验证"),
                                      QStringLiteral("%1 第%2条记录").arg(name).arg(entry)))
                return false;
        }
        return true;
    });
}

void print(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    BenchProcess::setUp();
    QCoreApplication app(argc, argv);
    const qint64 targetBytes = qint64(BenchProcess::countFromEnvironment("BENCH_BACKUP_MB", 1024)) * 1024 * 1024;
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return 1;
    const QString file = QLatin1String(DatabaseFile::DefaultFileName);
    const QString key = QStringLiteral("bench-key");
    QString error;
    if (!DatabaseFile::create(file, key, &error) || !DatabaseFile::open(file, key, QString(), &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    const QDateTime first(QDate(2026, 1, 1), QTime(0, 0));
    int days = 0;
    while (QFileInfo(file).size() < targetBytes) {
        if (!insertDay(QStringLiteral("run %1").arg(days), first.addDays(days))) {
            std::fprintf(stderr, "insert: %s\n", qPrintable(Tool::lastError()));
            return 1;
        }
        ++days;
    }
    DatabaseFile::close();
    const qint64 size = QFileInfo(file).size();
    print(QStringLiteral("database: %1 MB, %2 runs of %3 rows x %4 channels, filled in %5 s")
              .arg(size / (1024.0 * 1024.0), 0, 'f', 0)
              .arg(days)
              .arg(SamplesPerDay)
              .arg(Channels)
              .arg(timer.nsecsElapsed() / 1e9, 0, 'f', 0));

    const std::pair<const char*, DatabaseFile::Check> checks[] = {
        {"integrity_check", DatabaseFile::Check::Integrity},
        {"quick_check", DatabaseFile::Check::Quick},
    };
    for (int round = 1; round <= 2; ++round) {
        for (const auto& check : checks) {
            QString found;
            timer.restart();
            const DatabaseFile::Soundness result = DatabaseFile::checkWhole(file, key, check.second, &found);
            const double seconds = timer.nsecsElapsed() / 1e9;
            print(QStringLiteral("round %1, %2: %3 s (%4 MB/s)%5")
                      .arg(round)
                      .arg(QLatin1String(check.first))
                      .arg(seconds, 0, 'f', 1)
                      .arg(size / (1024.0 * 1024.0) / seconds, 0, 'f', 0)
                      .arg(result == DatabaseFile::Soundness::Whole ? QString()
                                                                    : QStringLiteral(", not whole: ") + found));
        }
    }
    BenchProcess::printPeakMemory();
    return 0;
}
