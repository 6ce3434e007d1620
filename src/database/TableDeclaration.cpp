#include "TableDeclaration.h"

#include <QHash>
#include <QPair>
#include <QSet>

#include <algorithm>

namespace {

struct Token
{
    QString normal;
    int begin = 0;
    int end = 0;
};

bool wordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('.')
        || c.unicode() > 0x7f;
}

// The words SQLite reads as keywords where they stand unquoted.
const QSet<QString>& keywords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char* word :
             {"ABORT", "ACTION", "ADD", "AFTER", "ALL", "ALTER", "ALWAYS", "ANALYZE", "AND", "AS", "ASC", "ATTACH",
              "AUTOINCREMENT", "BEFORE", "BEGIN", "BETWEEN", "BY", "CASCADE", "CASE", "CAST", "CHECK", "COLLATE",
              "COLUMN", "COMMIT", "CONFLICT", "CONSTRAINT", "CREATE", "CROSS", "CURRENT", "CURRENT_DATE",
              "CURRENT_TIME", "CURRENT_TIMESTAMP", "DATABASE", "DEFAULT", "DEFERRABLE", "DEFERRED", "DELETE", "DESC",
              "DETACH", "DISTINCT", "DO", "DROP", "EACH", "ELSE", "END", "ESCAPE", "EXCEPT", "EXCLUDE", "EXCLUSIVE",
              "EXISTS", "EXPLAIN", "FAIL", "FILTER", "FIRST", "FOLLOWING", "FOR", "FOREIGN", "FROM", "FULL",
              "GENERATED", "GLOB", "GROUP", "GROUPS", "HAVING", "IF", "IGNORE", "IMMEDIATE", "IN", "INDEX", "INDEXED",
              "INITIALLY", "INNER", "INSERT", "INSTEAD", "INTERSECT", "INTO", "IS", "ISNULL", "JOIN", "KEY", "LAST",
              "LEFT", "LIKE", "LIMIT", "MATCH", "MATERIALIZED", "NATURAL", "NO", "NOT", "NOTHING", "NOTNULL", "NULL",
              "NULLS", "OF", "OFFSET", "ON", "OR", "ORDER", "OTHERS", "OUTER", "OVER", "PARTITION", "PLAN", "PRAGMA",
              "PRECEDING", "PRIMARY", "QUERY", "RAISE", "RANGE", "RECURSIVE", "REFERENCES", "REGEXP", "REINDEX",
              "RELEASE", "RENAME", "REPLACE", "RESTRICT", "RETURNING", "RIGHT", "ROLLBACK", "ROW", "ROWS",
              "SAVEPOINT", "SELECT", "SET", "TABLE", "TEMP", "TEMPORARY", "THEN", "TIES", "TO", "TRANSACTION",
              "TRIGGER", "UNBOUNDED", "UNION", "UNIQUE", "UPDATE", "USING", "VACUUM", "VALUES", "VIEW", "VIRTUAL",
              "WHEN", "WHERE", "WINDOW", "WITH", "WITHOUT"})
            set.insert(QLatin1String(word));
        return set;
    }();
    return words;
}

