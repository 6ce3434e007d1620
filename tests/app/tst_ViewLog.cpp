/*
 * Tests the audit log page against a database reset before every test to two users and five
 * entries with fixed times. A page is built for the user 审计员 and is checked for its opening list,
 * its search filters and its PDF export. The export reads its target file name from the
 * ScriptedPrompt queue and reports back through the prompt's messages. The written PDF is read
 * back with the external pdftotext tool to count pages and find text. Temporary directories hold
 * the exported files, and FileRefusal stages file-system refusals.
 */
#include "UnstarvedWaits.h"
#include "Fakes.h"
#include "FileRefusal.h"
#include "FileSizeSignal.h"
#include "Fonts.h"
#include "ScriptedPrompt.h"
#include "SystemContext.h"
#include "TestDatabase.h"
#include "ViewLog.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QSqlQuery>
#include <QtTest>

class tst_ViewLog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // QtTest runs init before every test function and every data row, so each one starts from the
    // same five entries and a freshly built page.
    void init();
    void opening();
    void search_data();
    void search();
    void pdfReport_data();
    void pdfReport();
    void pdfToAFileThatCannotBeWritten_data();
    void pdfToAFileThatCannotBeWritten();
    void pdfHoldsLongEntriesWhole_data();
    void pdfHoldsLongEntriesWhole();
    void pdfTargets_data();
    void pdfTargets();

private:
    QStringList column(int index) const;
    // Returns the text pdftotext extracts from a PDF, with the page count through pages; it
    // returns an empty string on failure.
    static QString pdfText(const QString& file, int* pages);

    // Holds the scripted answers the page receives: file names queued for its save chooser and the
    // messages it shows.
    ScriptedPrompt m_prompt;
    SystemContext m_context;
    // Recreated in init; reset destroys the previous test's page first.
    QScopedPointer<ViewLog> m_page;
    // Shared by every test and row for the whole run, so names must differ per row or leftovers
    // must be removed.
    QTemporaryDir m_dir;
};

void tst_ViewLog::initTestCase()
{
    FileSizeSignal::ignore(); // as the program's main does
    Fonts::install();
}

// Entries written through the writer get the current time, so the fixture
// stores its own times to make the time filter testable.
void tst_ViewLog::init()
{
    QVERIFY(TestDatabase::resetFrom(QStringLiteral("auditors"), [] {
        TestDatabase::add(TestDatabase::user(QStringLiteral("审计员"), QStringLiteral("pw")));
        TestDatabase::add(TestDatabase::user(QStringLiteral("操作员乙"), QStringLiteral("pw"), QStringLiteral("操作员")));
    }));
    m_prompt.clear();
    // The current user is set before the page gets the context; opening() expects the list and the
    // page's own entry to exist once SetSystemContext returns.
    m_context.CurrentUser = TestDatabase::stored(QStringLiteral("审计员"));
    QSqlQuery query(QSqlDatabase::database());
    const QStringList rows{
        "2024-01-01 08:00:00|审计员|系统设置|进入系统设置界面",
        "2024-01-02 08:00:00|操作员乙|验前校准|创建验前校准：项目一",
        "2024-01-03 08:00:00|审计员|验后校准|创建验后校准：项目二",
        "2024-01-04 08:00:00|审计员|用户管理|添加用户：操作员乙",
        "2024-01-05 08:00:00|审计员|验前校准|验前校准成功：项目一",
    };
    for (const QString& row : rows) {
        const QStringList f = row.split(QLatin1Char('|'));
        // The four values bind in split order: time, user, type, content. Column 0 of the page's
        // table is the time and column 3 the content.
        query.prepare(QStringLiteral("insert into AuditLog values (?, ?, ?, ?)"));
        for (const QString& value : f)
            query.addBindValue(value);
        QVERIFY(query.exec());
    }
    m_page.reset(new ViewLog());
    m_page->SetSystemContext(&m_context);
}

// Reads one column of the page's table top to bottom; it expects every cell to hold an item.
QStringList tst_ViewLog::column(int index) const
{
    const auto* table = m_page->findChild<QTableWidget*>(QStringLiteral("tableWidget_List"));
    QStringList values;
    for (int row = 0; row < table->rowCount(); ++row)
        values << table->item(row, index)->text();
    return values;
}

