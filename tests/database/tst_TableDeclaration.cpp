/*
 * Tests how TableDeclaration reads CREATE TABLE statements. clauses() splits a statement into
 * constraint clauses; each carries its column (empty for the table's own clauses), a normal form
 * and the text as written. compare() sets a declaration found in a file against ours and returns
 * the clauses the found one has more and those it lacks. The expected results require compare() to
 * treat spellings SQLite reads as the same as equal, so equal normal forms alone do not decide it.
 * When no declaration of ours is given, the Layout statement from DatabaseFile::schema() is used,
 * and its exact text is pinned first.
 */
#include "TableDeclaration.h"

#include "DatabaseFile.h"

#include <QtTest>

// Two declarations of a table are compared clause by clause: each clause has
// to come out whole, on its column, and no more than one clause at a time.
class tst_TableDeclaration : public QObject
{
    Q_OBJECT

private slots:
    // In the normal form, keywords and names are upper-cased and every token stands alone, while
    // string literals keep their case. For example, DEFAULT -1 becomes DEFAULT - 1, a || 'x'
    // becomes A | | 'x', and <> becomes < >. A column's type, with its size, is never a clause.
    void clauses_data()
    {
        QTest::addColumn<QString>("statement");
        // Each entry joins a clause's column, normal form and text with '|'; a table-level clause
        // has an empty column, so its entry starts with '|'.
        QTest::addColumn<QStringList>("expected");  // column|normal form|as written
        QTest::newRow("the program's own") << R"(CREATE TABLE Layout ("Name" TEXT NOT NULL UNIQUE, "Values" TEXT))"
                                           << QStringList{"Name|NOT NULL|NOT NULL", "Name|UNIQUE|UNIQUE"};
        // Brackets and backquotes still give the bare column name Name; the written text keeps its
        // small letters and its double blank, and the clauses come in the order written.
        QTest::newRow("quoted and cased otherwise")
            << "create table Layout ([Name] text unique not  null, `Values` text)"
            << QStringList{"Name|UNIQUE|unique", "Name|NOT NULL|not  null"};
        // The normal form leaves out CONSTRAINT positive, while the written text keeps it, so two
        // declarations naming the constraint differently still compare equal.
        QTest::newRow("a named CHECK, its name left out of the comparison")
            << "CREATE TABLE t (a TEXT CONSTRAINT positive CHECK (a > 0))"
            << QStringList{"a|CHECK ( A > 0 )|CONSTRAINT positive CHECK (a > 0)"};
        // DEFAULT NULL must end at NULL: the NOT NULL after it is a clause of its own, not part of
        // the default's value.
        QTest::newRow("a NULL default before NOT NULL")
            << "CREATE TABLE t (a TEXT DEFAULT NULL NOT NULL)"
            << QStringList{"a|DEFAULT NULL|DEFAULT NULL", "a|NOT NULL|NOT NULL"};
        // The minus sign of the default stands as its own token in the normal form, and the
        // collation that follows is a separate clause.
        QTest::newRow("a signed default and a collation")
            << "CREATE TABLE t (a INTEGER DEFAULT -1 COLLATE NOCASE)"
            << QStringList{"a|DEFAULT - 1|DEFAULT -1", "a|COLLATE NOCASE|COLLATE NOCASE"};
        // The literal 'Abc' keeps its case in the normal form, while the function name inside the
        // parenthesized default is upper-cased.
        QTest::newRow("a string default keeps its case")
            << "CREATE TABLE t (a TEXT DEFAULT 'Abc', b TEXT DEFAULT (datetime('now')))"
            << QStringList{"a|DEFAULT 'Abc'|DEFAULT 'Abc'", "b|DEFAULT ( DATETIME ( 'now' ) )|DEFAULT (datetime('now'))"};
        // NOT DEFERRABLE stays inside the foreign-key clause, yet the NOT NULL after it starts a
        // clause of its own.
        QTest::newRow("a foreign key with NOT DEFERRABLE, then NOT NULL")
            << "CREATE TABLE t (a TEXT REFERENCES p(x) ON DELETE CASCADE NOT DEFERRABLE NOT NULL)"
            << QStringList{"a|REFERENCES P ( X ) ON DELETE CASCADE NOT DEFERRABLE|REFERENCES p(x) ON DELETE CASCADE NOT DEFERRABLE",
                           "a|NOT NULL|NOT NULL"};
        // The type's size (10, 2) with its comma is skipped as part of the type, so it neither
        // splits the column nor becomes a clause.
        QTest::newRow("a type with its size") << "CREATE TABLE t (a VARCHAR(10, 2) PRIMARY KEY ASC)"
                                              << QStringList{"a|PRIMARY KEY ASC|PRIMARY KEY ASC"};
        // Clauses after the column list, and WITHOUT ROWID after the closing parenthesis, have no
        // column. The ',' inside the CHECK's literal does not split the clause.
        QTest::newRow("the table's own constraints and WITHOUT ROWID")
            << "CREATE TABLE t (a, b, PRIMARY KEY (a), CHECK (b <> ',')) WITHOUT ROWID"
            << QStringList{"|PRIMARY KEY ( A )|PRIMARY KEY (a)", "|CHECK ( B < > ',' )|CHECK (b <> ',')",
                           "|WITHOUT ROWID|WITHOUT ROWID"};
        QTest::newRow("comments") << "CREATE TABLE t (a TEXT -- a note, with a comma (\n, b TEXT /* ( */ UNIQUE)"
                                  << QStringList{"b|UNIQUE|UNIQUE"};
        // A bare AS without GENERATED ALWAYS still opens a generated-column clause, and STORED or
        // VIRTUAL stays in it.
        QTest::newRow("generated columns")
            << "CREATE TABLE t (a TEXT GENERATED ALWAYS AS (b) VIRTUAL, c AS (a || 'x') STORED)"
            << QStringList{"a|GENERATED ALWAYS AS ( B ) VIRTUAL|GENERATED ALWAYS AS (b) VIRTUAL",
                           "c|AS ( A | | 'x' ) STORED|AS (a || 'x') STORED"};
        // REPLACE on the accounts' key would drop the row a new one meets.
        QTest::newRow("a conflict clause on the program's own NOT NULL and UNIQUE")
            << R"(CREATE TABLE Layout ("Name" TEXT NOT NULL ON CONFLICT REPLACE UNIQUE ON CONFLICT IGNORE, "Values" TEXT))"
            << QStringList{"Name|NOT NULL ON CONFLICT REPLACE|NOT NULL ON CONFLICT REPLACE",
                           "Name|UNIQUE ON CONFLICT IGNORE|UNIQUE ON CONFLICT IGNORE"};
        // Keywords and commas inside a literal stay in the DEFAULT's value. Parentheses inside
        // literals are not counted when finding where CHECK's nested group ends.
        QTest::newRow("clauses spelled in a literal, and parentheses in parentheses")
            << "CREATE TABLE t (a TEXT DEFAULT 'CHECK (1), NOT NULL', b TEXT CHECK ((b) IN ('(', ((')')))))"
            << QStringList{"a|DEFAULT 'CHECK (1), NOT NULL'|DEFAULT 'CHECK (1), NOT NULL'",
                           "b|CHECK ( ( B ) IN ( '(' , ( ( ')' ) ) ) )|CHECK ((b) IN ('(', ((')'))))"};
        // A statement that creates no table yields no clause.
        QTest::newRow("no table") << "CREATE INDEX i ON t (a)" << QStringList{};
    }
    void clauses()
    {
        QFETCH(QString, statement);
        QFETCH(QStringList, expected);
        QStringList found;
        // Entries are added in the order clauses() returns them, so the expected lists pin the
        // order as well as the set.
        for (const TableDeclaration::Clause& clause : TableDeclaration::clauses(statement))
            found << clause.column + QLatin1Char('|') + clause.normal + QLatin1Char('|') + clause.text;
        QCOMPARE(found, expected);
    }

