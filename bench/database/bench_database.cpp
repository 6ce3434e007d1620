// Prints how fast the database layer stores and reads verification samples:
// single inserts of 40-value rows, the same inside one transaction, and the
// read of one 24-hour project (86,400 rows) out of a table holding three.
//
// Usage: bench_database [single-insert-count]   (runs in a temporary folder)

#include "DatabaseFile.h"
#include "Tool.h"
#include "../BenchProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

namespace {

const int SamplesPerDay = 86400;
const int Channels = 40;

// Channel c at second s reads 121.000 + 0.001 x ((s + c) mod 1000). For example, second 5, channel
// 3 gives 121.008.
Tool::Struct_ParametersData sample(const QString& name, const QDateTime& start, int second)
{
    Tool::Struct_ParametersData row;
    row.Name = name;
    row.Time = start.addSecs(second);
    // Reserves room for the 40 values before they are appended.
    row.Values.reserve(Channels);
    for (int channel = 0; channel < Channels; ++channel)
        row.Values << QString::number(121.0 + 0.001 * ((second + channel) % 1000), 'f', 3);
    return row;
}

bool insertDay(const QString& name, const QDateTime& start)
{
    // The lambda returns false at the first insert that fails, and that result is passed back
    // through runInTransaction.
    return Tool::runInTransaction([&] {
        for (int second = 0; second < SamplesPerDay; ++second) {
            if (!Tool::addParametersData(sample(name, start, second)))
                return false;
        }
        return true;
    });
}

void print(const char* line)
{
    std::fputs(line, stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    BenchProcess::setUp();
    QCoreApplication app(argc, argv);
    // The optional first argument sets how many single inserts are timed; without it, 1000 are.
    const int singles = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir::setCurrent(dir.path()))
        return 1;
    const QString key = QStringLiteral("bench-key");
    QString error;
    if (!DatabaseFile::create(QLatin1String(DatabaseFile::DefaultFileName), key, &error)
        || !DatabaseFile::open(QLatin1String(DatabaseFile::DefaultFileName), key, QString(), &error)) {
        std::fprintf(stderr, "database: %s\n", qPrintable(error));
        return 1;
    }
    const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));

    QElapsedTimer timer;
    timer.start();
    // Each insert runs outside any transaction, so each one commits on its own.
    for (int i = 0; i < singles; ++i) {
        if (!Tool::addParametersData(sample(QStringLiteral("single"), start, i)))
            return 1;
    }
    const double singleSeconds = timer.nsecsElapsed() / 1e9;
    print(qPrintable(QStringLiteral("single inserts (40 values, own commit each): %1 rows/s (%2 rows in %3 s)\n")
                         .arg(singles / singleSeconds, 0, 'f', 0).arg(singles).arg(singleSeconds, 0, 'f', 2)));
    // Removes the single rows, so the later read faces only the three projects.
    Tool::deleteParametersData(QStringLiteral("single"));

    timer.restart();
    if (!insertDay(QStringLiteral("project A"), start))
        return 1;
    const double batchSeconds = timer.nsecsElapsed() / 1e9;
    print(qPrintable(QStringLiteral("inserts inside one transaction: %1 rows/s (%2 rows in %3 s)\n")
                         .arg(SamplesPerDay / batchSeconds, 0, 'f', 0).arg(SamplesPerDay).arg(batchSeconds, 0, 'f', 2)));
    // Projects B and C share A's timestamps, so the read has to pick project B by name out of
    // 259,200 rows.
    if (!insertDay(QStringLiteral("project B"), start) || !insertDay(QStringLiteral("project C"), start))
        return 1;

    QList<Tool::Struct_ParametersData> rows;
    timer.restart();
    // The benchmark fails unless exactly one day's 86,400 rows come back.
    if (!Tool::getParametersData(rows, QStringLiteral("project B")) || rows.size() != SamplesPerDay)
        return 1;
    const double readSeconds = timer.nsecsElapsed() / 1e9;
    print(qPrintable(QStringLiteral("read one project by name (%1 of %2 rows): %3 s\n")
                         .arg(rows.size()).arg(3 * SamplesPerDay).arg(readSeconds, 0, 'f', 2)));

    DatabaseFile::close();
    return 0;
}
