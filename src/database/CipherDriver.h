#pragma once

#include <QSqlDriver>
#include <QSqlError>

struct sqlite3;

// The "SQLITECIPHER" driver: SQLCipher files through libsqlcipher.
// open() takes the key as the password, opens an existing file only and
// proves the key before it reports success, so a wrong key, a file that is
// no database or a missing file fail at open and nothing is ever created or
// written in clear.
class CipherDriver : public QSqlDriver
{
    Q_OBJECT
public:
    static constexpr const char* Name = "SQLITECIPHER";
    // Connect option that opens the file read-only.
    static constexpr const char* ReadOnlyOption = "QSQLITE_OPEN_READONLY";
    // How long a statement waits for another connection's lock.
    static constexpr int BusyWaitMs = 5000;

    // Makes the driver known to QSqlDatabase; safe to call more than once.
    static void registerDriver();

    explicit CipherDriver(QObject* parent = nullptr);
    ~CipherDriver() override;

    bool hasFeature(DriverFeature feature) const override;
    bool open(const QString& db, const QString& user, const QString& password, const QString& host,
              int port, const QString& connectOptions) override;
    void close() override;
    QSqlResult* createResult() const override;
    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    QStringList tables(QSql::TableType type) const override;
    QVariant handle() const override;

    sqlite3* connection() const { return m_db; }

    // What the library says went wrong on `db`, with the system's reason
    // where a read or write of the file failed: "disk I/O error" alone would
    // send the user to a failing disk for a full one or a file-size limit.
    static QString errorText(sqlite3* db);

private:
    bool execute(const char* sql, QSqlError::ErrorType type);
    bool fail(const QString& text, QSqlError::ErrorType type);

    sqlite3* m_db = nullptr;
};
