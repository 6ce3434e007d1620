#define SQLITE_HAS_CODEC 1
#include "CipherDriver.h"

#include "CipherResult.h"
#include "ForeignJournal.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStringList>

#include <sqlite3.h>

#include <cstring>

void CipherDriver::registerDriver()
{
    if (!QSqlDatabase::isDriverAvailable(QLatin1String(Name)))
        QSqlDatabase::registerSqlDriver(QLatin1String(Name), new QSqlDriverCreator<CipherDriver>);
}

CipherDriver::CipherDriver(QObject* parent) : QSqlDriver(parent) {}

CipherDriver::~CipherDriver()
{
    close();
}

bool CipherDriver::hasFeature(DriverFeature feature) const
{
    switch (feature) {
    case Transactions:
    case BLOB:
    case Unicode:
    case PreparedQueries:
    case PositionalPlaceholders:
    case LastInsertId:
    case SimpleLocking:
    case FinishQuery:
        return true;
    // Named placeholders are turned into positional ones by QSqlResult,
    // which keeps the mapping of names to positions for us.
    default:
        return false;
    }
}

bool CipherDriver::fail(const QString& text, QSqlError::ErrorType type)
{
    setLastError(QSqlError(text, QString(), type));
    return false;
}

QString CipherDriver::errorText(sqlite3* db)
{
    if (!db)
        return QStringLiteral("out of memory");
    QString text = QString::fromUtf8(sqlite3_errmsg(db));
    switch (sqlite3_errcode(db)) {
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
        if (const int system = sqlite3_system_errno(db))
            text += QStringLiteral(" (%1)").arg(QString::fromLocal8Bit(std::strerror(system)));
        break;
    default:
        break;
    }
    return text;
}

bool CipherDriver::open(const QString& db, const QString&, const QString& password, const QString&, int,
                        const QString& connectOptions)
{
    if (isOpen())
        close();
    setOpenError(true);
    if (password.isEmpty())
        return fail(tr("No database key"), QSqlError::ConnectionError);

    // Without SQLITE_OPEN_CREATE a missing file stays missing. Read-only
    // (the option name Qt's own SQLite driver uses) lets a file be looked
    // at without any chance of changing it.
    const bool readOnly =
        connectOptions.split(QLatin1Char(';'), Qt::SkipEmptyParts).contains(QLatin1String(ReadOnlyOption));
    const int mode = readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
    // Read-only too: there SQLite refuses every read beside a journal it
    // cannot roll back, saying only that the database is read-only.
    if (const std::optional<ForeignJournal::Found> journal = ForeignJournal::beside(db))
        return fail(ForeignJournal::refusal(*journal), QSqlError::ConnectionError);
    if (sqlite3_open_v2(QFile::encodeName(db).constData(), &m_db, mode, nullptr) != SQLITE_OK) {
        const QString text = errorText(m_db);
        close();
        return fail(text, QSqlError::ConnectionError);
    }

    // Plain SQLite answers nothing here and would ignore the key, leaving
    // everything in clear.
    sqlite3_stmt* stmt = nullptr;
    bool cipher = false;
    if (sqlite3_prepare_v2(m_db, "PRAGMA cipher_version", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW) {
        const unsigned char* version = sqlite3_column_text(stmt, 0);
        cipher = version && *version;
    }
    sqlite3_finalize(stmt);
    if (!cipher) {
        close();
        return fail(tr("SQLCipher is not in use"), QSqlError::ConnectionError);
    }

    const QByteArray key = password.toUtf8();
    if (sqlite3_key(m_db, key.constData(), key.size()) != SQLITE_OK) {
        close();
        return fail(tr("The database key was refused"), QSqlError::ConnectionError);
    }
    // Proving the key reads a page, which waits for another program's write
    // lock like every later statement: a file held for a moment is busy,
    // not one whose key is wrong.
    sqlite3_busy_timeout(m_db, BusyWaitMs);
    // The key is only checked when a page is read: prove it now so that a
    // wrong key fails here and not at the first statement. The caller tells
    // a wrong key (SQLITE_NOTADB) from a busy file by the native code.
    if (sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString text = errorText(m_db);
        const int code = sqlite3_errcode(m_db);
        close();
        setLastError(QSqlError(text, QString(), QSqlError::ConnectionError, QString::number(code)));
        return false;
    }

    setOpen(true);
    setOpenError(false);
    return true;
}

void CipherDriver::close()
{
    if (m_db) {
        // Results still holding statements finalize them later; _v2 waits
        // for them instead of failing.
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    if (isOpen()) {
        setOpen(false);
        setOpenError(false);
    }
}

QSqlResult* CipherDriver::createResult() const
{
    return new CipherResult(this);
}

bool CipherDriver::execute(const char* sql, QSqlError::ErrorType type)
{
    if (!isOpen())
        return fail(tr("Database not open"), type);
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        return fail(errorText(m_db), type);
    return true;
}

bool CipherDriver::beginTransaction()
{
    return execute("BEGIN", QSqlError::TransactionError);
}

bool CipherDriver::commitTransaction()
{
    return execute("COMMIT", QSqlError::TransactionError);
}

bool CipherDriver::rollbackTransaction()
{
    return execute("ROLLBACK", QSqlError::TransactionError);
}

QStringList CipherDriver::tables(QSql::TableType type) const
{
    QStringList names;
    if (!isOpen())
        return names;
    QStringList kinds;
    if (type & QSql::Tables)
        kinds << QStringLiteral("'table'");
    if (type & QSql::Views)
        kinds << QStringLiteral("'view'");
    if (!kinds.isEmpty()) {
        const QByteArray sql = "SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' AND type IN ("
            + kinds.join(QLatin1Char(',')).toLatin1() + ")";
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK) {
            while (sqlite3_step(stmt) == SQLITE_ROW)
                names << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
    }
    if (type & QSql::SystemTables)
        names << QStringLiteral("sqlite_master");
    return names;
}

QVariant CipherDriver::handle() const
{
    return QVariant::fromValue(static_cast<void*>(m_db));
}
