#define SQLITE_HAS_CODEC 1
#include "DatabaseLayout.h"

#include "CipherDriver.h"
#include "DatabaseFile.h"
#include "TableDeclaration.h"

#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <sqlite3.h>

#include <algorithm>

namespace {

QString text(sqlite3_stmt* statement, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)));
}

// The columns of table in db, in order; empty when there is no such table.
// declarations, when given, receives how each is declared (its type, NOT
// NULL, its place in a primary key). false when SQLite could not say.
bool columnsOf(sqlite3* db, const QString& table, QStringList& columns, QStringList* declarations = nullptr)
{
    columns.clear();
    if (declarations)
        declarations->clear();
    sqlite3_stmt* statement = nullptr;
    // Only a table takes the program's inserts: a view of that name is none.
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE", -1,
                           &statement, nullptr)
        != SQLITE_OK)
        return false;
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(statement, 1, name.constData(), name.size(), SQLITE_TRANSIENT);
    int rc = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (rc == SQLITE_DONE)
        return true;
    if (rc != SQLITE_ROW)
        return false;
    // The names come from the schema, never from outside.
    const QByteArray pragma = "PRAGMA table_info(\"" + name + "\")";
    if (sqlite3_prepare_v2(db, pragma.constData(), -1, &statement, nullptr) != SQLITE_OK)
        return false;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        columns << text(statement, 1);
        if (declarations)
            *declarations << QStringLiteral("%1|%2|%3")
                                 .arg(text(statement, 2).toUpper())
                                 .arg(sqlite3_column_int(statement, 3))
                                 .arg(sqlite3_column_int(statement, 5));
    }
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE;
}

QStringList lowered(const QStringList& names)
{
    QStringList result;
    for (const QString& name : names)
        result << name.toLower();
    return result;
}

// SQLite takes a column's name in any case, as the program's statements do.
DatabaseLayout::Gap compare(const QString& table, const QStringList& expected, const QStringList& found)
{
    DatabaseLayout::Gap gap;
    gap.table = table;
    if (found.isEmpty()) {
        gap.missing = true;
        return gap;
    }
    const QStringList want = lowered(expected);
    const QStringList have = lowered(found);
    for (int i = 0; i < expected.size(); ++i)
        if (!have.contains(want.at(i)))
            gap.missingColumns << expected.at(i);
    for (int i = 0; i < found.size(); ++i)
        if (!want.contains(have.at(i)))
            gap.extraColumns << found.at(i);
    gap.reordered = gap.missingColumns.isEmpty() && gap.extraColumns.isEmpty() && have != want;
    return gap;
}

bool fits(const DatabaseLayout::Gap& gap)
{
    return !gap.missing && gap.missingColumns.isEmpty() && gap.extraColumns.isEmpty() && !gap.reordered
        && gap.redeclaredColumns.isEmpty() && gap.extraClauses.isEmpty() && gap.missingClauses.isEmpty()
        && gap.missingIndexes.isEmpty();
}

// One row of sqlite_master.
struct SchemaObject
{
    QString type;
    QString name;
    QString table;
    QString sql;  // empty for an index SQLite makes for a UNIQUE column

    // The statements alike but for their layout, quotes and case.
    bool operator==(const SchemaObject& other) const
    {
        return type == other.type && name.compare(other.name, Qt::CaseInsensitive) == 0
            && table.compare(other.table, Qt::CaseInsensitive) == 0
            && TableDeclaration::normalised(sql) == TableDeclaration::normalised(other.sql);
    }
};

// Every object of db's schema; false when SQLite could not say.
bool objectsOf(sqlite3* db, QList<SchemaObject>& objects)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY rowid", -1, &statement,
                           nullptr)
        != SQLITE_OK)
        return false;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        objects.append({text(statement, 0), text(statement, 1), text(statement, 2), text(statement, 3)});
    sqlite3_finalize(statement);
    return rc == SQLITE_DONE;
}

// The statement that made table, among objects.
QString statementOf(const QList<SchemaObject>& objects, const QString& table)
{
    for (const SchemaObject& object : objects)
        if (object.type == QLatin1String("table") && object.name.compare(table, Qt::CaseInsensitive) == 0)
            return object.sql;
    return QString();
}

// Where the file's declaration of a table differs from this version's:
// (column, clause as written) of each the file has more, of each it lacks.
void compareClauses(const QString& found, const QString& ours, DatabaseLayout::Gap& gap)
{
    const TableDeclaration::Difference difference = TableDeclaration::compare(found, ours);
    for (const TableDeclaration::Clause& clause : difference.extra)
        gap.extraClauses.append({clause.column, clause.text});
    for (const TableDeclaration::Clause& clause : difference.missing)
        gap.missingClauses.append({clause.column, clause.text});
}

