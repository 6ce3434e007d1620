#include "FileRefusal.h"
#include "Fonts.h"
#include "Pictures.h"
#include "ReportFiles.h"
#include "ReportFixture.h"
#include "VerificationReportExcel.h"
#include "XlsxWorkbook.h"
#include "ZipEntries.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTranslator>
#include <QtTest>

#include <cerrno>
#include <cstring>

using namespace ReportFixture;

namespace {

// The worker's order of calls, each step only after the one before succeeded.
bool write(const QString& path, const Report& r, QString* fileError = nullptr)
{
    VerificationReportExcel excel(path);
    const auto refused = qScopeGuard([&excel, fileError] {
        if (fileError)
            *fileError = excel.fileError();
    });
    excel.setReportData(2, r.pages, r.run, RunValues::fromRecords(r.rows), r.groups, QStringLiteral("V1.1.9"));
    excel.setPrintSettings(true, true, QStringLiteral("测试公司"));
    excel.setAutograph(r.autograph, QStringLiteral("张三"), QStringLiteral("2026-02-27 16:45:10"),
                       QStringLiteral("空"), QStringLiteral("2026-02-28 09:00:00"));
    return excel.writeHomePage(true, r.device) && excel.writeLayout(QStringLiteral("布点1"), r.layout)
           && excel.writeTrendChart(QImage(300, 200, QImage::Format_RGB32)) && excel.writeTables()
           && excel.saveReport();
}

QJsonObject dump(const QString& path)
{
    int code = -1;
    const QString out =
        ReportFiles::run(QStringLiteral("/usr/bin/python3"), {QStringLiteral(HM_SOURCE_DIR "/tests/reports/dump_xlsx.py"), path}, &code);
    if (code != 0)
        qWarning() << "dump_xlsx failed" << out;
    return QJsonDocument::fromJson(out.toUtf8()).object();
}

QStringList strings(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& v : value.toArray())
        list << v.toString();
    return list;
}

// Channels T01, T02 in ℃ and T03 in %RH; twelve rows a minute apart; the F
// and horizontal groups cut in two at 10:05.
Report mixed()
{
    Report r;
    r.run = run(3);
    r.run.ChannelUnit = QStringList{"℃", "℃", "%RH"};
    r.run.CalcMode = QStringLiteral("最高温度>xx");
    r.run.CalcValue = QStringLiteral("100");
    r.rows = rows(12, 3, 60, [](int row, int c) { return c == 2 ? 50.0 : 121.0 + row * 0.1 + c; });
    const ReportSegment whole = segment({{start(), start().addSecs(660)}});
    const ReportSegment two = segment({{start(), start().addSecs(300)}, {start().addSecs(360), start().addSecs(660)}});
    r.groups = QList<ReportSegment>{whole, two, whole, whole, whole, two};
    r.pages = pages({1, 2, 3, 4, 5, 6, 7});
    r.layout = layoutText(QSize(120, 80));
    r.device.Name = QStringLiteral("灭菌柜");
    r.device.Mode = QStringLiteral("XG1");
    r.device.SerialNumber = QStringLiteral("VD-9");
    return r;
}

// Six hundred rows of six channels, a layout picture and the chart: the
// library keeps some hundreds of kilobytes in the temporary folder.
Report sixHundredRows()
{
    Report r = mixed();
    r.run = run(6);
    r.run.CalcMode = QStringLiteral("最高温度>xx");
    r.run.CalcValue = QStringLiteral("100");
    r.rows = rows(600, 6, 60, [](int row, int c) { return 121.0 + (row % 50) * 0.01 + c; });
    const ReportSegment whole = segment({{start(), start().addSecs(599 * 60)}});
    r.groups = QList<ReportSegment>{whole, whole, whole, whole, whole, whole};
    r.pages = pages({1, 2, 3, 4, 5, 6, 7});
    r.layout = layoutText(QSize(400, 300));
    return r;
}

}

class tst_VerificationReportExcel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void workbook();
    void homeSheet();
    void storedWordsInEnglish();
    void tableSheets();
    void titleWidth_data();
    void titleWidth();
    void twoTemperatureUnits();
    void failures_data();
    void failures();
    void linkIsReplacedNotFollowed();
    void refusedWriteFailsTheWorkbook();
    void fullTemporaryFolder_data();
    void fullTemporaryFolder();
    void smallPictureInAFullTemporaryFolder();
    void temporaryFolderUnusable_data();
    void temporaryFolderUnusable();
    void lostPartsAreFound_data();
    void lostPartsAreFound();
    void sheetNames_data();
    void sheetNames();
    void textsKeepEveryCharacter_data();
    void textsKeepEveryCharacter();

