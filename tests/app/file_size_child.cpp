// The child of tst_FileSizeLimit: one write of the program's under the
// file-size limit its parent set, then a line saying how it went:
//   file_size_child pdf|xlsx PATH        a verification report at PATH
//   file_size_child database PATH KEY    an audit entry in the database
// Like the program, it first calls FileSizeSignal::ignore(), unless its
// first argument is "--as-before", which leaves SIGXFSZ as the parent gave it.
// The report fixture's table helpers are Qt Test's.
#include <QtTest>

#include "DatabaseFile.h"
#include "FileSizeSignal.h"
#include "Fonts.h"
#include "ReportFixture.h"
#include "Tool.h"
#include "VerificationReportExcel.h"
#include "VerificationReportPDF.h"

#include <QApplication>

#include <cstdio>
#include <cstring>

using namespace ReportFixture;

namespace {

Report report()
{
    Report r;
    r.run = run(3);
    r.rows = rows(300, 3, 60, [](int row, int c) { return 121.0 + row * 0.01 + c; });
    const ReportSegment whole = segment({{start(), start().addSecs(299 * 60)}});
    r.groups = QList<ReportSegment>{whole, whole, whole, whole, whole, whole};
    r.pages = pages({1, 2, 3, 4, 5, 6, 7});
    r.layout = layoutText(QSize(200, 150));
    return r;
}

// The report worker's order of calls.
QString writeReport(const QString& format, const QString& path)
{
    const Report r = report();
    const RunValues values = RunValues::fromRecords(r.rows);
    const QImage chart(800, 400, QImage::Format_RGB32);
    if (format == QLatin1String("pdf")) {
        VerificationReportPDF pdf(path);
        pdf.setReportData(2, true, r.pages, r.run, values, r.groups, QStringLiteral("V1.1.9"));
        pdf.setPrintSettings(true, true, QStringLiteral("测试公司"));
        pdf.setAutograph(r.autograph, QString(), QString(), QString(), QString());
        const bool drawn = pdf.writeHomePage(true, r.device) && pdf.writeLayout(QStringLiteral("布点1"), r.layout)
                           && pdf.writeTables() && pdf.writeTrendChart(chart);
        return pdf.closeReport() && drawn ? QStringLiteral("written") : QStringLiteral("refused: ") + pdf.fileError();
    }
    VerificationReportExcel excel(path);
    excel.setReportData(2, r.pages, r.run, values, r.groups, QStringLiteral("V1.1.9"));
    excel.setPrintSettings(true, true, QStringLiteral("测试公司"));
    excel.setAutograph(r.autograph, QString(), QString(), QString(), QString());
    const bool saved = excel.writeHomePage(true, r.device) && excel.writeLayout(QStringLiteral("布点1"), r.layout)
                       && excel.writeTrendChart(chart) && excel.writeTables() && excel.saveReport();
    return saved ? QStringLiteral("written") : QStringLiteral("refused: ") + excel.fileError();
}

QString writeDatabase(const QString& path, const QString& key)
{
    QString error;
    if (!DatabaseFile::open(path, key, QString(), &error))
        return QStringLiteral("cannot open: ") + error;
    // Long enough to need pages the file does not have yet.
    const bool stored = Tool::appendAuditLog(QStringLiteral("Admin"), QStringLiteral("系统"), QString(64 * 1024, QLatin1Char('x')));
    const QString result = stored ? QStringLiteral("written") : QStringLiteral("refused: ") + Tool::lastError();
    DatabaseFile::close();
    return result;
}

}

int main(int argc, char** argv)
{
    const bool asBefore = argc > 1 && std::strcmp(argv[1], "--as-before") == 0;
    if (!asBefore)
        FileSizeSignal::ignore();
    QApplication application(argc, argv);
    QStringList arguments = application.arguments().mid(asBefore ? 2 : 1);
    if (arguments.size() < 2)
        return 2;
    Fonts::install();
    const QString result = arguments.at(0) == QLatin1String("database")
                               ? writeDatabase(arguments.at(1), arguments.value(2))
                               : writeReport(arguments.at(0), arguments.at(1));
    std::printf("%s\n", result.toUtf8().constData());
    return 0;
}
