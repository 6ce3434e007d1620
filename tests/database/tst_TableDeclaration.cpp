#include "TableDeclaration.h"

#include <QtTest>

// Two declarations of a table are compared clause by clause: each clause has
// to come out whole, on its column, and no more than one clause at a time.
class tst_TableDeclaration : public QObject
{
    Q_OBJECT

private slots:
    void clauses_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("expected");  // column|normal form|as written
        QTest::newRow("the program's own") << R"(CREATE TABLE Layout ("Name" TEXT NOT NULL UNIQUE, "Values" TEXT))"
                                           << QStringList{"Name|NOT NULL|NOT NULL", "Name|UNIQUE|UNIQUE"};
        QTest::newRow("quoted and cased otherwise")
            << "create table Layout ([Name] text unique not  null, `Values` text)"
            << QStringList{"Name|UNIQUE|unique", "Name|NOT NULL|not  null"};
        QTest::newRow("a named CHECK, its name left out of the comparison")
            << "CREATE TABLE t (a TEXT CONSTRAINT positive CHECK (a > 0))"
            << QStringList{"a|CHECK ( A > 0 )|CONSTRAINT positive CHECK (a > 0)"};
        QTest::newRow("a NULL default before NOT NULL")
            << "CREATE TABLE t (a TEXT DEFAULT NULL NOT NULL)"
            << QStringList{"a|DEFAULT NULL|DEFAULT NULL", "a|NOT NULL|NOT NULL"};
        QTest::newRow("a signed default and a collation")
            << "CREATE TABLE t (a INTEGER DEFAULT -1 COLLATE NOCASE)"
            << QStringList{"a|DEFAULT - 1|DEFAULT -1", "a|COLLATE NOCASE|COLLATE NOCASE"};
        QTest::newRow("a string default keeps its case")
            << "CREATE TABLE t (a TEXT DEFAULT 'Abc', b TEXT DEFAULT (datetime('now')))"
            << QStringList{"a|DEFAULT 'Abc'|DEFAULT 'Abc'", "b|DEFAULT ( DATETIME ( 'now' ) )|DEFAULT (datetime('now'))"};
        QTest::newRow("a foreign key with NOT DEFERRABLE, then NOT NULL")
            << "CREATE TABLE t (a TEXT REFERENCES p(x) ON DELETE CASCADE NOT DEFERRABLE NOT NULL)"
            << QStringList{"a|REFERENCES P ( X ) ON DELETE CASCADE NOT DEFERRABLE|REFERENCES p(x) ON DELETE CASCADE NOT DEFERRABLE",
                           "a|NOT NULL|NOT NULL"};
        QTest::newRow("a type with its size") << "CREATE TABLE t (a VARCHAR(10, 2) PRIMARY KEY ASC)"
                                              << QStringList{"a|PRIMARY KEY ASC|PRIMARY KEY ASC"};
        QTest::newRow("the table's own constraints and WITHOUT ROWID")
            << "CREATE TABLE t (a, b, PRIMARY KEY (a), CHECK (b <> ',')) WITHOUT ROWID"
            << QStringList{"|PRIMARY KEY ( A )|PRIMARY KEY (a)", "|CHECK ( B < > ',' )|CHECK (b <> ',')",
                           "|WITHOUT ROWID|WITHOUT ROWID"};
        QTest::newRow("comments") << "CREATE TABLE t (a TEXT -- a note, with a comma (\n, b TEXT /* ( */ UNIQUE)"
                                  << QStringList{"b|UNIQUE|UNIQUE"};
        QTest::newRow("generated columns")
            << "CREATE TABLE t (a TEXT GENERATED ALWAYS AS (b) VIRTUAL, c AS (a || 'x') STORED)"
            << QStringList{"a|GENERATED ALWAYS AS ( B ) VIRTUAL|GENERATED ALWAYS AS (b) VIRTUAL",
                           "c|AS ( A | | 'x' ) STORED|AS (a || 'x') STORED"};
        // REPLACE on the accounts' key would drop the row a new one meets.
        QTest::newRow("a conflict clause on the program's own NOT NULL and UNIQUE")
            << R"(CREATE TABLE Layout ("Name" TEXT NOT NULL ON CONFLICT REPLACE UNIQUE ON CONFLICT IGNORE, "Values" TEXT))"
            << QStringList{"Name|NOT NULL ON CONFLICT REPLACE|NOT NULL ON CONFLICT REPLACE",
                           "Name|UNIQUE ON CONFLICT IGNORE|UNIQUE ON CONFLICT IGNORE"};
        QTest::newRow("clauses spelled in a literal, and parentheses in parentheses")
            << "CREATE TABLE t (a TEXT DEFAULT 'CHECK (1), NOT NULL', b TEXT CHECK ((b) IN ('(', ((')')))))"
            << QStringList{"a|DEFAULT 'CHECK (1), NOT NULL'|DEFAULT 'CHECK (1), NOT NULL'",
                           "b|CHECK ( ( B ) IN ( '(' , ( ( ')' ) ) ) )|CHECK ((b) IN ('(', ((')'))))"};
        QTest::newRow("no table") << "CREATE INDEX i ON t (a)" << QStringList{};
    }
    void clauses()
    {
        QFETCH(QString, statement);
        QFETCH(QStringList, expected);
        QStringList found;
        for (const TableDeclaration::Clause& clause : TableDeclaration::clauses(statement))
            found << clause.column + QLatin1Char('|') + clause.normal + QLatin1Char('|') + clause.text;
        QCOMPARE(found, expected);
    }
};

QTEST_GUILESS_MAIN(tst_TableDeclaration)
#include "tst_TableDeclaration.moc"