private:
    QTemporaryDir m_dir;
    QJsonObject m_mixed;
};

void tst_VerificationReportExcel::initTestCase()
{
    Pictures::init();
    Fonts::install();
    QVERIFY(m_dir.isValid());
    m_dir.setAutoRemove(qEnvironmentVariableIsEmpty("HM_KEEP_REPORTS"));
    const QString path = m_dir.filePath(QStringLiteral("mixed.xlsx"));
    QVERIFY(write(path, mixed()));
    m_mixed = dump(path);
    QVERIFY(!m_mixed.isEmpty());
}

void tst_VerificationReportExcel::workbook()
{
    QCOMPARE(strings(m_mixed["sheets"]),
             (QStringList{"首页", "工作数据表", "温度横向分析表", "温度竖向分析表", "湿度横向分析表", "湿度竖向分析表",
                          "F值表", "F值横向分析表", "F值竖向分析表"}));
    QCOMPARE(m_mixed["active"].toString(), QStringLiteral("首页"));
    const QJsonObject package = m_mixed["package"].toObject();
    QVERIFY(package["zipError"].isNull());
    QCOMPARE(strings(package["badXml"]), QStringList());
    QCOMPARE(package["sheetsInWorkbook"].toInt(), 9);
    QCOMPARE(package["sheetsInContentTypes"].toInt(), 9);
    // Logo, layout and chart.
    QCOMPARE(package["media"].toArray().size(), 3);
    for (const QJsonValue& sheet : m_mixed["content"].toObject())
        QCOMPARE(strings(sheet.toObject()["types"]), QStringList{"str"});
}

void tst_VerificationReportExcel::homeSheet()
{
    const QJsonObject home = m_mixed["content"].toObject()["首页"].toObject();
    const QJsonObject cells = home["cells"].toObject();
    QCOMPARE(cells["A1"].toString(), QStringLiteral("验证报告"));
    QVERIFY(strings(home["merged"]).contains(QStringLiteral("A1:J1")));
    QCOMPARE(cells["A2"].toString(), QStringLiteral("OVHM Temp V1.1.9"));
    QCOMPARE(cells["D2"].toString(), QStringLiteral("测试公司"));
    QCOMPARE(cells["H2"].toString(), QStringLiteral("打印时间："));
    QCOMPARE(cells["B4"].toString(), QStringLiteral("项目A"));
    // The identification reads as the instrument register shows it.
    QStringList serials;
    for (const QJsonValue& v : cells)
        if (v.toString().contains(QStringLiteral("SIM0731V")))
            serials << v.toString();
    QCOMPARE(serials, QStringList{"OV,7731B-VS,SIM0731V,1.00"});
    QStringList texts;
    for (const QJsonValue& v : cells)
        texts << v.toString();
    for (const QString& text : {QStringLiteral("灭菌柜  VD-9"), QStringLiteral("最高温度>100℃"),
                                QStringLiteral("1.数据表"), QStringLiteral("8.F值竖向表"), QStringLiteral("张三"),
                                QStringLiteral("布点图:布点1"), QStringLiteral("趋势图:"),
                                QStringLiteral("2026-02-27 16:45:10")})
        QVERIFY2(texts.contains(text), qPrintable(text));
    // The verifier's cell carries the time he confirmed; "空" signs nothing.
    QVERIFY(!texts.contains(QStringLiteral("2026-02-28 09:00:00")));
    // Eight pages: five names on a line, then three.
    QCOMPARE(cells["A12"].toString(), QStringLiteral("报告概述:"));
    QCOMPARE(cells["A13"].toString(), QStringLiteral("1.数据表"));
    QCOMPARE(cells["I13"].toString(), QStringLiteral("5.湿度竖向表"));
    QCOMPARE(cells["A14"].toString(), QStringLiteral("6.F值表"));
    QVERIFY(!cells.contains(QStringLiteral("A15")));  // one empty row after two lines
}

