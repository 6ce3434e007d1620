#pragma once

#include <QSqlError>
#include <QSqlResult>

struct sqlite3;
struct sqlite3_stmt;
class CipherDriver;

// One statement on a CipherDriver connection. Rows are read forward only,
// straight from the statement, so a large select is never copied whole.
class CipherResult : public QSqlResult
{
public:
    explicit CipherResult(const CipherDriver* driver);
    ~CipherResult() override;

    QVariant handle() const override;

protected:
    bool reset(const QString& query) override;
    bool prepare(const QString& query) override;
    bool exec() override;
    bool fetch(int index) override;
    bool fetchFirst() override;
    bool fetchNext() override;
    bool fetchLast() override;
    QVariant data(int index) override;
    bool isNull(int index) override;
    int size() override;
    int numRowsAffected() override;
    QSqlRecord record() const override;
    QVariant lastInsertId() const override;
    void detachFromResultSet() override;

private:
    void finalize();
    bool bindValues();
    bool step();
    bool fail(const QString& text, QSqlError::ErrorType type);
    sqlite3* connection() const;

    sqlite3_stmt* m_stmt = nullptr;
    bool m_rowPending = false;
    int m_rowsAffected = 0;
};