// A name, given unquoted, in the form it is compared in: in one case, and
// without quotes only where SQLite reads it unquoted as that one name. One
// that would read as a keyword, a parenthesis, a comma or more than one
// token keeps them: `"("` is no parenthesis, `DEFAULT "NULL"` the text
// "NULL" and no NULL.
QString identifier(const QString& name)
{
    const QString upper = name.toUpper();
    // A digit or a $ first makes a number or a variable of it, a dot
    // anywhere a column of another table.
    bool plain = !upper.isEmpty() && !upper.at(0).isDigit() && upper.at(0) != QLatin1Char('$')
        && !keywords().contains(upper);
    for (const QChar c : upper)
        plain = plain && wordCharacter(c) && c != QLatin1Char('.');
    if (plain)
        return upper;
    return QLatin1Char('"') + QString(upper).replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// SQLite's tokens as far as a declaration needs them: words and names in one
// case (a quoted name unquoted where that reads the same, see identifier),
// string literals as written, every other character a token of its own;
// comments and blanks dropped.
QList<Token> tokens(const QString& sql)
{
    QList<Token> found;
    const int size = sql.size();
    int i = 0;
    while (i < size) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (sql.midRef(i, 2) == QLatin1String("--")) {
            while (i < size && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (sql.midRef(i, 2) == QLatin1String("/*")) {
            const int close = sql.indexOf(QLatin1String("*/"), i + 2);
            i = close < 0 ? size : close + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar closing = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            QString inner;
            int j = i + 1;
            while (j < size) {
                if (sql.at(j) == closing) {
                    // A doubled quote stands for one; brackets have no escape.
                    if (closing != QLatin1Char(']') && j + 1 < size && sql.at(j + 1) == closing) {
                        inner += closing;
                        j += 2;
                        continue;
                    }
                    break;
                }
                inner += sql.at(j++);
            }
            const int end = qMin(j + 1, size);
            found.append({c == QLatin1Char('\'') ? sql.mid(i, end - i) : identifier(inner), i, end});
            i = end;
        } else if (wordCharacter(c)) {
            int j = i;
            while (j < size && wordCharacter(sql.at(j)))
                ++j;
            found.append({sql.mid(i, j - i).toUpper(), i, j});
            i = j;
        } else {
            found.append({QString(c), i, i + 1});
            ++i;
        }
    }
    return found;
}

const QSet<QString>& clauseStarts()
{
    static const QSet<QString> starts{QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"), QStringLiteral("NOT"),
                                      QStringLiteral("NULL"),       QStringLiteral("UNIQUE"),  QStringLiteral("CHECK"),
                                      QStringLiteral("DEFAULT"),    QStringLiteral("COLLATE"), QStringLiteral("REFERENCES"),
                                      QStringLiteral("GENERATED"),  QStringLiteral("AS")};
    return starts;
}

// The index after the group of parentheses that opens at `at`.
int pastGroup(const QList<Token>& list, int at, int end)
{
    int depth = 0;
    for (int i = at; i < end; ++i) {
        if (list.at(i).normal == QLatin1String("("))
            ++depth;
        else if (list.at(i).normal == QLatin1String(")") && --depth == 0)
            return i + 1;
    }
    return end;
}

// The clause of tokens [from, to) of a column (or of the table).
TableDeclaration::Clause clause(const QString& sql, const QList<Token>& list, int from, int to, const QString& column)
{
    TableDeclaration::Clause made;
    made.column = column;
    made.text = sql.mid(list.at(from).begin, list.at(to - 1).end - list.at(from).begin);
    int first = from;
    // A constraint's name changes nothing it does.
    if (list.at(from).normal == QLatin1String("CONSTRAINT"))
        first = qMin(from + 2, to);
    QStringList words;
    for (int i = first; i < to; ++i)
        words << list.at(i).normal;
    made.normal = words.join(QLatin1Char(' '));
    made.words = words;
    return made;
}

// A column's declaration, tokens [from, to): its name, its type, then its
// clauses.
void columnClauses(const QString& sql, const QList<Token>& list, int from, int to,
                   QList<TableDeclaration::Clause>& into, QStringList& columns)
{
    const QString written = sql.mid(list.at(from).begin, list.at(from).end - list.at(from).begin);
    const QString name = written.size() >= 2 && !written.at(0).isLetterOrNumber() && written.at(0) != QLatin1Char('_')
        ? written.mid(1, written.size() - 2)
        : written;
    columns << name;
    int i = from + 1;
    // The type: words, and the sizes in parentheses some types carry.
    while (i < to && !clauseStarts().contains(list.at(i).normal)) {
        i = list.at(i).normal == QLatin1String("(") ? pastGroup(list, i, to) : i + 1;
    }
    while (i < to) {
        const int start = i;
        QString kind = list.at(i).normal;
        ++i;
        if (kind == QLatin1String("CONSTRAINT") && i < to) {
            ++i;  // its name
            if (i < to)
                kind = list.at(i++).normal;
        }
        if (kind == QLatin1String("NOT") && i < to && list.at(i).normal == QLatin1String("NULL")) {
            ++i;
        } else if (kind == QLatin1String("DEFAULT") && i < to) {
            // One value: a sign and a number, a literal, a word, or an
            // expression in parentheses.
            if (list.at(i).normal == QLatin1String("+") || list.at(i).normal == QLatin1String("-"))
                ++i;
            i = i < to && list.at(i).normal == QLatin1String("(") ? pastGroup(list, i, to) : qMin(i + 1, to);
        } else if (kind == QLatin1String("COLLATE") && i < to) {
            ++i;
        } else if (kind == QLatin1String("GENERATED")) {
            while (i < to && list.at(i).normal != QLatin1String("AS"))
                ++i;
            i = qMin(i + 1, to);
        }
        // The rest of the clause, up to the next one's first word.
        while (i < to) {
            const QString& word = list.at(i).normal;
            if (word == QLatin1String("(")) {
                i = pastGroup(list, i, to);
                continue;
            }
            // NOT DEFERRABLE belongs to a foreign key.
            if (clauseStarts().contains(word)
                && !(word == QLatin1String("NOT") && (i + 1 >= to || list.at(i + 1).normal != QLatin1String("NULL"))))
                break;
            ++i;
        }
        into << clause(sql, list, start, i, name);
    }
}

// The clauses of statement, and its columns' names as written, unquoted.
QList<TableDeclaration::Clause> parse(const QString& statement, QStringList& columns)
{
    using Clause = TableDeclaration::Clause;
    QList<Clause> found;
    const QList<Token> list = tokens(statement);
    if (list.size() < 3 || list.at(0).normal != QLatin1String("CREATE"))
        return found;
    int open = 0;
    while (open < list.size() && list.at(open).normal != QLatin1String("("))
        ++open;
    if (open == list.size())
        return found;
    const int close = pastGroup(list, open, list.size()) - 1;
    if (close <= open || list.at(close).normal != QLatin1String(")"))
        return found;
    static const QSet<QString> tableConstraints{QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                                                QStringLiteral("UNIQUE"), QStringLiteral("CHECK"),
                                                QStringLiteral("FOREIGN")};
    int item = open + 1;
    for (int i = open + 1; i <= close; ++i) {
        if (i < close && list.at(i).normal == QLatin1String("(")) {
            i = pastGroup(list, i, close) - 1;
            continue;
        }
        if (i < close && list.at(i).normal != QLatin1String(","))
            continue;
        if (i > item) {
            if (tableConstraints.contains(list.at(item).normal))
                found << clause(statement, list, item, i, QString());
            else
                columnClauses(statement, list, item, i, found, columns);
        }
        item = i + 1;
    }
    // WITHOUT ROWID and whatever else follows the columns.
    if (close + 1 < list.size())
        found << clause(statement, list, close + 1, list.size(), QString());
    return found;
}

// words without an ON CONFLICT ABORT of their own (not one in parentheses):
// ABORT is what a constraint does on a conflict when it names nothing.
QStringList withoutAbort(QStringList words)
{
    int depth = 0;
    for (int i = 0; i < words.size(); ++i) {
        if (words.at(i) == QLatin1String("("))
            ++depth;
        else if (words.at(i) == QLatin1String(")"))
            --depth;
        else if (depth == 0 && words.at(i) == QLatin1String("ON") && words.value(i + 1) == QLatin1String("CONFLICT")
                 && words.value(i + 2) == QLatin1String("ABORT")) {
            words.erase(words.begin() + i, words.begin() + i + 3);
            --i;
        }
    }
    return words;
}

// What a column's clause does, in one form for the spellings that do it;
// empty for one that does what the column does without it.
QStringList columnMeaning(const QStringList& words)
{
    const QString kind = words.value(0);
    // A column takes NULL and compares as bytes when nothing says otherwise;
    // a NULL clause's conflict clause has nothing to act on.
    if (kind == QLatin1String("NULL") || words == QStringList{QStringLiteral("COLLATE"), QStringLiteral("BINARY")}
        || words == QStringList{QStringLiteral("DEFAULT"), QStringLiteral("NULL")})
        return {};
    if (kind == QLatin1String("NOT") || kind == QLatin1String("UNIQUE"))
        return withoutAbort(words);
    if (kind == QLatin1String("PRIMARY")) {
        QStringList meant = withoutAbort(words);
        if (meant.value(2) == QLatin1String("ASC"))
            meant.removeAt(2);
        return meant;
    }
    return words;
}

// A UNIQUE or PRIMARY KEY of the table on one of its columns, ascending and
// in that column's own collation, makes the index the column's own clause
// makes (and, on an INTEGER column, the same rowid key): that column, as
// written, and the column clause's words. No column for any other.
QPair<QString, QStringList> asColumnClause(const QStringList& words, const QStringList& columns,
                                           const QHash<QString, QString>& collations)
{
    const int head = words.value(0) == QLatin1String("UNIQUE") ? 1
        : words.value(0) == QLatin1String("PRIMARY") && words.value(1) == QLatin1String("KEY") ? 2
                                                                                                 : 0;
    if (head == 0 || words.value(head) != QLatin1String("("))
        return {};
    int i = head + 1;
    const QString name = words.value(i++);
    QString collation;
    if (words.value(i) == QLatin1String("COLLATE")) {
        collation = words.value(i + 1);
        i += 2;
    }
    if (words.value(i) == QLatin1String("ASC"))
        ++i;
    if (words.value(i) != QLatin1String(")"))
        return {};
    const auto column = std::find_if(columns.cbegin(), columns.cend(),
                                     [&name](const QString& own) { return identifier(own) == name; });
    if (column == columns.cend()
        || (!collation.isEmpty() && collation != collations.value(name, QStringLiteral("BINARY"))))
        return {};
    return {*column, words.mid(0, head) + words.mid(i + 1)};
}

// A clause as it is compared: its column in one case and what it does.
struct Meant
{
    QString column;
    QString normal;
    TableDeclaration::Clause clause;  // as written; a table's clause moved to its column carries the column
};

QList<Meant> meanings(const QString& statement)
{
    QStringList columns;
    const QList<TableDeclaration::Clause> all = parse(statement, columns);
    // The last COLLATE of a column is the one SQLite keeps.
    QHash<QString, QString> collations;
    for (const TableDeclaration::Clause& clause : all)
        if (!clause.column.isEmpty() && clause.words.value(0) == QLatin1String("COLLATE"))
            collations.insert(identifier(clause.column), clause.words.value(1));
    QList<Meant> meant;
    // The same clause twice does what it does once (SQLite makes one index
    // for a UNIQUE written twice).
    const auto keep = [&meant](const TableDeclaration::Clause& clause, const QStringList& words) {
        const QString column = clause.column.isEmpty() ? QString() : identifier(clause.column);
        const QString normal = words.join(QLatin1Char(' '));
        const bool again = std::any_of(meant.cbegin(), meant.cend(), [&](const Meant& earlier) {
            return earlier.column == column && earlier.normal == normal;
        });
        if (!words.isEmpty() && !again)
            meant.append({column, normal, clause});
    };
    for (TableDeclaration::Clause clause : all) {
        QStringList words = clause.words;
        if (clause.column.isEmpty()) {
            const QPair<QString, QStringList> moved = asColumnClause(words, columns, collations);
            if (moved.first.isEmpty()) {
                if (words.value(0) == QLatin1String("UNIQUE") || words.value(0) == QLatin1String("PRIMARY"))
                    words = withoutAbort(words);
                keep(clause, words);
                continue;
            }
            clause.column = moved.first;
            words = moved.second;
        }
        keep(clause, columnMeaning(words));
    }
    return meant;
}

} // namespace

QList<TableDeclaration::Clause> TableDeclaration::clauses(const QString& statement)
{
    QStringList columns;
    return parse(statement, columns);
}

TableDeclaration::Difference TableDeclaration::compare(const QString& found, const QString& ours)
{
    Difference difference;
    QList<Meant> left = meanings(ours);
    for (const Meant& clause : meanings(found)) {
        const auto same = std::find_if(left.begin(), left.end(), [&clause](const Meant& own) {
            return own.column == clause.column && own.normal == clause.normal;
        });
        if (same != left.end())
            left.erase(same);
        else
            difference.extra << clause.clause;
    }
    for (const Meant& own : left)
        difference.missing << own.clause;
    return difference;
}

QString TableDeclaration::normalised(const QString& statement)
{
    QStringList words;
    for (const Token& token : tokens(statement))
        words << token.normal;
    return words.join(QLatin1Char(' '));
}
