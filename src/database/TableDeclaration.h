#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// What a CREATE TABLE statement declares beyond its columns' names and
// types: each clause that changes what a column takes or gives (NOT NULL,
// UNIQUE, a key, CHECK, DEFAULT, COLLATE, REFERENCES, a generated column's
// expression), each of the table's own constraints and what follows its
// column list (WITHOUT ROWID). SQLite keeps the statement as it was written,
// so two declarations of one table are compared clause by clause, each
// reduced to its words in one case and its names without their quotes
// (string literals as written), and a constraint's own name left out: how a
// statement is laid out, quoted or named does not change what it does. A
// quoted name that would read otherwise unquoted (a keyword, a parenthesis,
// a comma) keeps its quotes: "(" is a name, never a parenthesis.
// Nor do the spellings SQLite takes for what it does anyway: a NULL clause,
// COLLATE BINARY, DEFAULT NULL, ON CONFLICT ABORT, an ascending primary key,
// a clause written twice, and a UNIQUE or PRIMARY KEY of the table on one
// column (ascending, in the column's collation) in place of the column's own.
class TableDeclaration
{
public:
    TableDeclaration() = delete;

    struct Clause
    {
        QString column;  // as written, unquoted; empty for one of the table's own
        QString normal;  // for comparing
        QString text;    // as written, for a message
        QStringList words;  // what normal is made of, a token each
    };
    // The clauses of statement, in its order; none when it is no CREATE
    // TABLE with a column list.
    static QList<Clause> clauses(const QString& statement);

    // Where the declaration found differs from ours in what it does: the
    // clauses of found that ours lacks and those of ours that found lacks,
    // each as its own statement writes it (a table's clause on one column
    // given with that column). Column names and types are
    // SQLite's to tell (PRAGMA table_info), not compared here.
    struct Difference
    {
        QList<Clause> extra;
        QList<Clause> missing;
    };
    static Difference compare(const QString& found, const QString& ours);

    // statement in the form clauses are compared in: its words in one case,
    // its names unquoted, comments and layout left out.
    static QString normalised(const QString& statement);
};