void tst_ViewLog::opening()
{
    // Every entry, the last read on top; the page wrote its own entry after
    // it listed.
    QCOMPARE(column(0), (QStringList{"2024-01-05 08:00:00", "2024-01-04 08:00:00", "2024-01-03 08:00:00",
                                     "2024-01-02 08:00:00", "2024-01-01 08:00:00"}));
    // Audit lines read as type|content, so the page logged its own opening under 日志管理.
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("日志管理|查看审计文档"));
    // The default range spans 2020 to 2040 and is shown in yyyy-MM-dd hh:mm form.
    QCOMPARE(m_page->findChild<QDateTimeEdit*>(QStringLiteral("dateTimeEdit_Start"))->text(),
             QStringLiteral("2020-01-01 01:01"));
    QCOMPARE(m_page->findChild<QDateTimeEdit*>(QStringLiteral("dateTimeEdit_End"))->text(),
             QStringLiteral("2040-01-01 01:01"));
    auto* operators = m_page->findChild<QComboBox*>(QStringLiteral("comboBox_Operator"));
    // The other user is the list's first item, yet the current user is the one selected.
    QCOMPARE(operators->itemText(0), QStringLiteral("操作员乙"));
    QCOMPARE(operators->currentText(), QStringLiteral("审计员"));
}

void tst_ViewLog::search_data()
{
    QTest::addColumn<QDateTime>("start");
    QTest::addColumn<QDateTime>("end");
    QTest::addColumn<QString>("operatorName");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("contents");
    const QDateTime from(QDate(2024, 1, 1), QTime(0, 0));
    // The end lies before the current time, which the page's own audit entries get, so those
    // entries stay out of the results.
    const QDateTime to(QDate(2024, 12, 31), QTime(0, 0));
    QTest::newRow("one operator, every type")
        << from << to << "审计员" << ""
        << QStringList{"验前校准成功：项目一", "添加用户：操作员乙", "创建验后校准：项目二", "进入系统设置界面"};
    // The type filter matches substrings: 校准 matches both 验前校准 and 验后校准.
    QTest::newRow("part of a type matches both calibrations")
        << from << to << "审计员" << "校准" << QStringList{"验前校准成功：项目一", "创建验后校准：项目二"};
    QTest::newRow("other operator") << from << to << "操作员乙" << "" << QStringList{"创建验前校准：项目一"};
    // The end bound is inclusive: a range from 01-03 00:00 to 01-04 08:00 keeps the entry logged
    // exactly at 01-04 08:00.
    QTest::newRow("time range") << QDateTime(QDate(2024, 1, 3), QTime(0, 0)) << QDateTime(QDate(2024, 1, 4), QTime(8, 0))
                                << "审计员" << "" << QStringList{"添加用户：操作员乙", "创建验后校准：项目二"};
    QTest::newRow("nothing in range") << QDateTime(QDate(2021, 1, 1), QTime(0, 0))
                                      << QDateTime(QDate(2021, 2, 1), QTime(0, 0)) << "审计员" << ""
                                      << QStringList();
}

void tst_ViewLog::search()
{
    QFETCH(QDateTime, start);
    QFETCH(QDateTime, end);
    QFETCH(QString, operatorName);
    QFETCH(QString, type);
    QFETCH(QStringList, contents);
    m_page->findChild<QDateTimeEdit*>(QStringLiteral("dateTimeEdit_Start"))->setDateTime(start);
    m_page->findChild<QDateTimeEdit*>(QStringLiteral("dateTimeEdit_End"))->setDateTime(end);
    m_page->findChild<QComboBox*>(QStringLiteral("comboBox_Operator"))->setCurrentText(operatorName);
    m_page->findChild<QLineEdit*>(QStringLiteral("lineEdit_Type"))->setText(type);
    // Clicking the button runs the search from the widget values set above; that search is itself
    // audited as 查询日志.
    m_page->findChild<QPushButton*>(QStringLiteral("pushButton_Search"))->click();
    QCOMPARE(column(3), contents);
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("日志管理|查询日志"));
}

QString tst_ViewLog::pdfText(const QString& file, int* pages)
{
    QProcess process;
    // -layout keeps the page layout, and "-" sends the text to standard output.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // On a timeout or a non-zero exit, pages is left untouched, so callers start it at zero.
    if (!finishUnstarved(process, 30000) || process.exitCode() != 0)
        return QString();
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    *pages = text.count(QLatin1Char('\f'));
    return text;
}

void tst_ViewLog::pdfReport_data()
{
    QTest::addColumn<int>("extraRows");
    QTest::addColumn<int>("pages");
    // 5 fixture rows plus the page's own entry: 24 fit on a page.
    QTest::newRow("one full page") << 18 << 1;
    // 19 extra rows, 5 fixture rows and the page's entry make 25 rows, one more than a page holds.
    QTest::newRow("row 25 starts page two") << 19 << 2;
}