// "空" is how a run stores "no calibration source": shown in the reader's
// language like every other stored word.
void tst_VerificationReportExcel::storedWordsInEnglish()
{
    QTranslator english;
    QVERIFY(english.load(QStringLiteral(HM_BINARY_DIR "/src/app/ovhm_en.qm")));
    QCoreApplication::installTranslator(&english);
    const QString path = m_dir.filePath(QStringLiteral("english.xlsx"));
    const bool written = write(path, mixed());
    QCoreApplication::removeTranslator(&english);
    QVERIFY(written);
    QStringList texts;
    const QJsonObject sheets = dump(path)["content"].toObject();
    for (const QJsonValue& sheet : sheets)
        for (const QJsonValue& v : sheet.toObject()["cells"].toObject())
            texts << v.toString();
    QVERIFY(texts.contains(QStringLiteral("1.None")));
    QVERIFY(!texts.contains(QStringLiteral("1.空")));
}

void tst_VerificationReportExcel::tableSheets()
{
    const QJsonObject content = m_mixed["content"].toObject();
    const QJsonObject work = content["工作数据表"].toObject();
    const QJsonObject cells = work["cells"].toObject();
    QCOMPARE(cells["A1"].toString(), QStringLiteral("工作数据表"));
    QCOMPARE(cells["B2"].toString(), QStringLiteral("T01(℃)"));
    QCOMPARE(cells["D2"].toString(), QStringLiteral("T03(%RH)"));
    QCOMPARE(cells["A3"].toString(), QStringLiteral("时间段1    开始"));
    QCOMPARE(cells["D3"].toString(), QStringLiteral("2026-03-01 10:00:00"));
    QCOMPARE(cells["A4"].toString(), QStringLiteral("03-01 10:00:00"));
    QCOMPARE(cells["B5"].toString(), QStringLiteral("121.10"));
    QCOMPARE(cells["A16"].toString(), QStringLiteral("时间段1    结束"));
    QVERIFY(strings(work["merged"]).contains(QStringLiteral("A3:B3")));
    // Shading follows the sheet row: 4, 9 and 14.
    QCOMPARE(work["shaded"].toObject().keys(), (QStringList{"14", "4", "9"}));
    QCOMPARE(work["shaded"].toObject()["4"].toString(), QStringLiteral("CDCDC1"));

    // Horizontal: two ranges, 10:00-10:05 (six rows) and 10:06-10:11.
    const QJsonObject horizontal = content["温度横向分析表"].toObject()["cells"].toObject();
    QCOMPARE(horizontal["B2"].toString(), QStringLiteral("最大温度"));
    QCOMPARE(horizontal["A3"].toString(), QStringLiteral("时间段1    开始"));
    QCOMPARE(horizontal["A9"].toString(), QStringLiteral("03-01 10:05:00"));
    QCOMPARE(horizontal["A10"].toString(), QStringLiteral("时间段1    结束"));
    QVERIFY(!horizontal.contains(QStringLiteral("A11")));
    QCOMPARE(horizontal["A12"].toString(), QStringLiteral("时间段2    开始"));
    QCOMPARE(horizontal["C4"].toString(), QStringLiteral("T02"));

    // Vertical (no heading row): opening, five summary rows and an empty
    // one, heading, channels, closing.
    const QJsonObject vertical = content["温度竖向分析表"].toObject();
    const QJsonObject v = vertical["cells"].toObject();
    QCOMPARE(v["A2"].toString(), QStringLiteral("时间段1    开始"));
    QCOMPARE(v["A3"].toString(), QStringLiteral("最小平均温度及通道"));
    QCOMPARE(v["C3"].toString(), QStringLiteral("T01/121.55"));
    QCOMPARE(v["A7"].toString(), QStringLiteral("全均值"));
    QVERIFY(!v.contains(QStringLiteral("A8")));
    QCOMPARE(v["A9"].toString(), QStringLiteral("通道"));
    QCOMPARE(v["A11"].toString(), QStringLiteral("T02"));
    QCOMPARE(v["B11"].toString(), QStringLiteral("123.10"));
    QCOMPARE(v["A12"].toString(), QStringLiteral("时间段1    结束"));
    QVERIFY(strings(vertical["merged"]).contains(QStringLiteral("C3:D3")));

    // F: one row per F range, the values at its last row. Range 1 is six
    // rows of 121.0..121.5 (T01), from the first row on (above 100).
    const QJsonObject f = content["F值表"].toObject()["cells"].toObject();
    QCOMPARE(f["A4"].toString(), QStringLiteral("03-01 10:05:00"));
    QCOMPARE(f["B4"].toString(), QStringLiteral("6.36"));  // 1 + 10^0.01 + ... + 10^0.05
    QCOMPARE(f["A5"].toString(), QStringLiteral("时间段1    结束"));
    QCOMPARE(f["A7"].toString(), QStringLiteral("时间段2    开始"));
    QCOMPARE(f["A8"].toString(), QStringLiteral("03-01 10:11:00"));
    QVERIFY(!f.contains(QStringLiteral("D2")));  // %RH has no F value
}

