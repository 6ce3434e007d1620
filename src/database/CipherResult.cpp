/*
 * Runs one SQL statement on the connection a CipherDriver holds and reads its rows forward only,
 * straight from the live prepared statement. prepare() compiles exactly one statement. exec()
 * resets it, binds the bound values by position and steps once, so a select's first row is already
 * loaded when fetchFirst() claims it; each later row comes from another step(). m_rowPending marks
 * that loaded but unclaimed first row, and finalize() releases the statement and clears the flag.
 * Failures go into lastError() through fail(), which always returns false.
 */
#include "CipherResult.h"

#include "CipherDriver.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include <sqlite3.h>

CipherResult::CipherResult(const CipherDriver* driver) : QSqlResult(driver) {}

CipherResult::~CipherResult()
{
    finalize();
}

sqlite3* CipherResult::connection() const
{
    const auto* cipher = static_cast<const CipherDriver*>(driver());
    // Gives null once the driver is closed, so callers report "not open" instead of using a closed
    // connection.
    return cipher && cipher->isOpen() ? cipher->connection() : nullptr;
}

QVariant CipherResult::handle() const
{
    return QVariant::fromValue(static_cast<void*>(m_stmt));
}

void CipherResult::finalize()
{
    if (m_stmt) {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }
    m_rowPending = false;
}

bool CipherResult::fail(const QString& text, QSqlError::ErrorType type)
{
    setLastError(QSqlError(text, QString(), type));
    return false;
}

bool CipherResult::reset(const QString& query)
{
    return prepare(query) && exec();
}

bool CipherResult::prepare(const QString& query)
{
    finalize();
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    sqlite3* db = connection();
    if (!db)
        return fail(QStringLiteral("Database not open"), QSqlError::ConnectionError);

    const void* tail = nullptr;
    // The UTF-16 call takes a length in bytes: "ab" is 2 QChars, so 4 bytes.
    const int bytes = int(query.size() * sizeof(QChar));
    // tail points just past the first statement, inside the same buffer as constData(), which is
    // what lets the loop below compare the two pointers.
    if (sqlite3_prepare16_v2(db, query.utf16(), bytes, &m_stmt, &tail) != SQLITE_OK) {
        const QString text = CipherDriver::errorText(db);
        finalize();
        return fail(text, QSqlError::StatementError);
    }
    // A second statement hidden behind a ";" is refused, not ignored.
    const auto* rest = static_cast<const QChar*>(tail);
    const QChar* end = query.constData() + query.size();
    // Only whitespace and stray semicolons may follow: "SELECT 1; " passes, while "SELECT 1;
    // DELETE FROM Layout" is refused.
    for (; rest && rest < end; ++rest) {
        if (!rest->isSpace() && *rest != QLatin1Char(';')) {
            finalize();
            return fail(QStringLiteral("Only one statement at a time"), QSqlError::StatementError);
        }
    }
    return true;
}

