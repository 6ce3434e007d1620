/*
 * Exercises the Tool settings and audit-log functions on the default SQL connection, checking
 * return values, stored rows and the log lines the fixture captures. The helpers in the anonymous
 * namespace bypass Tool: query builds a statement on the default connection, rows counts matching
 * rows, and setRaw and audit insert rows directly so Tool's readers meet known data. initTestCase
 * builds the template and starts capturing lines once. init reopens the database through the
 * fixture before every test function and every data row, and cleanupTestCase closes it at the end.
 * Each _data function feeds the same-named test, which runs once per row.
 */
#include "DatabaseFixture.h"
#include "Tool.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

QSqlQuery query()
{
    // Passing false for the open flag keeps a connection that a test closed still closed, so the
    // failure tests really see a closed database.
    return QSqlQuery(QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false));
}

// The argument is appended after FROM, so it is a table name with an optional WHERE clause.
// Returning -1 when exec fails or yields no row keeps a broken query apart from a count of zero.
int rows(const QString& where)
{
    QSqlQuery q = query();
    if (!q.exec("SELECT count(*) FROM " + where) || !q.next())
        return -1;
    return q.value(0).toInt();
}

void setRaw(const QString& name, const QString& data)
{
    QSqlQuery q = query();
    // Values go in by position, so this depends on SystemSet having exactly two columns, name then
    // data. A failing QVERIFY here returns only from the helper, but the failure is still recorded
    // for the test.
    q.prepare("INSERT INTO SystemSet VALUES (?, ?)");
    q.addBindValue(name);
    q.addBindValue(data);
    QVERIFY(q.exec());
}

void audit(const QString& time, const QString& who, const QString& type, const QString& content)
{
    QSqlQuery q = query();
    q.prepare("INSERT INTO AuditLog VALUES (?, ?, ?, ?)");
    // Binds the four values in column order: time, operator, type, content.
    for (const QString& v : {time, who, type, content})
        q.addBindValue(v);
    QVERIFY(q.exec());
}

} // namespace

