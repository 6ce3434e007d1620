// Writes the verification report of an in-memory 24-hour run of 40 channels
// at one sample a second (86,400 rows; BENCH_CHANNELS and BENCH_ROWS change
// the size), every page selected, and prints the
// time, the size and the peak memory:
//   bench_report_writers pdf [dir]    PDF at a 60-s print interval
//   bench_report_writers excel [dir]  Excel at 1 s
// Run each format in its own process so the peak memory is its own.
// After the Excel report, libxlsxwriter alone writes the same cells again
// (read back from the report) and the two times are compared; both
// workbooks' cells are counted and their parts compared. BENCH_KEEP_FILES
// keeps the files written in dir.
#include "BenchRun.h"
#include "Fonts.h"
#include "Pictures.h"
#include "VerificationReportExcel.h"
#include "VerificationReportPDF.h"
#include "Stopwatch.h"
#include "XlsxReplay.h"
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

// One row every `every` seconds from midnight: 86,400 rows at every 60 give 1,440 rows, at every 1
// all of them. Each channel's value is a plateau swinging between 120 and 122 over the day, plus
// 0.01 per channel index, with two decimals; at r = 0, channel 3 reads 121.03.
QList<Tool::Struct_ParametersData> rows(int every)
{
    const QDateTime start(QDate(2026, 3, 1), QTime(0, 0));
    const int rowCount = BenchRun::rows();
    const int channelCount = BenchRun::channels();
    QList<Tool::Struct_ParametersData> list;
    // Only capacity: when rows() is not a multiple of every, the loop makes one row more than
    // this.
    list.reserve(rowCount / every);
    for (int r = 0; r < rowCount; r += every) {
        Tool::Struct_ParametersData row;
        row.Time = start.addSecs(r);
        const double plateau = 121.0 + std::sin(r / 3600.0);
        for (int c = 0; c < channelCount; ++c)
            row.Values << QString::number(plateau + c * 0.01, 'f', 2);
        list << row;
    }
    return list;
}

// Six copies of one segment that spans the whole run, from midnight to midnight plus rows()
// seconds (the next midnight at 86,400 rows), with count 1.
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

// libxlsxwriter alone on the cells of the report at path, its time in
// *time; false unless it wrote the same cells.
bool writeWithLibraryAlone(const QString& path, const QString& plain, Stopwatch* time)
{
    // Reads the report back at path and writes plain with the library alone; only the library's
    // own calls are on its watch.
    XlsxReplay replay;
    if (!replay.replay(path, plain)) {
        std::printf("libxlsxwriter alone: FAILED: %s\n", qPrintable(replay.errorText()));
        return false;
    }
    *time = replay.time();
    std::printf("libxlsxwriter alone, same cells, library calls only: wall (processor) time %.2f (%.2f) s, "
                "of it closing %.2f (%.2f) s; size: %.1f MB\n",
                replay.time().seconds(), replay.time().cpuSeconds(), replay.closing().seconds(),
                replay.closing().cpuSeconds(), QFileInfo(plain).size() / 1048576.0);
    QString error;
    // Both counts share one error string, so a failure in either ends the comparison. A differing
    // number of sheets also fails, then with possibly empty error text.
    const QList<XlsxReplay::SheetCount> ours = XlsxReplay::count(path, &error);
    const QList<XlsxReplay::SheetCount> theirs = XlsxReplay::count(plain, &error);
    if (!error.isEmpty() || ours.size() != theirs.size()) {
        std::printf("cell count: FAILED: %s\n", qPrintable(error));
        return false;
    }
    // Index 0 sums the report, index 1 the library's workbook; the totals cover texts, blanks,
    // numbers and merges.
    XlsxReplay::SheetCount total[2];
    for (int i = 0; i < ours.size(); ++i) {
        // Sheets are paired by position, not by name.
        const XlsxReplay::SheetCount* both[2] = {&ours.at(i), &theirs.at(i)};
        for (int k = 0; k < 2; ++k) {
            const XlsxReplay::SheetCount& c = *both[k];
            std::printf("  %s: %lld cells (%lld text, %lld blank, %lld number), %lld merged, %lld row heights, "
                        "sheet %s\n",
                        k == 0 ? "report " : "library", c.cells(), c.Texts, c.Blanks, c.Numbers, c.Merges,
                        c.RowHeights, qPrintable(c.Name));
            total[k].Texts += c.Texts;
            total[k].Blanks += c.Blanks;
            total[k].Numbers += c.Numbers;
            total[k].Merges += c.Merges;
        }
    }
    for (int k = 0; k < 2; ++k)
        std::printf("  all sheets %s: %lld cells (%lld text, %lld blank, %lld number), %lld merged\n",
                    k == 0 ? "report " : "library", total[k].cells(), total[k].Texts, total[k].Blanks,
                    total[k].Numbers, total[k].Merges);
    // The error is still empty here, since any count error returned above, so a non-empty error
    // comes from this call alone.
    const QStringList differing = XlsxReplay::differingParts(path, plain, &error);
    if (!error.isEmpty())
        std::printf("parts: FAILED: %s\n", qPrintable(error));
    else
        std::printf("parts differing from the report's (docProps/core.xml, the creation time, left out): %s\n",
                    differing.isEmpty() ? "none" : qPrintable(differing.join(QStringLiteral(", "))));
    // The cell counts are only printed; success rests on the parts alone, with none differing and
    // no error.
    return error.isEmpty() && differing.isEmpty();
}

}