void tst_VerificationReportExcel::titleWidth_data()
{
    QTest::addColumn<int>("channels");
    QTest::addColumn<QString>("merged");
    QTest::addColumn<QString>("lastWide");
    QTest::newRow("3 channels") << 3 << "A1:H1" << "H";
    QTest::newRow("12 channels") << 12 << "A1:M1" << "M";
}

void tst_VerificationReportExcel::titleWidth()
{
    QFETCH(int, channels);
    QFETCH(QString, merged);
    QFETCH(QString, lastWide);
    Report r;
    r.run = run(channels);
    r.rows = rows(2, channels, 60, [](int, int) { return 1.0; });
    r.groups = groups(segment({{start(), start().addSecs(60)}}));
    r.pages = pages({});
    const QString path = m_dir.filePath(QStringLiteral("width%1.xlsx").arg(channels));
    QVERIFY(write(path, r));
    const QJsonObject work = dump(path)["content"].toObject()["工作数据表"].toObject();
    QVERIFY(strings(work["merged"]).contains(merged));
    const QJsonObject widths = work["widths"].toObject();
    QVERIFY(qAbs(widths["A"].toDouble() - 24.7) < 1.0);
    QVERIFY(qAbs(widths[lastWide].toDouble() - 16.7) < 1.0);
    const QString after(QChar(lastWide.at(0).unicode() + 1));
    QVERIFY2(!widths.contains(after), qPrintable(after));
}

void tst_VerificationReportExcel::twoTemperatureUnits()
{
    Report r;
    r.run = run(2);
    r.run.ChannelUnit = QStringList{"℉", "℃"};
    r.rows = rows(3, 2, 60, [](int, int c) { return c == 0 ? 249.8 : 121.0; });
    r.groups = groups(segment({{start(), start().addSecs(120)}}));
    r.pages = pages({1, 2, 3, 4, 5});
    const QString path = m_dir.filePath(QStringLiteral("units.xlsx"));
    QVERIFY(write(path, r));
    const QJsonObject out = dump(path);
    QCOMPARE(strings(out["sheets"]),
             (QStringList{"首页", "工作数据表", "温度(℉)横向分析表", "温度(℉)竖向分析表", "温度(℃)横向分析表",
                          "温度(℃)竖向分析表", "F值表"}));
    QCOMPARE(out["content"].toObject()["温度(℉)横向分析表"].toObject()["cells"].toObject()["A1"].toString(),
             QStringLiteral("温度(℉)横向分析表"));
    // F of the ℉ channel from its readings in ℃: three minutes at 121.0 ℃.
    QCOMPARE(out["content"].toObject()["F值表"].toObject()["cells"].toObject()["B4"].toString(),
             QStringLiteral("3.00"));
}

void tst_VerificationReportExcel::failures_data()
{
    failureRows();
}

void tst_VerificationReportExcel::linkIsReplacedNotFollowed()
{
    Report r = mixed();
    QTemporaryDir dir;
    checkLinkReplaced(dir, QStringLiteral("xlsx"), [&](const QString& path) { return write(path, r); });
}

void tst_VerificationReportExcel::failures()
{
    QFETCH(QString, what);
    Report r = mixed();
    QTemporaryDir dir;
    const QString path = failureTarget(dir, what, QStringLiteral("xlsx"), r);
    checkFailedWrite(dir, path, what, [&] { return write(path, r); });
}

