#pragma once

#include <QSet>
#include <QString>
#include <QVariantList>

class QSqlQuery;

// A statement with ? placeholders and the values bound to them. Texts are
// bound as text, whole numbers and flags as integers. text() renders it the
// way the audit-friendly debug lines show statements: texts between single
// quotes with inner quotes doubled, numbers bare, secrets as "******".
class SqlStatement
{
public:
    explicit SqlStatement(const QString& sql, const QVariantList& values = {});

    // The value added next is shown as "******" by text().
    SqlStatement& secret(const QVariant& value);
    SqlStatement& operator<<(const QVariant& value);

    const QString& sql() const { return m_sql; }
    const QVariantList& values() const { return m_values; }

    QString text() const;

    // Prepares, binds and runs the statement on query.
    bool exec(QSqlQuery& query) const;

private:
    QString m_sql;
    QVariantList m_values;
    QSet<int> m_secret;
};