// This version's indexes on table of which objects holds none of the name
// there. One of the name made otherwise is someone else's, and named so.
QStringList missingIndexes(const QList<SchemaObject>& objects, const QList<SchemaObject>& ours, const QString& table)
{
    QStringList missing;
    for (const SchemaObject& own : ours) {
        if (own.type != QLatin1String("index") || own.sql.isEmpty()
            || own.table.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        const bool there = std::any_of(objects.cbegin(), objects.cend(), [&own](const SchemaObject& object) {
            return object.type == own.type && object.name.compare(own.name, Qt::CaseInsensitive) == 0
                && object.table.compare(own.table, Qt::CaseInsensitive) == 0;
        });
        if (!there)
            missing << own.name;
    }
    return missing;
}

// This version's schema, made in a database in memory, handed to use.
template <typename Use>
bool withSchema(Use use)
{
    sqlite3* db = nullptr;
    bool made = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    for (const QString& statement : DatabaseFile::schema())
        made = made && sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (made)
        use(db);
    sqlite3_close(db);
    return made;
}

// What of the file's schema the program never makes. Tables are the
// layout's business; SQLite's own objects (its statistics, its sequence
// table) come with what SQLite does and are tables too. A virtual table is
// a table only in name: a module's code answers every read and write of it.
// It is named itself; the index SQLite made for a key of one of the tables
// it keeps its data in (named after it) goes with it.
QList<DatabaseLayout::Foreign> foreignAmong(const QList<SchemaObject>& found, const QList<SchemaObject>& ours)
{
    static const QRegularExpression virtualTable(QStringLiteral("^\\s*CREATE\\s+VIRTUAL\\s+TABLE\\b"),
                                                 QRegularExpression::CaseInsensitiveOption);
    QList<DatabaseLayout::Foreign> foreign;
    QStringList modules;
    for (const SchemaObject& object : found) {
        if (object.type == QLatin1String("table") && virtualTable.match(object.sql).hasMatch()) {
            foreign.append({QStringLiteral("virtual table"), object.name, QString()});
            modules << object.name + QLatin1Char('_');
        }
    }
    const auto kept = [&modules](const SchemaObject& object) {
        return object.type == QLatin1String("index") && object.sql.isEmpty()
            && std::any_of(modules.cbegin(), modules.cend(), [&object](const QString& prefix) {
                   return object.table.startsWith(prefix, Qt::CaseInsensitive);
               });
    };
    for (const SchemaObject& object : found) {
        if (object.type == QLatin1String("table") || ours.contains(object) || kept(object))
            continue;
        foreign.append({object.type, object.name,
                        object.type == QLatin1String("view") ? QString() : object.table});
    }
    return foreign;
}

} // namespace

QList<QPair<QString, QStringList>> DatabaseLayout::tables()
{
    // The schema's own statements, run on a database in memory, say what
    // they make: no second list of columns to keep in step with them.
    QList<QPair<QString, QStringList>> result;
    withSchema([&result](sqlite3* db) {
        sqlite3_stmt* names = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid", -1, &names,
                               nullptr)
            == SQLITE_OK) {
            while (sqlite3_step(names) == SQLITE_ROW)
                result.append({text(names, 0), {}});
        }
        sqlite3_finalize(names);
        for (auto& table : result)
            columnsOf(db, table.first, table.second);
    });
    return result;
}

DatabaseLayout::Found DatabaseLayout::inspect(const QString& path, const QString& key)
{
    Found found;
    const QList<QPair<QString, QStringList>> expected = tables();
    QList<SchemaObject> ours;
    // How this version declares each column, by table and column name.
    QHash<QString, QHash<QString, QString>> declared;
    const auto readOurs = [&](sqlite3* db) {
        objectsOf(db, ours);
        for (const auto& table : expected) {
            QStringList columns;
            QStringList declarations;
            if (columnsOf(db, table.first, columns, &declarations))
                for (int i = 0; i < columns.size(); ++i)
                    declared[table.first][columns.at(i).toLower()] = declarations.at(i);
        }
    };
    if (expected.isEmpty() || !withSchema(readOurs) || ours.isEmpty()) {
        found.error = QStringLiteral("the schema could not be made in memory");
        return found;
    }
    sqlite3* db = nullptr;
    const QByteArray keyBytes = key.toUtf8();
    bool ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK
        && sqlite3_key(db, keyBytes.constData(), keyBytes.size()) == SQLITE_OK;
    bool accountsFit = false;
    QList<SchemaObject> objects;
    ok = ok && objectsOf(db, objects);
    for (const auto& table : expected) {
        QStringList columns;
        QStringList declarations;
        ok = ok && columnsOf(db, table.first, columns, &declarations);
        if (!ok)
            break;
        Gap gap = compare(table.first, table.second, columns);
        // The same columns can act otherwise: a key that replaces the row it
        // meets (a table without rowid makes no index for it), a numeric
        // type that stores "20.100" as 20.1.
        if (fits(gap))
            for (int i = 0; i < columns.size(); ++i)
                if (declarations.at(i) != declared.value(table.first).value(columns.at(i).toLower()))
                    gap.redeclaredColumns << columns.at(i);
        if (fits(gap))
            compareClauses(statementOf(objects, table.first), statementOf(ours, table.first), gap);
        if (fits(gap))
            gap.missingIndexes = missingIndexes(objects, ours, table.first);
        if (!fits(gap))
            found.gaps << gap;
        else if (table.first == QLatin1String("UesrManagement"))
            accountsFit = true;
    }
    if (ok)
        found.foreign = foreignAmong(objects, ours);
    sqlite3_stmt* mode = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr) == SQLITE_OK
        && sqlite3_step(mode) == SQLITE_ROW;
    if (ok)
        found.writeAheadLog = text(mode, 0).compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
    sqlite3_finalize(mode);
    sqlite3_stmt* rows = nullptr;
    if (ok && accountsFit) {
        ok = sqlite3_prepare_v2(db,
                                "SELECT Name, Password, Rights, State, ExpirationDate, ErrorsNumber FROM UesrManagement",
                                -1, &rows, nullptr)
            == SQLITE_OK;
        int rc = SQLITE_ROW;
        while (ok && (rc = sqlite3_step(rows)) == SQLITE_ROW)
            found.accounts.append(
                {text(rows, 0), text(rows, 1), text(rows, 2), text(rows, 3), text(rows, 4), text(rows, 5)});
        ok = ok && rc == SQLITE_DONE;
    }
    if (!ok) {
        found.error = CipherDriver::errorText(db);
        found.gaps.clear();
        found.foreign.clear();
        found.accounts.clear();
    }
    sqlite3_finalize(rows);
    sqlite3_close(db);
    found.read = ok;
    return found;
}
