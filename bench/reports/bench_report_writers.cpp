// Writes the verification report of an in-memory 24-hour run of 40 channels
// at one sample a second (86,400 rows; BENCH_CHANNELS and BENCH_ROWS change
// the size), every page selected, and prints the
// time, the size, the peak memory and how far writing raised it over the
// peak of holding the run's numbers (the writers' own memory):
//   bench_report_writers pdf [dir]    PDF at a 60-s print interval
//   bench_report_writers excel [dir]  Excel at 1 s
// Run each format in its own process so the peak memory is its own.
#include "BenchRun.h"
#include "Fonts.h"
#include "Pictures.h"
#include "RunValues.h"
#include "VerificationReportExcel.h"
#include "VerificationReportPDF.h"
#include "../BenchProcess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cmath>
#include <cstdio>

namespace {

Tool::Struct_Parameters run(int interval)
{
    Tool::Struct_Parameters p;
    p.Name = QStringLiteral("24h");
    p.Type = QStringLiteral("湿热灭菌F0");
    p.T0 = QStringLiteral("121");
    p.Z = QStringLiteral("10");
    p.CalcMode = QStringLiteral("最高温度>xx");
    p.CalcValue = QStringLiteral("120");
    p.ScanInterval = QString::number(interval);
    BenchRun::addInstruments(p);
    BenchRun::addChannels(p);
    return p;
}

// The numbers as the report page reads them from the stored texts.
RunValues rows(int every)
{
    const QDateTime start(QDate(2026, 3, 1), QTime(0, 0));
    const int rowCount = BenchRun::rows();
    const int channelCount = BenchRun::channels();
    RunValues values;
    values.reserve(rowCount / every + 1, channelCount);
    for (int r = 0; r < rowCount; r += every) {
        const double plateau = 121.0 + std::sin(r / 3600.0);
        QStringList texts;
        for (int c = 0; c < channelCount; ++c)
            texts << QString::number(plateau + c * 0.01, 'f', 2);
        values.append(start.addSecs(r), texts.join(QLatin1Char(',')));
    }
    return values;
}

QList<ReportSegment> groups()
{
    ReportSegment s;
    s.Count = QStringLiteral("1");
    s.Starts << QDateTime(QDate(2026, 3, 1), QTime(0, 0));
    // The whole run, however long it is.
    s.Ends << QDateTime(QDate(2026, 3, 1), QTime(0, 0)).addSecs(BenchRun::rows());
    s.Remarks << QStringLiteral("全程");
    return QList<ReportSegment>{s, s, s, s, s, s};
}

}

int main(int argc, char** argv)
{
    BenchProcess::setUp();
    QApplication app(argc, argv);
    Pictures::init();
    Fonts::install();
    const bool pdf = argc > 1 && QByteArray(argv[1]) == "pdf";
    const QDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath());
    const int every = pdf ? 60 : 1;
    const QList<bool> pages{true, true, true, true, true, true, true, true};
    const QImage chart(1600, 900, QImage::Format_RGB32);
    const auto stored = rows(every);
    const long before = BenchProcess::peakMiB();
    std::printf("rows: %d, peak before writing: %ld MB\n", int(stored.size()), before);
    QElapsedTimer timer;
    timer.start();
    bool ok = false;
    QString path;
    if (pdf) {
        path = dir.filePath(QStringLiteral("bench-report.pdf"));
        VerificationReportPDF writer(path);
        writer.setReportData(2, false, pages, run(every), stored, groups(), QStringLiteral("V1.1.9"));
        writer.setPrintSettings(true, true, QStringLiteral("bench"));
        writer.setAutograph(QStringLiteral("全部手签"), QString(), QString(), QString(), QString());
        ok = writer.writeHomePage(false, {}) && writer.writeLayout(QString(), QString()) && writer.writeTables()
             && writer.writeTrendChart(chart);
        ok = writer.closeReport() && ok;
        std::printf("PDF: %s, %d pages\n", ok ? "written" : "FAILED", writer.totalPages());
    } else {
        path = dir.filePath(QStringLiteral("bench-report.xlsx"));
        VerificationReportExcel writer(path);
        writer.setReportData(2, pages, run(every), stored, groups(), QStringLiteral("V1.1.9"));
        writer.setPrintSettings(true, true, QStringLiteral("bench"));
        writer.setAutograph(QStringLiteral("全部手签"), QString(), QString(), QString(), QString());
        ok = writer.writeHomePage(false, {}) && writer.writeLayout(QString(), QString())
             && writer.writeTrendChart(chart) && writer.writeTables() && writer.saveReport();
        std::printf("Excel: %s\n", ok ? "written" : "FAILED");
    }
    std::printf("time: %.2f s, size: %.1f MB, peak memory: %ld MB, growth over the input: %ld MB\n",
                timer.elapsed() / 1000.0, QFileInfo(path).size() / 1048576.0, BenchProcess::peakMiB(),
                BenchProcess::peakMiB() - before);
    QFile::remove(path);
    return ok ? 0 : 1;
}