void tst_VerificationReportExcel::refusedWriteFailsTheWorkbook()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("refused.xlsx"));
    {
        XlsxWorkbook book(path);
        const XlsxWorkbook::Format plain;
        QVERIFY(book.addSheet(QStringLiteral("一")));
        QVERIFY(book.writeText(5, 1, QStringLiteral("five"), plain));
        // Constant memory: a row above the current one can no longer be written.
        QVERIFY(!book.writeText(3, 1, QStringLiteral("three"), plain));
        QVERIFY(!book.ok());
        QVERIFY(!book.writeText(6, 1, QStringLiteral("six"), plain));
        QVERIFY(!book.save());
    }
    QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

void tst_VerificationReportExcel::fullTemporaryFolder_data()
{
    QTest::addColumn<int>("room");  // kilobytes left free in the temporary folder
    QTest::addColumn<bool>("whileClosing");  // filled by another program once the room was found
    QTest::addColumn<bool>("whole");
    // The report keeps some 770 kB of rows there and needs about as much
    // again while closing: full at its pictures, early and late in its rows,
    // at the rows' last flush, without the room to close, and with room
    // enough.
    QTest::newRow("full at the first picture") << 0 << false << false;
    QTest::newRow("full early in the rows") << 64 << false << false;
    QTest::newRow("full halfway through the rows") << 384 << false << false;
    QTest::newRow("full at the last rows") << 768 << false << false;
    QTest::newRow("full while closing") << 960 << false << false;
    QTest::newRow("room enough") << 4096 << false << true;
    // Another program takes the room the closing was found to have: the
    // library's parts come out empty or cut in a package that looks whole.
    QTest::newRow("filled up while closing") << 0 << true << false;
    QTest::newRow("filled to 64 kB while closing") << 64 << true << false;
}

// The temporary folder, where the library keeps rows, pictures and the
// parts it assembles while closing, fills up while the report's own disk
// has room: wherever in the workbook that happens, the report is refused
// with the folder and the system's reason, the earlier report stays byte
// for byte and nothing is left in either folder. With room enough the
// workbook is written whole.
void tst_VerificationReportExcel::fullTemporaryFolder()
{
    QFETCH(int, room);
    QFETCH(bool, whileClosing);
    QFETCH(bool, whole);
    QTemporaryDir dir;
    FileRefusal refused(FileRefusal::fullTemporaryFolder(), dir.path(), QStringLiteral("report.xlsx"));
    if (!refused.unavailable().isEmpty())
        QSKIP(qPrintable(refused.unavailable()));
    QVERIFY(refused.ready());
    const QStringList before = refused.entries();
    bool filled = false;
    const auto noHook = qScopeGuard([] { XlsxWorkbook::setClosingHook(nullptr); });
    if (whileClosing)
        XlsxWorkbook::setClosingHook([&] { filled = refused.fillDisk(qint64(room) * 1024); });
    else
        QVERIFY(filled = refused.fillDisk(qint64(room) * 1024));
    QString error;
    const bool written = write(refused.path(), sixHundredRows(), &error);
    refused.freeDisk();
    QVERIFY(filled);
    if (whole) {
        QVERIFY2(written, qPrintable(error));
        const QJsonObject package = dump(refused.path())["package"].toObject();
        QVERIFY(package["zipError"].isNull());
        QCOMPARE(strings(package["badXml"]), QStringList());
        return;
    }
    QVERIFY(!written);
    QVERIFY2(QRegularExpression(QStringLiteral("^%1$").arg(refused.reason())).match(error).hasMatch(),
             qPrintable(error));
    QVERIFY(refused.earlierKept());
    QCOMPARE(refused.entries(), before);
}

// A picture smaller than the library's file buffer reaches its temporary
// file only when the library reads it back, and then not at all: the
// picture is refused for the full folder, not blamed on the data.
void tst_VerificationReportExcel::smallPictureInAFullTemporaryFolder()
{
    QTemporaryDir dir;
    FileRefusal refused(FileRefusal::fullTemporaryFolder(), dir.path(), QStringLiteral("report.xlsx"));
    if (!refused.unavailable().isEmpty())
        QSKIP(qPrintable(refused.unavailable()));
    QVERIFY(refused.ready());
    const QStringList before = refused.entries();
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    XlsxWorkbook book(refused.path());
    QVERIFY(book.addSheet(QStringLiteral("首页")));
    QVERIFY(refused.fillDisk(0));
    QVERIFY(!book.insertImage(0, 0, picture));
    refused.freeDisk();
    QVERIFY(!book.save());
    QVERIFY2(QRegularExpression(QStringLiteral("^%1$").arg(refused.reason())).match(book.fileError()).hasMatch(),
             qPrintable(book.fileError()));
    QVERIFY(refused.earlierKept());
    QCOMPARE(refused.entries(), before);
}