    // A declaration found in a file against ours: what it declares more and
    // what it lacks, each as its statement writes it; a spelling of ours
    // that SQLite takes to mean the same is neither.
    void compare_data()
    {
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("ours");     // empty: this version's Layout
        QTest::addColumn<QStringList>("extra");    // column|as written
        QTest::addColumn<QStringList>("missing");  // column|as written
        // Builds a Layout statement around the three fixed columns: name is the first column's
        // whole declaration, and rest is appended after Image, for table-level constraints.
        const auto layout = [](const char* name, const char* rest) {
            return QStringLiteral("CREATE TABLE Layout (%1, \"Time\" TEXT, \"Number\" TEXT, \"Image\" TEXT%2)")
                .arg(QString::fromUtf8(name), QString::fromUtf8(rest));
        };
        // Fit: spelled otherwise, meaning the same.
        QTest::newRow("the program's own") << layout("\"Name\" TEXT NOT NULL UNIQUE", "") << QString()
                                           << QStringList{} << QStringList{};
        // A table UNIQUE on the one column Name is read as that column's UNIQUE.
        QTest::newRow("the table's UNIQUE on the column")
            << layout("\"Name\" TEXT NOT NULL", ", UNIQUE(\"Name\")") << QString() << QStringList{} << QStringList{};
        // Constraint names, a case-different column name, BINARY collation, ASC and ON CONFLICT
        // ABORT all leave this the same as a plain UNIQUE on Name.
        QTest::newRow("a named table UNIQUE, ascending, in the column's collation")
            << layout("Name TEXT NOT NULL", ", CONSTRAINT one_name UNIQUE (name COLLATE binary ASC) ON CONFLICT ABORT")
            << QString() << QStringList{} << QStringList{};
        QTest::newRow("named column constraints")
            << layout("\"Name\" TEXT CONSTRAINT filled NOT NULL CONSTRAINT \"one\" UNIQUE", "") << QString()
            << QStringList{} << QStringList{};
        // An explicit NULL, named or with a conflict clause, adds nothing, so it counts as neither
        // extra nor missing.
        QTest::newRow("an explicit NULL")
            << "CREATE TABLE Layout (\"Name\" TEXT NOT NULL UNIQUE, \"Time\" TEXT NULL, \"Number\" TEXT CONSTRAINT "
               "maybe NULL ON CONFLICT REPLACE, \"Image\" TEXT)"
            << QString() << QStringList{} << QStringList{};
        QTest::newRow("COLLATE BINARY") << layout("\"Name\" TEXT NOT NULL UNIQUE COLLATE BINARY", "") << QString()
                                        << QStringList{} << QStringList{};
        // ABORT is matched in either case and counts as no conflict clause at all.
        QTest::newRow("ON CONFLICT ABORT")
            << layout("\"Name\" TEXT NOT NULL ON CONFLICT ABORT UNIQUE ON CONFLICT abort", "") << QString()
            << QStringList{} << QStringList{};
        // DEFAULT NULL counts the same as no default.
        QTest::newRow("DEFAULT NULL") << layout("\"Name\" TEXT NOT NULL UNIQUE DEFAULT NULL", "") << QString()
                                      << QStringList{} << QStringList{};
        QTest::newRow("quoted every way, types in small letters")
            << "CREATE TABLE Layout ([Name] text unique not null, `Time` text, Number text, 'Image' text)"
            << QString() << QStringList{} << QStringList{};
        QTest::newRow("laid out with blanks and comments")
            << "CREATE TABLE Layout (\n  \"Name\"\tTEXT  NOT /* , UNIQUE */ NULL -- (\n  UNIQUE,\n  \"Time\" TEXT, "
               "\"Number\" TEXT, \"Image\" TEXT\n)"
            << QString() << QStringList{} << QStringList{};
        // Not fit: a clause of ours missing, or one more.
        QTest::newRow("UNIQUE missing") << layout("\"Name\" TEXT NOT NULL", "") << QString() << QStringList{}
                                        << QStringList{"Name|UNIQUE"};
        QTest::newRow("NOT NULL missing") << layout("\"Name\" TEXT UNIQUE", "") << QString() << QStringList{}
                                          << QStringList{"Name|NOT NULL"};
        QTest::newRow("NOT NULL on another column")
            << layout("\"Name\" TEXT UNIQUE", "").replace("\"Time\" TEXT", "\"Time\" TEXT NOT NULL") << QString()
            << QStringList{"Time|NOT NULL"} << QStringList{"Name|NOT NULL"};
        // A UNIQUE over two columns is not Name's UNIQUE, so it is extra, and Name's own UNIQUE is
        // still missing.
        QTest::newRow("the table's UNIQUE on two columns")
            << layout("\"Name\" TEXT NOT NULL", ", UNIQUE (\"Name\", \"Time\")") << QString()
            << QStringList{"|UNIQUE (\"Name\", \"Time\")"} << QStringList{"Name|UNIQUE"};
        // A UNIQUE in another collation than the column's is not a match for ours.
        QTest::newRow("the table's UNIQUE in another collation")
            << layout("\"Name\" TEXT NOT NULL", ", UNIQUE (\"Name\" COLLATE NOCASE)") << QString()
            << QStringList{"|UNIQUE (\"Name\" COLLATE NOCASE)"} << QStringList{"Name|UNIQUE"};
        // Its index ordered otherwise; what a read by range finds comes in that order.
        QTest::newRow("the table's UNIQUE descending")
            << layout("\"Name\" TEXT NOT NULL", ", UNIQUE (\"Name\" DESC)") << QString()
            << QStringList{"|UNIQUE (\"Name\" DESC)"} << QStringList{"Name|UNIQUE"};
        // A conflict action other than ABORT makes the clause a different one: reported as extra,
        // with ours still missing.
        QTest::newRow("UNIQUE replacing the row it meets")
            << layout("\"Name\" TEXT NOT NULL UNIQUE ON CONFLICT REPLACE", "") << QString()
            << QStringList{"Name|UNIQUE ON CONFLICT REPLACE"} << QStringList{"Name|UNIQUE"};
        QTest::newRow("the table's UNIQUE ignoring a second name")
            << layout("\"Name\" TEXT NOT NULL", ", UNIQUE (Name) ON CONFLICT IGNORE") << QString()
            << QStringList{"Name|UNIQUE (Name) ON CONFLICT IGNORE"} << QStringList{"Name|UNIQUE"};
        // Two UNIQUEs that both mean ours give neither extra nor missing; duplicates are not
        // reported.
        QTest::newRow("UNIQUE twice, the column's and the table's")
            << layout("\"Name\" TEXT NOT NULL UNIQUE", ", UNIQUE (Name)") << QString() << QStringList{}
            << QStringList{};
        // The plain UNIQUE meets ours, so nothing is missing, and only the one with REPLACE is
        // extra.
        QTest::newRow("UNIQUE twice, the second replacing")
            << layout("\"Name\" TEXT NOT NULL UNIQUE UNIQUE ON CONFLICT REPLACE", "") << QString()
            << QStringList{"Name|UNIQUE ON CONFLICT REPLACE"} << QStringList{};
        QTest::newRow("a CHECK more") << layout("\"Name\" TEXT NOT NULL UNIQUE CHECK (Name <> '')", "")
                                      << QString() << QStringList{"Name|CHECK (Name <> '')"} << QStringList{};
        // COLLATE NOCASE on the column is extra. The table UNIQUE in that same collation counts as
        // the column's UNIQUE, so nothing is missing.
        QTest::newRow("a COLLATE more, and the table's UNIQUE in it")
            << layout("\"Name\" TEXT NOT NULL COLLATE NOCASE", ", UNIQUE (Name COLLATE nocase)") << QString()
            << QStringList{"Name|COLLATE NOCASE"} << QStringList{};
        // A quoted name is a name, whatever it spells: never a parenthesis
        // that joins the next column's declaration to this one, nor the
        // keyword NULL (the default is then the text "NULL").
        QTest::newRow("names quoted as parentheses, the UNIQUE on another column")
            << layout("\"Name\" TEXT NOT NULL CONSTRAINT \"(\" NULL", "")
                   .replace("\"Time\" TEXT", "\"Time\" TEXT UNIQUE CONSTRAINT \")\" NULL")
            << QString() << QStringList{"Time|UNIQUE"} << QStringList{"Name|UNIQUE"};
        QTest::newRow("names bracketed and backquoted as parentheses")
            << layout("\"Name\" TEXT NOT NULL CONSTRAINT [(] NULL", "")
                   .replace("\"Time\" TEXT", "\"Time\" TEXT UNIQUE CONSTRAINT `)` NULL")
            << QString() << QStringList{"Time|UNIQUE"} << QStringList{"Name|UNIQUE"};
        // A double-quoted "NULL" is a text default, not the NULL keyword, so unlike DEFAULT NULL
        // it is extra.
        QTest::newRow("a default quoted as the keyword NULL")
            << layout("\"Name\" TEXT NOT NULL UNIQUE", "").replace("\"Time\" TEXT", "\"Time\" TEXT DEFAULT \"NULL\"")
            << QString() << QStringList{"Time|DEFAULT \"NULL\""} << QStringList{};
        // A quoted binary collation still counts as the default collation and adds nothing.
        QTest::newRow("the collation's name quoted") << layout("\"Name\" TEXT NOT NULL UNIQUE COLLATE \"binary\"", "")
                                                     << QString() << QStringList{} << QStringList{};
        // Clauses this version's Layout does not have, on a declaration that does.
        const QString keyed = QStringLiteral("CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT DEFAULT '' NOT NULL)");
        // A table PRIMARY KEY on a alone, ascending, counts as the column's PRIMARY KEY; the
        // reordered NOT NULL and DEFAULT also match.
        QTest::newRow("the key at the table's end, ascending")
            << "CREATE TABLE t (a INTEGER, b TEXT NOT NULL DEFAULT '', PRIMARY KEY (a ASC))" << keyed
            << QStringList{} << QStringList{};
        QTest::newRow("the key ascending, on the column")
            << "CREATE TABLE t (a INTEGER PRIMARY KEY ASC, b TEXT DEFAULT '' NOT NULL)" << keyed << QStringList{}
            << QStringList{};
        // Only a's key is missing; b's clauses match regardless of their order.
        QTest::newRow("PRIMARY KEY missing") << "CREATE TABLE t (a INTEGER, b TEXT DEFAULT '' NOT NULL)" << keyed
                                             << QStringList{} << QStringList{"a|PRIMARY KEY"};
        // A descending INTEGER key is no rowid: the row's key is another number.
        QTest::newRow("the key descending")
            << "CREATE TABLE t (a INTEGER PRIMARY KEY DESC, b TEXT DEFAULT '' NOT NULL)" << keyed
            << QStringList{"a|PRIMARY KEY DESC"} << QStringList{"a|PRIMARY KEY"};
        // A default dropped is missing, given as written in ours: DEFAULT ''.
        QTest::newRow("DEFAULT missing") << "CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT NOT NULL)" << keyed
                                         << QStringList{} << QStringList{"b|DEFAULT ''"};
        // A different default value is both extra and missing, since the two defaults are compared
        // by value.
        QTest::newRow("another DEFAULT") << "CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT DEFAULT ' ' NOT NULL)"
                                         << keyed << QStringList{"b|DEFAULT ' '"} << QStringList{"b|DEFAULT ''"};
    }
    void compare()
    {
        QFETCH(QString, found);
        QFETCH(QString, ours);
        QFETCH(QStringList, extra);
        QFETCH(QStringList, missing);
        // An empty ours stands for the program's Layout statement. The QCOMPARE pins its text, so
        // a changed schema fails here before any difference is checked.
        if (ours.isEmpty()) {
            for (const QString& statement : DatabaseFile::schema())
                if (statement.startsWith(QLatin1String("CREATE TABLE Layout (")))
                    ours = statement;
            QCOMPARE(ours, QStringLiteral("CREATE TABLE Layout (\"Name\" TEXT NOT NULL UNIQUE, \"Time\" TEXT, "
                                          "\"Number\" TEXT, \"Image\" TEXT)"));
        }
        // Reduces each clause to column|as written; the normal form is left out because the
        // expected lists give clauses as their statements write them.
        const auto named = [](const QList<TableDeclaration::Clause>& clauses) {
            QStringList names;
            for (const TableDeclaration::Clause& clause : clauses)
                names << clause.column + QLatin1Char('|') + clause.text;
            return names;
        };
        // found is the declaration read from a file and ours the reference. extra lists what found
        // has beyond ours, and missing lists what ours has that found lacks.
        const TableDeclaration::Difference difference = TableDeclaration::compare(found, ours);
        QCOMPARE(named(difference.extra), extra);
        QCOMPARE(named(difference.missing), missing);
    }
};

QTEST_GUILESS_MAIN(tst_TableDeclaration)
#include "tst_TableDeclaration.moc"
