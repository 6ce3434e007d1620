#pragma once

#include <QList>
#include <QString>

// What a CREATE TABLE statement declares beyond its columns' names and
// types: each clause that changes what a column takes or gives (NOT NULL,
// UNIQUE, a key, CHECK, DEFAULT, COLLATE, REFERENCES, a generated column's
// expression), each of the table's own constraints and what follows its
// column list (WITHOUT ROWID). SQLite keeps the statement as it was written,
// so two declarations of one table are compared clause by clause, each
// reduced to its words in one case and its names without their quotes
// (string literals as written), and a constraint's own name left out: how a
// statement is laid out, quoted or named does not change what it does.
class TableDeclaration
{
public:
    TableDeclaration() = delete;

    struct Clause
    {
        QString column;  // as written, unquoted; empty for one of the table's own
        QString normal;  // for comparing
        QString text;    // as written, for a message
    };
    // The clauses of statement, in its order; none when it is no CREATE
    // TABLE with a column list.
    static QList<Clause> clauses(const QString& statement);
};