void tst_ViewLog::pdfReport()
{
    QFETCH(int, extraRows);
    QFETCH(int, pages);
    for (int i = 0; i < extraRows; ++i)
        QVERIFY(Tool::appendAuditLog(QStringLiteral("审计员"), QStringLiteral("数据验证"),
                                     QStringLiteral("在线数据验证开始：灭菌柜%1").arg(i + 1)));
    // Empty arguments relist every entry, so the rows added above are included.
    m_page->QueryLog(QString(), QString(), QString(), QString());
    // The name carries extraRows so the two rows don't write one file in the shared directory.
    const QString file = m_dir.filePath(QStringLiteral("audit%1.pdf").arg(extraRows));
    m_prompt.files.enqueue(file);
    m_page->ExportLogPdf();
    QCOMPARE(m_prompt.messages(), QStringList{"保存成功！"});
    QCOMPARE(m_prompt.shown.first().title, QStringLiteral("保存文件"));  // a save dialog says save
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("日志管理|下载审计文档"));

    int found = 0;
    const QString text = pdfText(file, &found);
    QVERIFY2(!text.isEmpty(), "pdftotext read nothing");
    QCOMPARE(found, pages);
    // The title and each of the four column heads repeat on every page, so each appears once per
    // page.
    QCOMPARE(text.count(QStringLiteral("审计报告")), pages);
    for (const QString& head : {QStringLiteral("操作时间"), QStringLiteral("用户名"), QStringLiteral("操作类型"),
                                QStringLiteral("操作说明")})
        QCOMPARE(text.count(head), pages);
    QVERIFY(text.contains(QStringLiteral("创建验前校准：项目一")));
    QVERIFY(text.contains(QStringLiteral("在线数据验证开始：灭菌柜%1").arg(extraRows)));
    QVERIFY(text.contains(QStringLiteral("操作员乙")));
    // The newest entry is printed first, the oldest last.
    QVERIFY(text.indexOf(QStringLiteral("灭菌柜%1").arg(extraRows)) < text.indexOf(QStringLiteral("进入系统设置界面")));
}

void tst_ViewLog::pdfToAFileThatCannotBeWritten_data()
{
    QTest::addColumn<QString>("refusal");
    for (const QString& refusal : FileRefusal::kinds())
        QTest::newRow(qPrintable(refusal)) << refusal;
}

// A document the file system refuses is named with the system's reason: the
// user chose the file and is told why it was not written. Nothing is
// audited, an earlier file stays as it was and nothing is left.
void tst_ViewLog::pdfToAFileThatCannotBeWritten()
{
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    FileRefusal refused(refusal, dir.path(), QStringLiteral("audit.pdf"));
    // Kinds of refusal this system cannot stage are skipped rather than failed.
    if (!refused.unavailable().isEmpty())
        QSKIP(qPrintable(refused.unavailable()));
    QVERIFY(refused.ready());
    // The directory listing and the audit count are taken before the export so the test can show
    // nothing was added.
    const QStringList before = refused.entries();
    const int entries = TestDatabase::audit().size();
    m_prompt.files.enqueue(refused.path());
    QVERIFY(refused.fillDisk());
    // QTest fails the test if this warning, carrying the system's reason, is never emitted.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^audit document \".*\" not written: \"%1\"$")
                                                .arg(refused.reason())));
    m_page->ExportLogPdf();
    refused.freeDisk();
    QCOMPARE(m_prompt.messages().size(), 1);
    const QString message = m_prompt.messages().first();
    // The path is escaped because temporary paths can hold regex characters such as '.'; the
    // message must be exactly the prefix followed by the reason.
    QVERIFY2(QRegularExpression(QStringLiteral("^%1%2$")
                                    .arg(QRegularExpression::escape(
                                             QStringLiteral("保存失败！\n文件%1无法写入：").arg(refused.path())),
                                         refused.reason()))
                 .match(message)
                 .hasMatch(),
             qPrintable(message));
    QCOMPARE(TestDatabase::audit().size(), entries);
    QCOMPARE(refused.entries(), before);
    QVERIFY(refused.earlierKept());

    // The queue is empty now, so the chooser yields no file and no second message may appear.
    m_page->ExportLogPdf();  // cancelled chooser
    QCOMPARE(m_prompt.messages().size(), 1);
}

void tst_ViewLog::pdfHoldsLongEntriesWhole_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<int>("pages");  // at least
    QString chinese = QStringLiteral("开始");
    // Each text is built past its target length and cut. Here 496 characters plus the four of 到此结束
    // make exactly 500, so both ends carry markers the check must find.
    for (int i = 0; chinese.size() < 496; ++i)
        chinese += QStringLiteral("灭菌柜%1号温度记录。").arg(i, 3, 10, QLatin1Char('0'));
    chinese = chinese.left(496) + QStringLiteral("到此结束");
    QString words = QStringLiteral("BEGIN");
    // 497 characters of space-separated words plus END make 500.
    for (int i = 0; words.size() < 497; ++i)
        words += QStringLiteral(" probe%1").arg(i);
    words = words.left(497) + QStringLiteral("END");
    QString glued = QStringLiteral("A");
    // One digit per pass stops at exactly 500 characters, none of them a space to break on.
    for (int i = 0; glued.size() < 500; ++i)
        glued += QString::number(i % 10);
    // Longer than a page: it goes on over the next.
    QString huge = QStringLiteral("起");
    for (int i = 0; huge.size() < 1496; ++i)
        huge += QStringLiteral("通道%1偏差合格；").arg(i, 4, 10, QLatin1Char('0'));
    // 1496 plus 最后一句 gives 1500 characters, more than one page holds.
    huge = huge.left(1496) + QStringLiteral("最后一句");
    QTest::newRow("500 characters of Chinese") << chinese << 1;
    QTest::newRow("500 characters of words") << words << 1;
    QTest::newRow("500 characters without a break") << glued << 1;
    QTest::newRow("1500 characters") << huge << 2;
}