int main(int argc, char** argv)
{
    BenchProcess::setUp();
    QApplication app(argc, argv);
    Pictures::init();
    Fonts::install();
    // Any first argument other than "pdf", or none at all, selects Excel.
    const bool pdf = argc > 1 && QByteArray(argv[1]) == "pdf";
    const QDir dir(argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath());
    // The PDF takes one row a minute, Excel every second.
    const int every = pdf ? 60 : 1;
    // Eight flags, all true: every page of the report selected.
    const QList<bool> pages{true, true, true, true, true, true, true, true};
    const QImage chart(1600, 900, QImage::Format_RGB32);
    // The rows are built before the watch starts, so their making is not timed; the peak printed
    // next is the memory they take.
    auto stored = rows(every);
    std::printf("rows: %d, peak before writing: %ld MB\n", int(stored.size()), BenchProcess::peakMiB());
    QElapsedTimer timer;
    timer.start();
    bool ok = false;
    QString path;
    double excelCpu = 0;
    if (pdf) {
        path = dir.filePath(QStringLiteral("bench-report.pdf"));
        VerificationReportPDF writer(path);
        writer.setReportData(2, false, pages, run(every), stored, groups(), QStringLiteral("V1.1.9"));
        writer.setPrintSettings(true, true, QStringLiteral("bench"));
        writer.setAutograph(QStringLiteral("全部手签"), QString(), QString(), QString(), QString());
        // The first write that fails skips the rest.
        ok = writer.writeHomePage(false, {}) && writer.writeLayout(QString(), QString()) && writer.writeTables()
             && writer.writeTrendChart(chart);
        // closeReport stands first so it runs even when a write failed.
        ok = writer.closeReport() && ok;
        std::printf("PDF: %s, %d pages\n", ok ? "written" : "FAILED", writer.totalPages());
    } else {
        path = dir.filePath(QStringLiteral("bench-report.xlsx"));
        // Each part of the Excel report on its own watch, in wall and
        // processor time, to set beside libxlsxwriter's.
        Stopwatch parts[3];
        {
            // parts[0] is the report data, parts[1] the sheets, parts[2] the saving. The writer
            // lives in this block, so its destruction falls inside timer's wall time but outside
            // every part.
            parts[0].start();
            VerificationReportExcel writer(path);
            writer.setReportData(2, pages, run(every), stored, groups(), QStringLiteral("V1.1.9"));
            parts[0].stop();
            parts[1].start();
            writer.setPrintSettings(true, true, QStringLiteral("bench"));
            writer.setAutograph(QStringLiteral("全部手签"), QString(), QString(), QString(), QString());
            // Unlike the PDF, the trend chart is written before the tables.
            ok = writer.writeHomePage(false, {}) && writer.writeLayout(QString(), QString())
                 && writer.writeTrendChart(chart) && writer.writeTables();
            parts[1].stop();
            parts[2].start();
            // Saving is tried even after a failed write, and its result is kept only along with
            // the earlier one.
            ok = writer.saveReport() && ok;
            parts[2].stop();
        }
        // Processor time summed over the three parts, set beside the library's processor time
        // below.
        excelCpu = parts[0].cpuSeconds() + parts[1].cpuSeconds() + parts[2].cpuSeconds();
        std::printf("Excel: %s; wall (processor) time: report data %.2f (%.2f) s, sheets %.2f (%.2f) s, "
                    "closing %.2f (%.2f) s, all %.2f (%.2f) s\n",
                    ok ? "written" : "FAILED", parts[0].seconds(), parts[0].cpuSeconds(), parts[1].seconds(),
                    parts[1].cpuSeconds(), parts[2].seconds(), parts[2].cpuSeconds(),
                    parts[0].seconds() + parts[1].seconds() + parts[2].seconds(), excelCpu);
    }
    // Wall time of the whole writing, from before the writer was made until it was gone, for
    // either format.
    const double seconds = timer.elapsed() / 1000.0;
    std::printf("time: %.2f s, size: %.1f MB, peak memory: %ld MB\n", seconds, QFileInfo(path).size() / 1048576.0,
                BenchProcess::peakMiB());
    // Flushed so these figures are out before the replay runs.
    std::fflush(stdout);
    const bool keep = qEnvironmentVariableIsSet("BENCH_KEEP_FILES");
    if (ok && !pdf) {
        // The rows are released, as the replay reads the cells back from the written file.
        stored = {};
        const QString plain = dir.filePath(QStringLiteral("bench-libxlsxwriter.xlsx"));
        Stopwatch alone;
        // ok now also carries the comparison, so parts that differ make the exit code 1.
        ok = writeWithLibraryAlone(path, plain, &alone);
        // For example, 10 s for the report against 4 s for the library alone prints a ratio of
        // 2.50.
        if (ok)
            std::printf("Excel / libxlsxwriter alone: wall %.2f s / %.2f s = %.2f, processor %.2f s / %.2f s = %.2f\n",
                        seconds, alone.seconds(), seconds / alone.seconds(), excelCpu, alone.cpuSeconds(),
                        excelCpu / alone.cpuSeconds());
        // Without BENCH_KEEP_FILES both workbooks are removed, even when the comparison failed.
        if (!keep)
            QFile::remove(plain);
    }
    if (!keep)
        QFile::remove(path);
    // 0 only when the report was written and, for Excel, the library's workbook matched it part
    // for part.
    return ok ? 0 : 1;
}