bool CipherResult::bindValues()
{
    const QVector<QVariant> values = boundValues();
    // Binding is by position only: a statement with two "?" and three bound values fails here,
    // before any value is bound.
    if (sqlite3_bind_parameter_count(m_stmt) != values.size())
        return fail(QStringLiteral("Parameter count mismatch"), QSqlError::StatementError);

    for (int i = 0; i < values.size(); ++i) {
        const QVariant& value = values.at(i);
        const int position = i + 1;
        int rc = SQLITE_OK;
        switch (value.userType()) {
        case QMetaType::QString: {
            // A null QString is still a text: binding it as NULL would make
            // "Name = ?" miss rows stored with an empty text.
            const QString text = value.toString();
            // SQLITE_TRANSIENT makes SQLite copy the bytes now, because text is a local that ends
            // with this case.
            rc = sqlite3_bind_text16(m_stmt, position, text.utf16(), int(text.size() * sizeof(QChar)),
                                     SQLITE_TRANSIENT);
            break;
        }
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            // Every integer kind and bool is stored as a 64-bit integer, so true binds as 1.
            rc = sqlite3_bind_int64(m_stmt, position, value.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            rc = sqlite3_bind_double(m_stmt, position, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            rc = sqlite3_bind_blob(m_stmt, position, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
            break;
        }
        default:
            // A null or invalid variant of any other type binds NULL; any other value binds as its
            // toString() text.
            if (!value.isValid() || value.isNull()) {
                rc = sqlite3_bind_null(m_stmt, position);
            } else {
                const QString text = value.toString();
                rc = sqlite3_bind_text16(m_stmt, position, text.utf16(), int(text.size() * sizeof(QChar)),
                                         SQLITE_TRANSIENT);
            }
            break;
        }
        if (rc != SQLITE_OK)
            return fail(QString::fromUtf8(sqlite3_errstr(rc)), QSqlError::StatementError);
    }
    return true;
}

bool CipherResult::step()
{
    // Only SQLITE_ROW gives true. SQLITE_DONE and errors both give false, but only an error sets
    // lastError, which exec() checks to tell the two apart.
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE) {
        sqlite3* db = connection();
        fail(db ? CipherDriver::errorText(db) : QString::fromUtf8(sqlite3_errstr(rc)),
             QSqlError::StatementError);
    }
    sqlite3_reset(m_stmt);
    return false;
}

bool CipherResult::exec()
{
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    m_rowPending = false;
    m_rowsAffected = 0;
    sqlite3* db = connection();
    if (!m_stmt || !db)
        return fail(QStringLiteral("No prepared statement or database not open"), QSqlError::StatementError);
    // Reset and cleared before binding, so running the same statement again starts from its first
    // row with no value left over from the last run.
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    if (!bindValues())
        return false;

    // Cleared first, because step() writes lastError only on failure and an older error would
    // otherwise look like this step's.
    setLastError(QSqlError());
    m_rowPending = step();
    if (lastError().isValid())
        return false;
    // A select is recognised by having result columns, not by returning rows, so an empty SELECT
    // still counts as one and keeps rowsAffected at 0.
    const bool select = sqlite3_column_count(m_stmt) > 0;
    if (!select)
        m_rowsAffected = sqlite3_changes(db);
    setSelect(select);
    setActive(true);
    return true;
}

bool CipherResult::fetchFirst()
{
    // Forward only: the first row is the one exec() already stepped onto.
    if (at() != QSql::BeforeFirstRow || !m_rowPending)
        return false;
    // Claiming the row clears the flag, so a second fetchFirst() fails; the statement cannot step
    // back.
    m_rowPending = false;
    setAt(0);
    return true;
}

bool CipherResult::fetchNext()
{
    if (at() == QSql::BeforeFirstRow)
        return fetchFirst();
    // Once at AfterLastRow, further calls never step the statement again.
    if (!m_stmt || at() == QSql::AfterLastRow || !step()) {
        setAt(QSql::AfterLastRow);
        return false;
    }
    setAt(at() + 1);
    return true;
}

bool CipherResult::fetch(int index)
{
    // Asking for the current row again succeeds only at a real row, not at the negative
    // before-first or after-last positions.
    if (index == at())
        return index >= 0;
    // Only the next row can be reached: at row 3, fetch(4) steps, while fetch(2) and fetch(6) both
    // return false.
    if (index == at() + 1 || (index == 0 && at() == QSql::BeforeFirstRow))
        return fetchNext();
    return false;
}

bool CipherResult::fetchLast()
{
    return false;
}

QVariant CipherResult::data(int index)
{
    if (!m_stmt || index < 0 || index >= sqlite3_column_count(m_stmt))
        return QVariant();
    switch (sqlite3_column_type(m_stmt, index)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, index)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, index));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, index)),
                          sqlite3_column_bytes(m_stmt, index));
    case SQLITE_NULL:
        // NULL comes back as a null String variant, the same type record() gives every field.
        return QVariant(QVariant::String);
    default: {
        const auto* text = static_cast<const QChar*>(sqlite3_column_text16(m_stmt, index));
        // text16 is called before bytes16, so the byte count is that of the UTF-16 form; dividing
        // by 2 gives the QChar count.
        return QString(text, sqlite3_column_bytes16(m_stmt, index) / int(sizeof(QChar)));
    }
    }
}

bool CipherResult::isNull(int index)
{
    return !m_stmt || sqlite3_column_type(m_stmt, index) == SQLITE_NULL;
}

int CipherResult::size()
{
    // The row count is unknown, because rows are never stepped through ahead of the reader.
    return -1;
}

int CipherResult::numRowsAffected()
{
    return m_rowsAffected;
}

QSqlRecord CipherResult::record() const
{
    QSqlRecord record;
    if (!m_stmt)
        return record;
    const int columns = sqlite3_column_count(m_stmt);
    for (int i = 0; i < columns; ++i) {
        const auto* name = static_cast<const QChar*>(sqlite3_column_name16(m_stmt, i));
        // Every field is typed String, whatever the column's declared type.
        record.append(QSqlField(QString(name), QVariant::String));
    }
    return record;
}

QVariant CipherResult::lastInsertId() const
{
    sqlite3* db = connection();
    // The rowid belongs to the connection, so it reflects the last insert made through any result
    // on it.
    return db ? QVariant(qlonglong(sqlite3_last_insert_rowid(db))) : QVariant();
}

void CipherResult::detachFromResultSet()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
    // Clearing the flag stops a first row that was loaded but not yet fetched from being fetched
    // after detaching.
    m_rowPending = false;
}