void tst_ViewLog::pdfHoldsLongEntriesWhole()
{
    QFETCH(QString, content);
    QFETCH(int, pages);
    // Guards the data: the one-page rows are 500 characters and the other is 1500.
    QCOMPARE(content.size(), pages == 1 ? 500 : 1500);
    QVERIFY(Tool::appendAuditLog(QStringLiteral("审计员"), QStringLiteral("数据验证"), content));
    m_page->QueryLog(QString(), QString(), QString(), QString());
    const QString file = m_dir.filePath(QStringLiteral("long.pdf"));
    m_prompt.files.enqueue(file);
    m_page->ExportLogPdf();
    QCOMPARE(m_prompt.messages(), QStringList{"保存成功！"});

    int found = 0;
    QVERIFY(!pdfText(file, &found).isEmpty());
    // The count is a lower bound; the layout may take more pages than the entry alone needs.
    QVERIFY2(found >= pages, qPrintable(QString::number(found)));
    // In drawing order the lines of the entry follow each other.
    QProcess process;
    // -raw prints text in drawing order, so the wrapped lines of one entry stay together instead
    // of being arranged by position.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), file, QStringLiteral("-")});
    QVERIFY(finishUnstarved(process, 30000) && process.exitCode() == 0);
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    const QRegularExpression space(QStringLiteral("\\s"));
    // Wrapping inserts line breaks and spaces, so all whitespace goes on both sides before the
    // entry is compared.
    text.remove(space);
    // A page break in the middle of the entry puts the next page's header
    // between its lines.
    for (const QString& head : {QStringLiteral("审计报告"), QStringLiteral("操作时间"), QStringLiteral("用户名"),
                                QStringLiteral("操作类型"), QStringLiteral("操作说明")})
        text.remove(head);
    // On failure the first 2000 characters of the stripped text are printed.
    QVERIFY2(text.contains(QString(content).remove(space)), qPrintable(text.left(2000)));
}

// The document replaces a link under the chosen name, never the file the
// link points at; a read-only file is refused and stays as it was.
void tst_ViewLog::pdfTargets_data()
{
    QTest::addColumn<bool>("link");
    QTest::addColumn<QString>("message");
    QTest::newRow("link to the database") << true << "保存成功！";
    QTest::newRow("read-only file") << false
                                    << "保存失败！\n文件" + m_dir.filePath(QStringLiteral("audit-target.pdf"))
                                           + "无法写入：" + m_dir.filePath(QStringLiteral("audit-target.pdf"))
                                           + " 是只读文件。";
}

void tst_ViewLog::pdfTargets()
{
    QFETCH(bool, link);
    QFETCH(QString, message);
    const QString other = m_dir.filePath(QStringLiteral("other.db3"));
    const QString file = m_dir.filePath(QStringLiteral("audit-target.pdf"));
    // Leftovers from an earlier row in the shared directory are removed first, so the link or the
    // read-only file is made fresh.
    QFile::remove(file);
    QFile::remove(other);
    // The seed is the link's target in the link row and the chosen file itself in the read-only
    // row; either way its content must survive.
    QFile seed(link ? other : file);
    QVERIFY(seed.open(QIODevice::WriteOnly));
    QVERIFY(seed.write("kept as it was") > 0);
    seed.close();
    if (link)
        QVERIFY(QFile::link(other, file));
    else
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    m_prompt.files.enqueue(file);
    m_page->ExportLogPdf();
    QCOMPARE(m_prompt.messages(), QStringList{message});
    // Reopening the seed checks that the export never wrote through the link or over the read-only
    // file.
    QVERIFY(seed.open(QIODevice::ReadOnly));
    QCOMPARE(seed.readAll(), QByteArray("kept as it was"));
    seed.close();
    if (link) {
        // The chosen name now holds a regular file in place of the link, and that file must be a
        // PDF pdftotext can read.
        QVERIFY(!QFileInfo(file).isSymLink());
        int pages = 0;
        QVERIFY(!pdfText(file, &pages).isEmpty());
    }
}

// QTEST_MAIN supplies the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(tst_ViewLog)
#include "tst_ViewLog.moc"
