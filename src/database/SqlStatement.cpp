/*
 * Holds a statement's SQL and its values in placeholder order. secret() also records which value
 * positions text() must mask. text() builds a readable copy by putting each value in place of the
 * matching ? outside single-quoted literals. exec() binds every value, masked or not, to a
 * prepared query in the same order.
 */
#include "SqlStatement.h"

#include <QSqlQuery>

SqlStatement::SqlStatement(const QString& sql, const QVariantList& values)
    : m_sql(sql), m_values(values)
{
}

SqlStatement& SqlStatement::secret(const QVariant& value)
{
    // The index is taken before the append, so it is the position the value takes. With two values
    // already held, the secret is index 2 and fills the third ?.
    m_secret.insert(m_values.size());
    m_values.append(value);
    return *this;
}

SqlStatement& SqlStatement::operator<<(const QVariant& value)
{
    m_values.append(value);
    return *this;
}

static QString render(const QVariant& value)
{
    switch (value.userType()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toString();
    default:
        break;
    }
    // Everything else, such as doubles and texts, is quoted: it's becomes 'it''s'.
    QString text = value.toString();
    text.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

QString SqlStatement::text() const
{
    QString out;
    out.reserve(m_sql.size() + 16 * m_values.size());
    int next = 0;
    // Flips at each single quote, so a ? inside a literal is copied as written. A doubled quote
    // flips twice and stays inside the literal.
    bool quoted = false;
    for (const QChar c : m_sql) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        // Placeholders beyond the last value stay as ?.
        if (c == QLatin1Char('?') && !quoted && next < m_values.size()) {
            out += m_secret.contains(next) ? QStringLiteral("'******'") : render(m_values.at(next));
            ++next;
        } else {
            out += c;
        }
    }
    return out;
}

bool SqlStatement::exec(QSqlQuery& query) const
{
    if (!query.prepare(m_sql))
        return false;
    // addBindValue binds by position, so the values must follow the ? order.
    for (const QVariant& value : m_values)
        query.addBindValue(value);
    return query.exec();
}
