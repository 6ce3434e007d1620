// Opens a stored 24-hour run of 40 channels at 1 s (86,400 rows, in a table
// holding three such runs; BENCH_CHANNELS and BENCH_ROWS change the size) on
// the verification report page, offscreen, and prints where the time goes:
//   the database read as numbers (getParametersValues, what the page reads)
//   and as texts (getParametersData) and the parts of the text read:
//   statement and decryption, column texts, splitting the values, reading
//   the times;
//   opening the page and fillChart (points and statistics a block of channels
//   at a time, one ReplaceSeries a channel) and the peak memory while opening;
//   the first paint (a grab of the chart).
// Usage: bench_report_page [picture.png]   (runs in a temporary folder; the
// picture is the page as shown, written when a path is given)
#include "BenchRun.h"
#include "ChartView.h"
#include "DatabaseFile.h"
#include "Fonts.h"
#include "Pictures.h"
#include "RunValues.h"
#include "SystemContext.h"
#include "Tool.h"
#include "VerificationReport.h"
#include "../BenchProcess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const QDateTime kStart(QDate(2026, 3, 1), QTime(0, 0));

bool storeRun(const QString& name)
{
    Tool::Struct_Parameters p;
    p.Name = name;
    p.Type = QStringLiteral("湿热灭菌F0");
    p.T0 = QStringLiteral("121");
    p.Z = QStringLiteral("10");
    p.CalcMode = QStringLiteral("整个验证周期");
    p.Start = kStart.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    p.End = kStart.addSecs(BenchRun::rows() - 1).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    p.LayoutName = QStringLiteral("空");
    BenchRun::addInstruments(p);
    p.ScanInterval = QStringLiteral("1");
    BenchRun::addChannels(p);
    if (!Tool::addParameters(p))
        return false;
    const int rowCount = BenchRun::rows();
    const int channelCount = BenchRun::channels();
    return Tool::runInTransaction([&] {
        Tool::Struct_ParametersData row;
        row.Name = name;
        for (int r = 0; r < rowCount; ++r) {
            row.Time = kStart.addSecs(r);
            row.Values.clear();
            const double plateau = 121.0 + std::sin(r / 3600.0);
            for (int c = 0; c < channelCount; ++c)
                row.Values << QString::number(plateau + c * 0.01, 'f', 3);
            if (!Tool::addParametersData(row))
                return false;
        }
        return true;
    });
}

double seconds(QElapsedTimer& timer)
{
    const double s = timer.nsecsElapsed() / 1e9;
    timer.restart();
    return s;
}

// The read taken apart step by step on the same statement.
void readParts(const QString& name)
{
    QElapsedTimer timer;
    double parts[4] = {};
    for (int step = 0; step < 4; ++step) {
        timer.restart();
        QSqlQuery query;
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("select * from ParametersData where Name = ?"));
        query.addBindValue(name);
        query.exec();
        long sink = 0;
        while (query.next()) {
            if (step == 0)
                continue;
            const QString time = query.value(1).toString();
            const QString values = query.value(2).toString();
            sink += time.size() + values.size();
            if (step >= 2)
                sink += values.split(QLatin1Char(',')).size();
            if (step >= 3)
                sink += QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid();
        }
        parts[step] = seconds(timer);
        if (sink < 0)
            std::printf("%ld\n", sink);
    }
    std::printf("  statement, decryption and stepping: %.2f s\n", parts[0]);
    std::printf("  + column texts:                     %.2f s\n", parts[1]);
    std::printf("  + splitting the values:             %.2f s\n", parts[2]);
    std::printf("  + general date parser (for scale):  %.2f s\n", parts[3]);
}

}

int main(int argc, char** argv)
{
    BenchProcess::setUp();
    QApplication app(argc, argv);
    Pictures::init();
    Fonts::install();
    const QString picture = argc > 1 ? QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath() : QString();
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
    QElapsedTimer timer;
    timer.start();
    for (const char* name : {"day1", "day2", "day3"}) {
        if (!storeRun(QString::fromLatin1(name)))
            return 1;
    }
    std::printf("stored 3 runs of %d rows x %d channels in %.1f s\n", BenchRun::rows(), BenchRun::channels(),
                seconds(timer));

    // The best of five, as other work on the machine adds noise.
    QList<Tool::Struct_ParametersData> rows;
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        rows.clear();
        timer.restart();
        Tool::getParametersData(rows, QStringLiteral("day2"));
        best = std::min(best, seconds(timer));
    }
    std::printf("getParametersData: %d rows in %.2f s (best of 5)\n", int(rows.size()), best);
    rows.clear();
    RunValues values;
    best = 1e9;
    for (int i = 0; i < 5; ++i) {
        values.clear();
        timer.restart();
        Tool::getParametersValues(values, QStringLiteral("day2"));
        best = std::min(best, seconds(timer));
    }
    std::printf("getParametersValues: %d rows in %.2f s (best of 5)\n", values.size(), best);
    values.clear();
    readParts(QStringLiteral("day2"));

    // The page's own peak: the text reads above take far more (1.4 GB at 300
    // channels) and are gone before the page opens. Writing 5 to clear_refs
    // starts the peak again from what the process holds now.
    {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    }
    std::printf("peak memory before opening: %ld MB\n", BenchProcess::peakMiB());

    SystemContext context;
    context.DataAccuracy = 2;
    VerificationReport page;
    page.SetSystemContext(&context);
    page.resize(1600, 900);
    page.show();
    QCoreApplication::processEvents();
    auto* tree = page.findChild<QTreeWidget*>(QStringLiteral("treeWidget_Device"));
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0).endsWith(QStringLiteral("day2")))
            item = tree->topLevelItem(i);
    item->setCheckState(0, Qt::Checked);
    emit tree->itemClicked(item, 0);

    timer.restart();
    page.openProject();
    const double open = seconds(timer);
    // Layout requests are posted: let them run, as the event loop would.
    QCoreApplication::processEvents();
    page.chart()->grab();
    const double paint = seconds(timer);
    page.fillChart();
    const double fill = seconds(timer);
    QCoreApplication::processEvents();
    page.chart()->grab();
    const double repaint = seconds(timer);
    std::printf("openProject (read, summary, chart set-up, fillChart): %.2f s\n", open);
    std::printf("fillChart again (points, statistics, ReplaceSeries): %.2f s\n", fill);
    std::printf("first paint after opening: %.2f s, after fillChart: %.2f s\n", paint, repaint);
    std::printf("fill + replace + paint: %.2f s\n", fill + repaint);
    std::printf("peak memory while opening: %ld MB\n", BenchProcess::peakMiB());
    if (argc > 1)
        page.grab().save(picture);

    return 0;
}
