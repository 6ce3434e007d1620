/*
 * Checks the encrypted SQL driver and Tool::runInTransaction through QSqlQuery on the default
 * connection. initTestCase builds the template database once and init gives each test function a
 * fresh copy, so no test sees another's rows. The slots cover how values are bound and read back,
 * how null and empty text compare, refusal of bad parameter counts and of a second statement, and
 * nested transactions with failures and exceptions. They also cover a database that ends the
 * transaction itself, the read-only connect option, and a call made with no connection open.
 */
#include <QSqlError>
#include "CipherDriver.h"
#include "DatabaseFixture.h"
#include "Tool.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <stdexcept>

namespace {

// Passing false returns the connection without opening it, so a connection closed by a test stays
// closed.
QSqlDatabase db()
{
    return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
}

int rowCount(const QString& table)
{
    QSqlQuery query(db());
    // The argument is pasted after FROM, so callers may append a WHERE clause; -1 marks a failed
    // query and is never a real count.
    if (!query.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table)) || !query.next())
        return -1;
    return query.value(0).toInt();
}

} // namespace

class tst_CipherDriver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { DatabaseFixture::createTemplate(); }
    void init() { DatabaseFixture::openFresh(); }
    void cleanupTestCase() { DatabaseFile::close(); }

    void boundValuesComeBackUnchanged_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("named");
        // Quotes, a semicolon and a comment mark would break the statement if the values were
        // spliced into its text instead of bound.
        const QString quoted = QStringLiteral("O'Brien's \"probe\" ; DROP TABLE Layout; --");
        // Each row also holds an empty string and a value made of placeholder characters, which
        // must come back as plain text.
        QTest::newRow("positional") << "INSERT INTO Layout VALUES (?, ?, ?, ?)"
                                    << QVariantList{quoted, "温度 ℃ Ω μA", "", "x?y:z"} << false;
        QTest::newRow("named") << "INSERT INTO Layout VALUES (:name, :time, :number, :image)"
                               << QVariantList{quoted, "温度 ℃ Ω μA", "", "x?y:z"} << true;
    }

    void boundValuesComeBackUnchanged()
    {
        QFETCH(QString, statement);
        QFETCH(QVariantList, values);
        QFETCH(bool, named);
        QSqlQuery query(db());
        QVERIFY(query.prepare(statement));
        const char* names[] = {":name", ":time", ":number", ":image"};
        for (int i = 0; i < values.size(); ++i) {
            // Named values are bound last first: i = 0 binds :image with values[3], so the binding
            // order must not matter.
            if (named)
                query.bindValue(QLatin1String(names[3 - i]), values.at(3 - i)); // out of order on purpose
            else
                query.addBindValue(values.at(i));
        }
        QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        QCOMPARE(query.numRowsAffected(), 1);
        QCOMPARE(rowCount(QStringLiteral("Layout")), 1);

        // :n appears twice. The row's Image is not "none", so the row matches only through the
        // second :n, showing that both uses get the same value.
        QVERIFY(query.prepare(QStringLiteral("SELECT * FROM Layout WHERE Name = :n AND Image = :i OR Name = :n")));
        query.bindValue(QStringLiteral(":n"), values.at(0));
        query.bindValue(QStringLiteral(":i"), QStringLiteral("none"));
        QVERIFY(query.exec());
        QVERIFY(query.next());
        // Columns come back in Layout's order, which is the order the values were inserted.
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(query.value(i).toString(), values.at(i).toString());
        QVERIFY(!query.next());
    }

    void emptyTextIsNotNull()
    {
        QSqlQuery query(db());
        QVERIFY(query.prepare(QStringLiteral("INSERT INTO Layout VALUES (?, ?, ?, ?)")));
        // Name, Time, Number and Image get "a", a null QString, "" and a null QString.
        for (const QString& value : {QStringLiteral("a"), QString(), QString(""), QString()})
            query.addBindValue(value);
        QVERIFY(query.exec());
        QVERIFY(query.prepare(QStringLiteral("SELECT count(*) FROM Layout WHERE Time = ? AND Image = ?")));
        query.addBindValue(QString(""));
        query.addBindValue(QString());
        QVERIFY(query.exec() && query.next());
        // Image = ? with a null QString bound can only be true if that value binds as empty text,
        // because comparing with SQL NULL never matches. A count of 1 therefore shows that Time
        // and Image were stored as empty text.
        QCOMPARE(query.value(0).toInt(), 1);
    }

    void wrongParameterCountFails()
    {
        QSqlQuery query(db());
        QVERIFY(query.prepare(QStringLiteral("INSERT INTO SystemSet VALUES (?, ?)")));
        query.addBindValue(QStringLiteral("only one"));
        // The statement has two placeholders but only one value is bound, so execution fails and
        // nothing is stored.
        QVERIFY(!query.exec());
        QCOMPARE(rowCount(QStringLiteral("SystemSet WHERE Name = 'only one'")), 0);
    }

    void secondStatementIsRefused()
    {
        QSqlQuery query(db());
        // A second statement after the semicolon is refused. A trailing semicolon with only
        // whitespace after it is accepted.
        QVERIFY(!query.exec(QStringLiteral("SELECT 1; DROP TABLE Layout")));
        QVERIFY(query.exec(QStringLiteral("SELECT 1;  ")));
        // Layout still exists and is empty; had it been dropped, rowCount would give -1.
        QCOMPARE(rowCount(QStringLiteral("Layout")), 0);
    }

    void numbersAndBlobs()
    {
        QSqlQuery query(db());
        QVERIFY(query.prepare(QStringLiteral("SELECT ?, ?, ?, ?, ?")));
        query.addBindValue(-42);
        query.addBindValue(true);
        query.addBindValue(2.5);
        query.addBindValue(QByteArray("\0\1\2", 3));
        query.addBindValue(QVariant());
        QVERIFY(query.exec() && query.next());
        QCOMPARE(query.value(0).toLongLong(), -42LL);
        // true is read back as the integer 1.
        QCOMPARE(query.value(1).toLongLong(), 1LL);
        QCOMPARE(query.value(2).toDouble(), 2.5);
        QCOMPARE(query.value(3).toByteArray(), QByteArray("\0\1\2", 3));
        // An invalid QVariant binds as NULL.
        QVERIFY(query.isNull(4));
    }

    void driverTransactions()
    {
        // Transactions run through QSqlDatabase itself, not Tool: a rollback discards the row and
        // a commit keeps it.
        QVERIFY(db().transaction());
        QSqlQuery query(db());
        QVERIFY(query.exec(QStringLiteral("INSERT INTO Layout (Name) VALUES ('gone')")));
        QVERIFY(db().rollback());
        QCOMPARE(rowCount(QStringLiteral("Layout")), 0);
        QVERIFY(db().transaction());
        QVERIFY(query.exec(QStringLiteral("INSERT INTO Layout (Name) VALUES ('kept')")));
        QVERIFY(db().commit());
        QCOMPARE(rowCount(QStringLiteral("Layout")), 1);
    }

    void runInTransaction_data()
    {
        QTest::addColumn<bool>("outerResult");
        QTest::addColumn<bool>("innerResult");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("rows");
        QTest::newRow("all succeed") << true << true << true << 2;
        // The inner call succeeds, yet its row goes with the outer rollback, so a nested call does
        // not commit on its own.
        QTest::newRow("outer fails") << false << true << false << 0;
        // The inner false reaches the outer result through inner and rolls back both rows.
        QTest::newRow("inner fails, outer passes it on") << true << false << false << 0;
    }

    void runInTransaction()
    {
        QFETCH(bool, outerResult);
        QFETCH(bool, innerResult);
        QFETCH(bool, expected);
        QFETCH(int, rows);
        auto insert = [](const char* name) {
            Tool::Struct_Layout layout;
            layout.Name = QLatin1String(name);
            return Tool::addLayout(layout);
        };
        const bool result = Tool::runInTransaction([&] {
            const bool inner = Tool::runInTransaction([&] { return insert("inner") && innerResult; });
            return insert("outer") && inner && outerResult;
        });
        QCOMPARE(result, expected);
        QCOMPARE(rowCount(QStringLiteral("Layout")), rows);
        // rollback fails when no transaction is open, so false proves none was left behind.
        QVERIFY(!db().rollback()); // nothing left open
    }

    // An exception out of the work rolls back what it wrote and leaves no
    // transaction counted as open: the next call starts a real one of its
    // own, so its failure rolls back its own rows too.
    void exceptionInsideATransaction()
    {
        auto insert = [](const char* name) {
            Tool::Struct_Layout layout;
            layout.Name = QLatin1String(name);
            return Tool::addLayout(layout);
        };
        bool thrown = false;
        try {
            // The exception passes out of both nested calls to the catch below.
            Tool::runInTransaction([&]() -> bool {
                return Tool::runInTransaction([&]() -> bool {
                    insert("before the throw");
                    throw std::runtime_error("work failed");
                });
            });
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(rowCount(QStringLiteral("Layout")), 0);
        QVERIFY(!db().rollback());  // nothing left open

        // If the throw had left a nesting level counted, this call would join a stale transaction.
        // Instead it must start its own and roll back "after" when the work returns false.
        QVERIFY(!Tool::runInTransaction([&] { return insert("after") && false; }));
        QCOMPARE(rowCount(QStringLiteral("Layout")), 0);
        QVERIFY(Tool::runInTransaction([&] { return insert("kept"); }));
        QCOMPARE(rowCount(QStringLiteral("Layout")), 1);
    }

    // A failure that makes the database itself end the transaction (no room
    // for a page: it rolls back everything and returns to autocommit) ends
    // the work's transaction for good: no statement after it is stored on
    // its own, whatever the work does next.
    void endedByTheDatabase_data()
    {
        QTest::addColumn<bool>("workGoesOn");  // the work ignores the failure
        QTest::addColumn<bool>("laterStored");  // a statement after it succeeds
        QTest::newRow("work stops at the failure") << false << false;
        QTest::newRow("work goes on after it") << true << false;
    }

    void endedByTheDatabase()
    {
        QFETCH(bool, workGoesOn);
        QFETCH(bool, laterStored);
        auto insert = [](const char* name) {
            Tool::Struct_Layout layout;
            layout.Name = QLatin1String(name);
            return Tool::addLayout(layout);
        };
        // Counts are compared against these values rather than zero.
        const int entriesBefore = rowCount(QStringLiteral("AuditLog"));
        const int layoutsBefore = rowCount(QStringLiteral("Layout"));
        QSqlQuery query(db());
        QVERIFY(query.exec(QStringLiteral("PRAGMA page_count")) && query.next());
        const int pages = query.value(0).toInt();
        query.finish();
        // Caps the file at its current page count, so any write that needs a new page fails.
        QVERIFY(query.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(pages)));
        query.finish();
        bool later = false;
        const bool result = Tool::runInTransaction([&] {
            if (!insert("before"))
                return false;
            // Takes pages the file may not grow by.
            const bool entry = Tool::appendAuditLog("Admin", "布点图管理", QString(200000, QLatin1Char('x')));
            if (entry)
                return true;
            // workGoesOn chooses whether the work reports the failure or ignores it and writes
            // again.
            if (!workGoesOn)
                return false;
            later = insert("after");
            return true;
        });
        // Even when the work returns true the call reports failure, and the later insert is stored
        // in neither row.
        QVERIFY(!result);
        QCOMPARE(later, laterStored);
        QCOMPARE(rowCount(QStringLiteral("Layout")), layoutsBefore);
        // Neither the "before" row nor any new audit entry remains.
        QCOMPARE(rowCount(QStringLiteral("AuditLog")), entriesBefore);
        QVERIFY(!db().rollback());  // nothing left open
        // A new call starts a working transaction of its own and keeps its row.
        QVERIFY(Tool::runInTransaction([&] { return insert("kept"); }));
        QCOMPARE(rowCount(QStringLiteral("Layout")), layoutsBefore + 1);
    }

    // A file looked at read-only can be read but not changed.
    void readOnlyOption()
    {
        // Registers the driver under CipherDriver::Name so that addDatabase can create a second
        // connection with it.
        CipherDriver::registerDriver();
        {
            // A separate named connection opens the template file, so the per-test copy is not
            // touched.
            QSqlDatabase readOnly = QSqlDatabase::addDatabase(QLatin1String(CipherDriver::Name), "readOnly");
            readOnly.setDatabaseName(QLatin1String(DatabaseFixture::Template));
            readOnly.setConnectOptions(QLatin1String(CipherDriver::ReadOnlyOption));
            QVERIFY(readOnly.open(QString(), QLatin1String(DatabaseFixture::Key)));
            QSqlQuery query(readOnly);
            QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM SystemSet")) && query.next());
            QVERIFY(query.value(0).toInt() > 0);
            // Reading works, but writing is refused under the read-only option.
            QVERIFY(!query.exec(QStringLiteral("INSERT INTO Layout (Name) VALUES ('x')")));
            // The query and the connection handle go out of scope before removeDatabase, which Qt
            // requires so that the connection is no longer in use.
            query.finish();
            readOnly.close();
        }
        QSqlDatabase::removeDatabase("readOnly");
        QSqlQuery query(db());
        // The default connection to the copy is still writable.
        QVERIFY(query.exec(QStringLiteral("INSERT INTO Layout (Name) VALUES ('x')")));
    }

    void runInTransactionWithoutConnection()
    {
        // Closes the default connection; init opens a fresh one before the next test.
        DatabaseFile::close();
        bool ran = false;
        // With no open connection the call fails without running the work.
        QVERIFY(!Tool::runInTransaction([&] { return ran = true; }));
        QVERIFY(!ran);
    }
};

// No widgets are needed, so a core application is enough.
QTEST_GUILESS_MAIN(tst_CipherDriver)
#include "tst_CipherDriver.moc"