class tst_ToolSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        DatabaseFixture::createTemplate();
        DatabaseFixture::captureLines();
    }
    void init() { DatabaseFixture::openFresh(); }
    void cleanupTestCase() { DatabaseFile::close(); }

    void readerCreatesAMissingRowOnce()
    {
        // Starting from a non-empty value shows the reader clears the output for a missing key.
        // The bool reader stores "false" for a missing flag. The later counts of 1 show that each
        // key got exactly one row, even after a second read. No log line is expected.
        QString text = "old";
        QVERIFY(Tool::getSystemSet("Prior_Delay", text));
        QCOMPARE(text, QString(""));
        bool flag = true;
        QVERIFY(Tool::getSystemSetBool("ReportSet_Logo", flag));
        QVERIFY(!flag);
        QVERIFY(Tool::getSystemSet("ReportSet_Logo", text));
        QCOMPARE(text, QStringLiteral("false"));
        QVERIFY(Tool::getSystemSet("Prior_Delay", text));
        QCOMPARE(rows("SystemSet WHERE Name = 'Prior_Delay'"), 1);
        QCOMPARE(rows("SystemSet WHERE Name = 'ReportSet_Logo'"), 1);
        QCOMPARE(DatabaseFixture::lines(), QStringList());
    }

    void writers()
    {
        QString text;
        // The read comes first so that the CorporateName row exists, because the writer refuses
        // keys that have no row (see the next test).
        QVERIFY(Tool::getSystemSet("CorporateName", text));
        // The value has a single quote and non-ASCII text, so the round trip shows it comes back
        // unchanged.
        QVERIFY(Tool::modifySystemSet("CorporateName", "公司 'A'"));
        QVERIFY(Tool::getSystemSet("CorporateName", text));
        QCOMPARE(text, QStringLiteral("公司 'A'"));
        // No read comes first here, so AutoBackup must already be in the fresh database for this
        // write to succeed. The flag is stored as the text "true".
        QVERIFY(Tool::modifySystemSetBool("AutoBackup", true));
        bool flag = false;
        QVERIFY(Tool::getSystemSetBool("AutoBackup", flag));
        QVERIFY(flag);
        QVERIFY(Tool::getSystemSet("AutoBackup", text));
        QCOMPARE(text, QStringLiteral("true"));
    }

    // A write that changed no row must not look like a stored setting.
    void writerOfAMissingKeyReportsFailure()
    {
        // Comparing the counts before and after shows the refused writes inserted nothing. Each
        // refusal leaves one line naming the key, and a later read still creates that key with
        // empty text.
        const int before = rows("SystemSet");
        QVERIFY(!Tool::modifySystemSet("NoSuchKey", "1"));
        QVERIFY(!Tool::modifySystemSetBool("NoSuchFlag", true));
        QCOMPARE(rows("SystemSet"), before);
        QCOMPARE(DatabaseFixture::lines(),
                 (QStringList{"设置项不存在，未写入： \"NoSuchKey\"", "设置项不存在，未写入： \"NoSuchFlag\""}));
        QString text = "x";
        QVERIFY(Tool::getSystemSet("NoSuchKey", text));
        QCOMPARE(text, QString(""));
    }

    void flagReading_data()
    {
        // The rows show true/false matched regardless of case, "1" and "yes" read as true, and "0"
        // and empty text read as false.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("value");
        QTest::newRow("true") << "true" << true;
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("1") << "1" << true;
        QTest::newRow("yes") << "yes" << true;
        QTest::newRow("false") << "false" << false;
        QTest::newRow("FaLsE") << "FaLsE" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("empty") << "" << false;
    }

    void flagReading()
    {
        QFETCH(QString, stored);
        QFETCH(bool, value);
        setRaw("Flag", stored);
        // The starting value is the opposite of the expected one, so a reader that left the output
        // untouched would fail the comparison.
        bool read = !value;
        QVERIFY(Tool::getSystemSetBool("Flag", read));
        QCOMPARE(read, value);
    }

    void ensureAppName()
    {
        // With AppName deleted, ensureAppName writes the default. Once a different value is stored
        // it keeps that value and adds no second row.
        QVERIFY(query().exec("DELETE FROM SystemSet WHERE Name = 'AppName'"));
        QVERIFY(Tool::ensureAppName());
        QString text;
        QVERIFY(Tool::getSystemSet("AppName", text));
        QCOMPARE(text, QStringLiteral("HM-773XB"));
        QVERIFY(Tool::modifySystemSet("AppName", "Other"));
        QVERIFY(Tool::ensureAppName());
        QVERIFY(Tool::getSystemSet("AppName", text));
        QCOMPARE(text, QStringLiteral("Other"));
        QCOMPARE(rows("SystemSet WHERE Name = 'AppName'"), 1);
    }

    void settingsWithConnectionClosed()
    {
        // Once the connection is closed, every reader and writer returns false and leaves its
        // output arguments as they were.
        QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).close();
        QString text = "kept";
        bool flag = true;
        QVERIFY(!Tool::getSystemSet("AppName", text));
        QVERIFY(!Tool::getSystemSetBool("AutoBackup", flag));
        QVERIFY(!Tool::modifySystemSet("AppName", "x"));
        QVERIFY(!Tool::ensureAppName());
        QCOMPARE(text, QStringLiteral("kept"));
        QVERIFY(flag);
    }

    void auditWriter()
    {
        // Stamps have whole-second resolution (yyyy-MM-dd hh:mm:ss), so a stamp truncated to the
        // second could fall before the current time. Moving the lower bound back one second keeps
        // the check from failing at a second boundary.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        QVERIFY(Tool::appendAuditLog("Admin", "用户登录", "用户登录:O'Brien"));
        QList<Tool::Struct_AuditLog> logs;
        // Four empty filters return every row, and a fresh database holds only this one.
        QVERIFY(Tool::getAuditLog(logs, "", "", "", ""));
        QCOMPARE(logs.size(), 1);
        QCOMPARE(logs.at(0).Operator, QStringLiteral("Admin"));
        QCOMPARE(logs.at(0).Type, QStringLiteral("用户登录"));
        QCOMPARE(logs.at(0).Content, QStringLiteral("用户登录:O'Brien"));
        const QDateTime stamped = QDateTime::fromString(logs.at(0).Time, "yyyy-MM-dd hh:mm:ss");
        QVERIFY(stamped.isValid());
        QVERIFY(stamped >= before && stamped <= QDateTime::currentDateTime());
        QCOMPARE(DatabaseFixture::lines(), QStringList());
    }

    void failedAuditInsertLeavesALine_data()
    {
        QTest::addColumn<bool>("closed");  // else the insert is refused (a full disk)
        QTest::addColumn<QString>("line");
        // Each expected line ends with the database's own error text.
        QTest::newRow("database closed") << true << "写入AuditLog失败！ \"Database not open\"";
        QTest::newRow("insert refused") << false << "写入AuditLog失败！ \"disk full\"";
    }

    // The line says what the database said.
    void failedAuditInsertLeavesALine()
    {
        QFETCH(bool, closed);
        QFETCH(QString, line);
        if (closed) {
            QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).close();
        } else {
            // The trigger makes every AuditLog insert fail with "disk full" as the error text.
            // Clearing afterwards leaves only the lines from the append call.
            QVERIFY(query().exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON AuditLog "
                                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
            DatabaseFixture::clearLines();
        }
        QVERIFY(!Tool::appendAuditLog("Admin", "用户管理", "修改用户密码"));
        QCOMPARE(DatabaseFixture::lines(), QStringList{line});
    }

    void auditFilters_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("contents");
        const QString from = "2026-01-01 00:00:00", to = "2026-01-31 23:59:59";
        // An empty start turns every filter off, even with the other three set.
        QTest::newRow("no start: everything") << "" << "x" << "nobody" << "none"
                                              << QStringList{"1", "2", "3", "4", "5", "6"};
        QTest::newRow("span and operator, any type") << from << to << "A" << "" << QStringList{"1", "2", "3"};
        // The end bound is inclusive: row 3 is stamped exactly at the end time.
        QTest::newRow("end included") << "2026-01-10 00:00:00" << "2026-01-20 12:00:00" << "A" << ""
                                      << QStringList{"2", "3"};
        // The type filter matches a part of the text, so "校准" finds both Chinese calibration
        // types. An empty operator is not a wildcard: it matches only row 5, whose operator is
        // empty.
        QTest::newRow("both calibrations by a part") << from << to << "A" << "校准" << QStringList{"2", "3"};
        QTest::newRow("empty operator") << from << to << "" << "" << QStringList{"5"};
        // Row 4 stores an English type, and the filter does not match it against the Chinese one.
        QTest::newRow("translated category not found") << from << to << "B" << "验前校准" << QStringList{};
        QTest::newRow("quote in operator") << from << to << "O'Neil" << "" << QStringList{"6"};
        QTest::newRow("nothing") << "2027-01-01 00:00:00" << "2027-12-31 00:00:00" << "A" << ""
                                 << QStringList{};
    }

    void auditFilters()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, who);
        QFETCH(QString, type);
        QFETCH(QStringList, contents);
        audit("2026-01-05 08:00:00", "A", "用户登录", "1");
        audit("2026-01-15 08:00:00", "A", "验前校准", "2");
        audit("2026-01-20 12:00:00", "A", "验后校准", "3");
        audit("2026-01-20 12:00:00", "B", "Pre-calibration", "4");
        audit("2026-01-21 00:00:00", "", "系统设置", "5");
        audit("2026-01-22 00:00:00", "O'Neil", "系统设置", "6");
        // Starting with one entry shows that the reader replaces the list rather than adding to
        // it.
        QList<Tool::Struct_AuditLog> logs{{"kept", "", "", ""}};
        QVERIFY(Tool::getAuditLog(logs, start, end, who, type));
        QStringList found;
        for (const auto& log : logs)
            found << log.Content;
        QCOMPARE(found, contents);
    }

    void auditReaderFailure()
    {
        QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).close();
        // When the read fails, the list keeps its prior entry and exactly one failure line is
        // logged.
        QList<Tool::Struct_AuditLog> logs{{"kept", "", "", ""}};
        QVERIFY(!Tool::getAuditLog(logs, "", "", "", ""));
        QCOMPARE(logs.size(), 1);
        QCOMPARE(DatabaseFixture::lines(), QStringList{"查询AuditLog失败！"});
    }
};

// The moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_ToolSettings)
#include "tst_ToolSettings.moc"