void tst_VerificationReportExcel::temporaryFolderUnusable_data()
{
    QTest::addColumn<QString>("temporary");  // what TMPDIR names, in the test's folder
    QTest::addColumn<int>("reason");
    QTest::newRow("a folder that does not exist") << "missing" << ENOENT;
    QTest::newRow("a file") << "plain" << ENOTDIR;
}

// TMPDIR names something that is no folder: the report is refused naming
// it as the user gave it, with the system's reason, and nothing is left.
void tst_VerificationReportExcel::temporaryFolderUnusable()
{
    QFETCH(QString, temporary);
    QFETCH(int, reason);
    QTemporaryDir dir;
    QFile plain(dir.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString path = dir.filePath(QStringLiteral("report.xlsx"));
    const QString folder = dir.filePath(temporary);
    const bool had = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray was = qgetenv("TMPDIR");
    const auto restore = qScopeGuard([had, was] { had ? qputenv("TMPDIR", was) : qunsetenv("TMPDIR"); });
    qputenv("TMPDIR", QFile::encodeName(folder));
    QString error;
    QVERIFY(!write(path, sixHundredRows(), &error));
    QCOMPARE(error, QStringLiteral("临时文件夹%1：%2").arg(folder, QString::fromLocal8Bit(std::strerror(reason))));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("plain")});
}

void tst_VerificationReportExcel::lostPartsAreFound_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("whole");
    QTest::newRow("rewritten as it was") << "xl/worksheets/sheet2.xml" << "same" << true;
    QTest::newRow("content types empty") << "[Content_Types].xml" << "empty" << false;
    QTest::newRow("package relations empty") << "_rels/.rels" << "empty" << false;
    QTest::newRow("sheet cut at 4 kB") << "xl/worksheets/sheet2.xml" << "cut:4096" << false;
    QTest::newRow("sheet cut in its last bytes") << "xl/worksheets/sheet2.xml" << "cut:-1" << false;
    QTest::newRow("sheet lost 4 kB in its middle") << "xl/worksheets/sheet2.xml" << "lose:4096:4096" << false;
    // Blocks lost where the sheet nests the same on both sides: whole rows
    // gone, or a value's text run on into another's (a number changed).
    QTest::newRow("sheet lost whole rows") << "xl/worksheets/sheet2.xml" << "lose:rows" << false;
    QTest::newRow("sheet lost from one value into another") << "xl/worksheets/sheet2.xml" << "lose:values" << false;
    QTest::newRow("theme cut at 4 kB") << "xl/theme/theme1.xml" << "cut:4096" << false;
    QTest::newRow("picture cut") << "xl/media/image1.png" << "cut:100" << false;
    QTest::newRow("picture left out") << "xl/media/image2.png" << "drop" << false;
}

// What a temporary file the library never checked leaves in a zip that is
// itself well formed: each is found before the workbook may take the
// report's place, and the part named.
void tst_VerificationReportExcel::lostPartsAreFound()
{
    QFETCH(QString, part);
    QFETCH(QString, how);
    QFETCH(bool, whole);
    QTemporaryDir dir;
    const QString written = dir.filePath(QStringLiteral("written.xlsx"));
    QVERIFY(write(written, sixHundredRows()));
    ZipEntries package(written);
    QList<QByteArray> pictures;
    QByteArray content;
    // Each sheet's rows as the writer left them, found here by their tags.
    QList<qint64> sheetData;
    for (const ZipEntries::Entry& entry : package.entries()) {
        if (entry.Name.startsWith("xl/media/"))
            pictures << package.readAll(entry.Name);
        if (entry.Name == part.toUtf8())
            content = package.readAll(entry.Name);
        if (entry.Name == "xl/worksheets/sheet" + QByteArray::number(sheetData.size() + 1) + ".xml") {
            const QByteArray sheet = package.readAll(entry.Name);
            const int from = sheet.indexOf("<sheetData>");
            sheetData << (from < 0 ? 0 : sheet.indexOf("</sheetData>") - from - int(qstrlen("<sheetData>")));
        }
    }
    QVERIFY2(package.ok(), qPrintable(package.errorText()));
    QCOMPARE(pictures.size(), 3);
    QVERIFY(sheetData.size() >= 2);
    QVERIFY(content.size() > 4096 + 4096 || !how.startsWith(QLatin1String("lose")));
    if (how == QLatin1String("cut:-1"))
        how = QStringLiteral("cut:%1").arg(content.size() - 1);
    int from = -1;
    int to = -1;
    if (how == QLatin1String("lose:rows")) {
        from = content.indexOf("<row r=\"100\"");
        to = content.indexOf("<row r=\"110\"");
    } else if (how == QLatin1String("lose:values")) {
        // The sheet's values are texts of their own.
        from = content.indexOf("<t>", content.indexOf("<row r=\"100\""));
        to = content.indexOf("<t>", from + 4096);
        QVERIFY(from > 0 && to > from);
        from += 4;
        to += 5;
    }
    if (from != -1) {
        QVERIFY(from > 0 && to > from);
        how = QStringLiteral("lose:%1:%2").arg(from).arg(to - from);
    }
    const QString altered = dir.filePath(QStringLiteral("altered.xlsx"));
    int code = -1;
    const QString out = ReportFiles::run(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral(HM_SOURCE_DIR "/tests/reports/alter_xlsx.py"), written, altered, part, how}, &code);
    QVERIFY2(code == 0, qPrintable(out));
    QString found;
    QString detail;
    QCOMPARE(XlsxWorkbook::partsWhole(altered, pictures, sheetData, &found, &detail), whole);
    if (!whole)
        QCOMPARE(found, part == QLatin1String("xl/media/image2.png") ? QStringLiteral("xl/media") : part);
}

void tst_VerificationReportExcel::sheetNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stored");
    QTest::newRow("plain") << "工作数据表" << "工作数据表";
    QTest::newRow("cut to 31") << "Temperature horizontal analysis table" << "Temperature horizontal analysis";
    QTest::newRow("refused characters") << "a[b]:c*d?e/f\\g" << "a_b__c_d_e_f_g";
}

void tst_VerificationReportExcel::sheetNames()
{
    QFETCH(QString, name);
    QFETCH(QString, stored);
    QCOMPARE(XlsxWorkbook::sheetName(name), stored);
    QTemporaryDir dir;
    XlsxWorkbook book(dir.filePath(QStringLiteral("names.xlsx")));
    QVERIFY(book.addSheet(name));
    QCOMPARE(book.sheetNames(), QStringList{stored});
    QVERIFY(!book.addSheet(stored.toUpper()));  // Excel compares names without case
}

// Texts are encoded into one reused buffer: each must come out whole after a
// longer one, in every UTF-8 length, in plain and merged cells.
void tst_VerificationReportExcel::textsKeepEveryCharacter_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("ASCII") << "121.84";
    QTest::newRow("two bytes") << "±0.5 °C";
    QTest::newRow("three bytes") << "温度(℃)";
    QTest::newRow("four bytes") << QString::fromUtf8("T\xF0\x9D\x9C\x8F=134");
    QTest::newRow("empty") << "";
}

void tst_VerificationReportExcel::textsKeepEveryCharacter()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("texts.xlsx"));
    {
        XlsxWorkbook book(path);
        const XlsxWorkbook::Format plain;
        QVERIFY(book.addSheet(QStringLiteral("一")));
        QVERIFY(book.writeText(1, 1, QStringLiteral("a longer text written before, 温度"), plain));
        QVERIFY(book.writeText(2, 1, text, plain));
        QVERIFY(book.mergeText(3, 1, 2, text, plain));
        QVERIFY(book.save());
    }
    const QJsonObject cells = dump(path)["content"].toObject()["一"].toObject()["cells"].toObject();
    QCOMPARE(cells["A1"].toString(), QStringLiteral("a longer text written before, 温度"));
    QCOMPARE(cells["A2"].toString(), text);
    QCOMPARE(cells["A3"].toString(), text);
    QCOMPARE(cells.contains("A2"), !text.isEmpty());
}

QTEST_MAIN(tst_VerificationReportExcel)
#include "tst_VerificationReportExcel.moc"
