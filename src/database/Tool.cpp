/*
 * Reads and writes the program's tables over the default SQL connection: devices, channel
 * configurations, layouts, settings, the audit log, users, calibrations and verification runs.
 * Nearly every statement goes through run() or readRows(). These bind values through SqlStatement
 * and keep the rows changed and the driver's error text in file-wide state, which changedRows()
 * and lastError() report. They also refuse to run once SQLite has itself ended a transaction that
 * runInTransaction() opened. List fields are stored as comma-joined text, passwords and answers
 * are hashed before storing, and getParametersValues() reads a run's values straight from SQLite's
 * UTF-8 text.
 */
#include "Tool.h"

#include "CipherDriver.h"
#include "RecordRows.h"
#include "RunValues.h"
#include "RunValuesReader.h"
#include "SqlStatement.h"

#include <QDebug>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>

#include <sodium.h>
#include <sqlite3.h>

#include <utility>

namespace {

// QDateTime format letters, so MM is the month and mm the minute. The fixed widths, largest unit
// first, make such times sort as text in time order.
const char* const TimeFormat = "yyyy-MM-dd hh:mm:ss";

// Statements run on the default connection without opening it: a closed
// connection must make every statement fail, not silently reopen.
QSqlDatabase connection()
{
    return QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
}

// Rows changed by the last statement run here; see Tool::changedRows.
int lastChangedRows = 0;
// The driver's words for the last statement or transaction that failed; see
// Tool::lastError.
QString lastErrorText;

void noteError(const QSqlError& error)
{
    // Empty driver text is told apart: a closed connection gets runInTransaction's words and
    // anything else a fixed text. So after any failure noted here, lastError() is never empty.
    const QString text = error.text().trimmed();
    if (!text.isEmpty())
        lastErrorText = text;
    else if (!connection().isOpen())
        lastErrorText = QStringLiteral("Database not open");  // as runInTransaction says it
    else
        lastErrorText = QStringLiteral("no error text");
}

// Open runInTransaction calls: above 0 a transaction of ours is open.
int transactionDepth = 0;
// Why the database ended the open transaction itself; empty while it holds.
QString lostReason;

// Some failures (no room for a page, an I/O error) make SQLite roll back the
// whole open transaction and store every later statement on its own. Inside
// runInTransaction no statement may run then: it would be stored without
// the rest of its change or its entry. true (and lastError() says why) when
// the transaction was lost.
bool transactionLost()
{
    // Outside runInTransaction nothing is checked, and a statement on its own autocommits.
    if (transactionDepth == 0)
        return false;
    // Once the loss is found, lostReason holds the failure that caused it, and every later check
    // reports that same reason without asking SQLite again.
    if (lostReason.isEmpty()) {
        const QSqlDatabase db = connection();
        const auto* driver = qobject_cast<const CipherDriver*>(db.driver());
        sqlite3* handle = driver ? driver->connection() : nullptr;
        // sqlite3_get_autocommit is nonzero when no transaction is open; with our depth above 0,
        // that means SQLite rolled it back. Without a CipherDriver handle the loss cannot be seen,
        // and statements run.
        if (!handle || !sqlite3_get_autocommit(handle))
            return false;
        lostReason = lastErrorText.isEmpty() ? QStringLiteral("transaction rolled back by the database")
                                             : lastErrorText;
    }
    // Each refused statement reports the loss as its error and no rows changed.
    lastErrorText = lostReason;
    lastChangedRows = 0;
    return true;
}

bool run(const SqlStatement& statement, int* rowsAffected = nullptr)
{
    if (transactionLost())
        return false;
    // Cleared before running, so a success leaves lastError() empty.
    lastErrorText.clear();
    QSqlQuery query(connection());
    const bool ok = statement.exec(query);
    // numRowsAffected() is -1 when unknown, as for a select. It is clamped so changedRows() is 0
    // and never negative.
    lastChangedRows = ok ? qMax(0, query.numRowsAffected()) : 0;
    if (!ok)
        noteError(query.lastError().isValid() ? query.lastError() : connection().lastError());
    if (ok && rowsAffected)
        *rowsAffected = lastChangedRows;
    return ok;
}

// Writes prefix and statement after a statement ran; nothing when it failed.
bool runLogged(const char* prefix, const SqlStatement& statement)
{
    const bool ok = run(statement);
    if (ok)
        qDebug() << prefix << statement.text();
    return ok;
}

// Reads every row into a fresh list and hands it over only when the whole
// select succeeded, so a failure leaves the caller's list as it was.
template <typename Record, typename Reader>
bool readRows(QList<Record>& list, const SqlStatement& statement, const char* failure, Reader read)
{
    // Refused before running, with the same failure line, and the caller's list is left as it was.
    if (transactionLost()) {
        qDebug() << failure;
        return false;
    }
    QSqlQuery query(connection());
    // Forward-only lets the driver step through the rows without keeping them for going back.
    query.setForwardOnly(true);
    QList<Record> rows;
    bool ok = statement.exec(query);
    if (ok) {
        while (query.next())
            rows.append(read(query));
        // next() returns false both at the end and on an error; the query's error tells the two
        // apart.
        ok = !query.lastError().isValid();
    }
    if (!ok) {
        noteError(query.lastError());
        qDebug() << failure;
        return false;
    }
    list = std::move(rows);
    return true;
}

QString joined(const QStringList& entries)
{
    // Parallel lists share one text column each, joined by ",". refuseCommas keeps the join
    // reversible.
    return entries.join(QLatin1Char(','));
}

// An entry holding "," would come back as two entries and shift every
// parallel list of the row.
bool refuseCommas(const char* table, std::initializer_list<const QStringList*> lists)
{
    for (const QStringList* entries : lists) {
        for (const QString& entry : *entries) {
            if (entry.contains(QLatin1Char(','))) {
                qDebug() << "列表项含有\",\"，拒绝写入：" << table;
                return true;
            }
        }
    }
    return false;
}

// Example: placeholders(3) gives "?,?,?", one per column of a values list, so each count must
// equal its table's column count.
QString placeholders(int count)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += i ? QStringLiteral(",?") : QStringLiteral("?");
    return text;
}

bool isCalibrationPrefix(const QString& prefix)
{
    // An exact, case-sensitive match; anything else is refused before a table name is built from
    // it.
    return prefix == QLatin1String("Prior") || prefix == QLatin1String("Posteriori");
}

// Plain text never reaches the table: a value that is not a hash yet is
// hashed here. An empty value stays empty, which no password matches.
bool secured(const QString& value, QString& stored)
{
    // Only a hash libsodium can read passes unchanged: a typed password that
    // merely starts like one would otherwise be stored in clear.
    const bool wellFormed = Tool::isPasswordHash(value)
        && crypto_pwhash_str_needs_rehash(value.toLatin1().constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != -1;
    // needs_rehash returns -1 only for a string it cannot read as a hash. A hash made with other
    // limits returns 1 and is still kept as it stands.
    if (value.isEmpty() || wellFormed) {
        stored = value;
        return true;
    }
    // hashPassword gives an empty string when libsodium fails; the write is then refused rather
    // than stored in clear.
    stored = Tool::hashPassword(value);
    if (stored.isEmpty()) {
        qDebug() << "密码散列失败，拒绝写入：UesrManagement";
        return false;
    }
    return true;
}

} // namespace

// ---- acquisition and verification devices --------------------------------

bool Tool::addAcquisitionDevice(const Struct_AcquisitionDevice& d)
{
    // Nine values bound by position in the table's column order. The numbers are bound as their
    // decimal text.
    return runLogged("添加采集设备：",
                     SqlStatement(QStringLiteral("insert into AcquisitionDevice values ( %1)").arg(placeholders(9)),
                                  {QString::number(d.Number), d.Mode, d.SerialNumber, QString::number(d.ScanInterval),
                                   d.ScanRate, d.ChannelConfig, d.SignalMode, d.IP_COM, d.Port_BaudRate}));
}

bool Tool::getAcquisitionDevice(QList<Struct_AcquisitionDevice>& devices, const QString& number)
{
    const char* failure = "查询AcquisitionDevice失败！";
    // An empty number reads every row.
    if (number.isEmpty())
        return readRows(devices, SqlStatement(QStringLiteral("select * from AcquisitionDevice")), failure,
                        RecordRows::acquisitionDevice);
    // "$" would also match before a final newline; \z ends the text.
    static const QRegularExpression wholeNumber(QStringLiteral("\\A-?[0-9]+\\z"));
    // Anything but an optional minus and digits is refused before any query runs, and devices
    // stays as it was.
    if (!wholeNumber.match(number).hasMatch()) {
        qDebug() << failure;
        return false;
    }
    // Bound as a number, so "03" finds the row numbered 3 the way a bare
    // number in the statement would; a number too long for 64 bits is still
    // a number and, like in SQL, simply matches nothing.
    bool fits = false;
    const qlonglong whole = number.toLongLong(&fits);
    const QVariant key = fits ? QVariant(whole) : QVariant(number.toDouble());
    return readRows(devices, SqlStatement(QStringLiteral("select * from AcquisitionDevice where Number = ?"), {key}),
                    failure, RecordRows::acquisitionDevice);
}

bool Tool::modifyAcquisitionDevice(const Struct_AcquisitionDevice& d)
{
    // The row is found by SerialNumber, which this update does not change; Number and Mode are
    // left as they are too.
    return runLogged("修改采集设备：",
                     SqlStatement(QStringLiteral("UPDATE AcquisitionDevice SET ScanInterval = ?, ScanRate = ?, "
                                                 "ChannelConfig = ?, SignalMode = ?, IP_COM = ?, Port_BaudRate = ? "
                                                 "WHERE SerialNumber = ?"),
                                  {QString::number(d.ScanInterval), d.ScanRate, d.ChannelConfig, d.SignalMode,
                                   d.IP_COM, d.Port_BaudRate, d.SerialNumber}));
}

bool Tool::deleteAcquisitionDevice(const QString& serialNumber)
{
    return runLogged("删除采集设备：",
                     SqlStatement(QStringLiteral("delete from AcquisitionDevice where SerialNumber = ?"), {serialNumber}));
}

bool Tool::addVerifyDevice(const Struct_VerifyDevice& d)
{
    return runLogged("添加验证设备：",
                     SqlStatement(QStringLiteral("insert into VerifyDevice values ( %1)").arg(placeholders(7)),
                                  {QString::number(d.Number), d.Name, d.Mode, d.SerialNumber, d.Manufacturer, d.Date,
                                   d.Note}));
}

bool Tool::getVerifyDevice(QList<Struct_VerifyDevice>& devices, const QString& name)
{
    // The same pattern as the other getters: an empty name reads every row, and any other name
    // reads only rows with exactly that Name.
    const SqlStatement statement = name.isEmpty()
        ? SqlStatement(QStringLiteral("select * from VerifyDevice"))
        : SqlStatement(QStringLiteral("select * from VerifyDevice where Name = ?"), {name});
    return readRows(devices, statement, "查询VerifyDevice失败！", RecordRows::verifyDevice);
}

bool Tool::getVerifyDeviceSerial(QList<Struct_VerifyDevice>& devices, const QString& serialNumber)
{
    return readRows(devices, SqlStatement(QStringLiteral("select * from VerifyDevice where SerialNumber = ?"), {serialNumber}),
                    "查询VerifyDevice失败！", RecordRows::verifyDevice);
}

bool Tool::modifyVerifyDevice(const Struct_VerifyDevice& d)
{
    return runLogged("修改验证设备：",
                     SqlStatement(QStringLiteral("UPDATE VerifyDevice SET Name = ?, Mode = ?, Manufacturer = ?, "
                                                 "Date = ?, Note = ? WHERE SerialNumber = ?"),
                                  {d.Name, d.Mode, d.Manufacturer, d.Date, d.Note, d.SerialNumber}));
}

bool Tool::deleteVerifyDevice(const QString& serialNumber)
{
    return runLogged("删除验证设备：",
                     SqlStatement(QStringLiteral("delete from VerifyDevice where SerialNumber = ?"), {serialNumber}));
}

// ---- channel configurations and layouts ---------------------------------

bool Tool::addChannelConfig(const Struct_ChannelConfig& c)
{
    // The 22 placeholders must equal the five fields before, one joined text per list in
    // ChannelConfigLists, and the two fields after.
    SqlStatement statement(QStringLiteral("insert into ChannelConfig values ( %1)").arg(placeholders(22)));
    statement << c.Name << c.Time << c.Mode << c.Module << QString::number(c.Number);
    for (RecordRows::ConfigList field : RecordRows::ChannelConfigLists) {
        // A comma in any list refuses the whole row before anything runs, even after earlier lists
        // were added.
        if (refuseCommas("ChannelConfig", {&(c.*field)}))
            return false;
        statement << joined(c.*field);
    }
    statement << c.CompensationMode << c.CompensationValue;
    return runLogged("添加通道配置：", statement);
}

bool Tool::getChannelConfig(QList<Struct_ChannelConfig>& configs, const QString& name)
{
    const SqlStatement statement = name.isEmpty()
        ? SqlStatement(QStringLiteral("select * from ChannelConfig"))
        : SqlStatement(QStringLiteral("select * from ChannelConfig where Name = ?"), {name});
    return readRows(configs, statement, "查询ChannelConfig失败！", RecordRows::channelConfig);
}

bool Tool::getChannelConfigMode(QList<Struct_ChannelConfig>& configs, const QString& model)
{
    return readRows(configs, SqlStatement(QStringLiteral("select * from ChannelConfig where Mode = ?"), {model}),
                    "查询ChannelConfig失败！", RecordRows::channelConfig);
}

bool Tool::deleteChannelConfig(const QString& name)
{
    return runLogged("删除通道配置：", SqlStatement(QStringLiteral("delete from ChannelConfig where Name = ?"), {name}));
}

bool Tool::addLayout(const Struct_Layout& l)
{
    // Written through run(), with no log line, like deleteLayout.
    return run(SqlStatement(QStringLiteral("insert into Layout values ( ?,?,?,?)"), {l.Name, l.Time, l.Number, l.Image}));
}

bool Tool::getLayout(QList<Struct_Layout>& layouts, const QString& name)
{
    const SqlStatement statement = name.isEmpty()
        ? SqlStatement(QStringLiteral("select * from Layout"))
        : SqlStatement(QStringLiteral("select * from Layout where Name = ?"), {name});
    return readRows(layouts, statement, "查询Layout失败！", RecordRows::layout);
}

bool Tool::getLayoutNames(QStringList& names)
{
    // The names come in rowid order, which for rows only ever appended is the order they were
    // added.
    return readRows(names, SqlStatement(QStringLiteral("select Name from Layout order by rowid")), "查询Layout失败！",
                    [](const QSqlQuery& q) { return q.value(0).toString(); });
}

bool Tool::deleteLayout(const QString& name)
{
    return run(SqlStatement(QStringLiteral("delete from Layout where Name = ?"), {name}));
}

// ---- settings -------------------------------------------------------------

namespace {

// Reads the Data text of a key, inserting the key with initial when it has
// no row yet.
bool readSetting(const QString& name, const QString& initial, QString& data)
{
    QSqlQuery query(connection());
    query.setForwardOnly(true);
    if (!SqlStatement(QStringLiteral("select *from SystemSet where Name = ?"), {name}).exec(query))
        return false;
    if (query.next()) {
        // value(1) is SystemSet's second column, the Data text. Column 0 is the Name matched.
        data = query.value(1).toString();
        return true;
    }
    // A failed step must not be taken for a missing key and answered with an insert.
    if (query.lastError().isValid())
        return false;
    // finish() releases the select's result before the insert runs on the same connection.
    query.finish();
    if (!run(SqlStatement(QStringLiteral("insert into SystemSet values (?,?)"), {name, initial})))
        return false;
    data = initial;
    return true;
}

bool writeSetting(const QString& name, const QString& data)
{
    int rows = 0;
    if (!run(SqlStatement(QStringLiteral("UPDATE SystemSet SET Data = ? WHERE Name = ?"), {data, name}), &rows))
        return false;
    // An update of a key without a row changes nothing: saying it worked
    // would let a caller believe a setting was stored.
    if (rows == 0) {
        qDebug() << "设置项不存在，未写入：" << name;
        return false;
    }
    return true;
}

} // namespace

bool Tool::getSystemSet(const QString& name, QString& data)
{
    return readSetting(name, QString(), data);
}

bool Tool::getSystemSetBool(const QString& name, bool& value)
{
    QString data;
    if (!readSetting(name, QStringLiteral("false"), data))
        return false;
    // RecordRows::flag decides which texts read as true. A key read for the first time is stored
    // as "false".
    value = RecordRows::flag(data);
    return true;
}

bool Tool::modifySystemSet(const QString& name, const QString& data)
{
    return writeSetting(name, data);
}

bool Tool::modifySystemSetBool(const QString& name, bool value)
{
    // Stored as the texts "true" and "false", which getSystemSetBool reads back through
    // RecordRows::flag.
    return writeSetting(name, value ? QStringLiteral("true") : QStringLiteral("false"));
}

bool Tool::ensureAppName()
{
    QString data;
    // Only makes sure the AppName row exists, storing the default text when it is new. An existing
    // value is neither changed nor returned.
    return readSetting(QStringLiteral("AppName"), QStringLiteral("HM-773XB"), data);
}

// ---- audit log ------------------------------------------------------------

bool Tool::appendAuditLog(const QString& operatorName, const QString& type, const QString& content)
{
    // The local clock at writing, in TimeFormat, so getAuditLog's BETWEEN on text selects by time.
    const QString time = QDateTime::currentDateTime().toString(QLatin1String(TimeFormat));
    if (run(SqlStatement(QStringLiteral("insert into AuditLog values ( ?,?,?,?)"), {time, operatorName, type, content})))
        return true;
    // This is the text run() noted, or the reason a transaction was lost.
    qDebug() << "写入AuditLog失败！" << lastErrorText;
    return false;
}

int Tool::changedRows()
{
    // Set only by run(), and to 0 when a statement is refused after a lost transaction. readRows,
    // readSetting's select and ParametersDataWriter leave it as it was.
    return lastChangedRows;
}

QString Tool::lastError()
{
    // Cleared at the start of each run() and runInTransaction(). readRows sets it only on failure
    // and never clears it.
    return lastErrorText;
}

bool Tool::getAuditLog(QList<Struct_AuditLog>& logs, const QString& start, const QString& end,
                       const QString& operatorName, const QString& type)
{
    // An empty start reads the whole log and ignores the other filters. Otherwise all four apply:
    // Operator must match exactly, and Type matches when type appears anywhere in it, through LIKE
    // with "%" on both sides.
    const SqlStatement statement = start.isEmpty()
        ? SqlStatement(QStringLiteral("select *from AuditLog"))
        : SqlStatement(QStringLiteral("select * from AuditLog where (Time Between ? and ?) and Operator = ? "
                                      "and Type like ?"),
                       {start, end, operatorName, QLatin1Char('%') + type + QLatin1Char('%')});
    return readRows(logs, statement, "查询AuditLog失败！", RecordRows::auditLog);
}

// ---- users ----------------------------------------------------------------

bool Tool::addUesrManagement(const Struct_UesrManagement& u)
{
    QString password, answer;
    // Password and Answer are each hashed unless already a hash; either one failing refuses the
    // whole user.
    if (!secured(u.Password, password) || !secured(u.Answer, answer))
        return false;
    // 48 placeholders: the texts in RecordRows::UserTexts, then the three password-cycle fields,
    // then one per entry of UserRights, in that order.
    SqlStatement statement(QStringLiteral("insert into UesrManagement values ( %1)").arg(placeholders(48)));
    for (RecordRows::UserText field : RecordRows::UserTexts) {
        // Password and Answer go in with secret() instead of <<, each at its own place in the
        // column order.
        if (field == &Tool::Struct_UesrManagement::Password)
            statement.secret(password);
        else if (field == &Tool::Struct_UesrManagement::Answer)
            statement.secret(answer);
        else
            statement << u.*field;
    }
    statement << u.PasswordCycle << u.PasswordLong << u.PasswordTime;
    for (const auto& right : RecordRows::UserRights)
        statement << u.*(right.field);
    return runLogged("添加用户信息：", statement);
}

bool Tool::getUesrManagement(QList<Struct_UesrManagement>& users, const QString& name)
{
    const SqlStatement statement = name.isEmpty()
        ? SqlStatement(QStringLiteral("select * from UesrManagement"))
        : SqlStatement(QStringLiteral("select * from UesrManagement where Name = ?"), {name});
    return readRows(users, statement, "查询UesrManagement失败！", RecordRows::user);
}

bool Tool::getUesrManagementAutograph(QList<Struct_UesrManagement>& users, const QString& image)
{
    return readRows(users, SqlStatement(QStringLiteral("select * from UesrManagement where Image = ?"), {image}),
                    "查询UesrManagement失败！", RecordRows::user);
}

bool Tool::queryUesrManagement(QList<Struct_UesrManagement>& users, const QString& statement,
                               const QVariantList& values)
{
    return readRows(users, SqlStatement(statement, values), "查询UesrManagement失败！", RecordRows::user);
}

bool Tool::modifyUesrManagement(const Struct_UesrManagement& u)
{
    QString password, answer;
    if (!secured(u.Password, password) || !secured(u.Answer, answer))
        return false;
    // Name is the key and is not changed. The rights columns are added by name from UserRights, so
    // the SET list and the values loop below follow one order.
    QString sql = QStringLiteral("UPDATE UesrManagement SET Password = ?, Rights = ?, State = ?, ExpirationDate = ?, "
                                 "ErrorsNumber = ?, Problem = ?, Answer = ?, Remarks = ?, Image = ?, "
                                 "PasswordCycle = ?, PasswordLong = ?, PasswordTime = ?");
    for (const auto& right : RecordRows::UserRights)
        sql += QStringLiteral(", %1 = ?").arg(QLatin1String(right.column));
    sql += QStringLiteral(" WHERE Name = ?");
    SqlStatement statement(sql);
    // The values follow the SET list exactly, with Password first and Answer seventh, both through
    // secret(). Name comes last, for WHERE.
    statement.secret(password) << u.Rights << u.State << u.ExpirationDate << u.ErrorsNumber << u.Problem;
    statement.secret(answer) << u.Remarks << u.Image << u.PasswordCycle << u.PasswordLong << u.PasswordTime;
    for (const auto& right : RecordRows::UserRights)
        statement << u.*(right.field);
    statement << u.Name;
    return runLogged("修改用户信息：", statement);
}

bool Tool::modifyUesrManagementErrorsNumber(const QString& name, const QString& errorsNumber, const QString& state)
{
    // An empty state leaves State as it is and sets only ErrorsNumber. Neither form writes a log
    // line.
    if (state.isEmpty())
        return run(SqlStatement(QStringLiteral("UPDATE UesrManagement SET ErrorsNumber =  ? WHERE Name = ?"),
                                {errorsNumber, name}));
    return run(SqlStatement(QStringLiteral("UPDATE UesrManagement SET ErrorsNumber = ?, State = ? WHERE Name = ?"),
                            {errorsNumber, state, name}));
}

bool Tool::deleteUesrManagement(const QString& name)
{
    return runLogged("删除用户信息：", SqlStatement(QStringLiteral("delete from UesrManagement where Name = ?"), {name}));
}

// ---- calibrations ---------------------------------------------------------

bool Tool::addCalibration(const QString& prefix, const Struct_Calibration& c)
{
    // The prefix names a table, which cannot be bound: only the two known
    // names are let through.
    if (!isCalibrationPrefix(prefix))
        return false;
    // %1 becomes "Prior" or "Posteriori", giving PriorCalibration or PosterioriCalibration. The 43
    // values come in RecordRows::CalibrationFields order.
    SqlStatement statement(QStringLiteral("insert into %1Calibration values ( %2)").arg(prefix, placeholders(43)));
    for (auto field : RecordRows::CalibrationFields)
        statement << c.*field;
    return runLogged("添加校准信息：", statement);
}

bool Tool::addCalibrationData(const QString& prefix, const Struct_CalibrationData& d)
{
    if (!isCalibrationPrefix(prefix))
        return false;
    // The table is PriorData or PosterioriData, written through run() with no log line.
    SqlStatement statement(QStringLiteral("insert into %1Data values ( %2)").arg(prefix, placeholders(7)));
    for (auto field : RecordRows::CalibrationDataFields)
        statement << d.*field;
    return run(statement);
}

bool Tool::getPriorCalibration(QList<Struct_Calibration>& calibrations, const QString& name)
{
    const SqlStatement statement = name.isEmpty()
        ? SqlStatement(QStringLiteral("select * from PriorCalibration"))
        : SqlStatement(QStringLiteral("select * from PriorCalibration where Name = ?"), {name});
    return readRows(calibrations, statement, "查询PriorCalibration失败！", RecordRows::calibration);
}

bool Tool::getPriorCalibrationConfigName(QList<Struct_Calibration>& calibrations, const QString& configName)
{
    return readRows(calibrations,
                    SqlStatement(QStringLiteral("select * from PriorCalibration where ConfigName = ?"), {configName}),
                    "查询PriorCalibration失败！", RecordRows::calibration);
}

bool Tool::getPosterioriCalibration(QList<Struct_Calibration>& calibrations, const QString& name)
{
    const SqlStatement statement = name.isEmpty()
        ? SqlStatement(QStringLiteral("select * from PosterioriCalibration"))
        : SqlStatement(QStringLiteral("select * from PosterioriCalibration where Name = ?"), {name});
    return readRows(calibrations, statement, "查询PosterioriCalibration失败！", RecordRows::calibration);
}

bool Tool::getPosterioriCalibrationPriorName(QList<Struct_Calibration>& calibrations, const QString& priorName)
{
    return readRows(calibrations,
                    SqlStatement(QStringLiteral("select * from PosterioriCalibration where PriorName = ?"), {priorName}),
                    "查询PosterioriCalibration失败！", RecordRows::calibration);
}

bool Tool::queryCalibration(QList<Struct_Calibration>& calibrations, const QString& statement,
                            const QVariantList& values)
{
    // The caller's statement runs as given, with values bound in order to its placeholders. Each
    // row is read by RecordRows::calibration, like the rows of a select * from a calibration
    // table.
    return readRows(calibrations, SqlStatement(statement, values), "查询PriorCalibration失败！", RecordRows::calibration);
}

bool Tool::queryCalibrationData(QList<Struct_CalibrationData>& data, const QString& statement,
                                const QVariantList& values)
{
    return readRows(data, SqlStatement(statement, values), "查询CalibrationData失败！", RecordRows::calibrationData);
}

bool Tool::deletePriorCalibration(const QString& name)
{
    return runLogged("删除验前信息：", SqlStatement(QStringLiteral("delete from PriorCalibration where Name = ?"), {name}));
}

bool Tool::deletePosterioriCalibration(const QString& name)
{
    return runLogged("删除验后信息：",
                     SqlStatement(QStringLiteral("delete from PosterioriCalibration where Name = ?"), {name}));
}

bool Tool::deleteCalibrationData(const QString& prefix, const QString& name)
{
    if (!isCalibrationPrefix(prefix))
        return false;
    return runLogged("删除校准数据：",
                     SqlStatement(QStringLiteral("delete from %1Data where Name = ?").arg(prefix), {name}));
}

// ---- verification runs ----------------------------------------------------

bool Tool::addParameters(const Struct_Parameters& p)
{
    // All thirteen list fields are checked before anything is joined; one comma in any of them
    // refuses the run's row.
    if (refuseCommas("Parameters", {&p.DeviceNumber, &p.DeviceMode, &p.DeviceSerialNumber, &p.SignalMode, &p.IP_COM,
                                    &p.Port_BaudRate, &p.ChannelConfig, &p.CalibrationSource, &p.ChannelNumber,
                                    &p.ChannelLabel, &p.ChannelUnit, &p.ChannelState, &p.ChannelOffset}))
        return false;
    // 28 values: thirteen plain fields, the three joined device lists, ScanInterval and ScanRate,
    // then ten more joined lists, all in the table's column order.
    SqlStatement statement(QStringLiteral("insert into Parameters values ( %1)").arg(placeholders(28)));
    statement << p.Name << p.Remarks << p.Operator << p.Time << p.VerifySerialNumber << p.Type << p.T0 << p.Z
              << p.CalcMode << p.CalcValue << p.Start << p.End << p.LayoutName << joined(p.DeviceNumber)
              << joined(p.DeviceMode) << joined(p.DeviceSerialNumber) << p.ScanInterval << p.ScanRate
              << joined(p.SignalMode) << joined(p.IP_COM) << joined(p.Port_BaudRate) << joined(p.ChannelConfig)
              << joined(p.CalibrationSource) << joined(p.ChannelNumber) << joined(p.ChannelLabel)
              << joined(p.ChannelUnit) << joined(p.ChannelState) << joined(p.ChannelOffset);
    return runLogged("添加验证信息：", statement);
}

bool Tool::addParametersData(const Struct_ParametersData& d)
{
    if (refuseCommas("ParametersData", {&d.Values}))
        return false;
    // Time is stored as TimeFormat text, and the values joined by commas into the one Values
    // column.
    return run(SqlStatement(QStringLiteral("insert into ParametersData values ( ?,?,?)"),
                            {d.Name, d.Time.toString(QLatin1String(TimeFormat)), joined(d.Values)}));
}

// Prepares the insert once, so each row of a long run only binds and executes it. The query is
// tied to the connection as it stood at construction.
Tool::ParametersDataWriter::ParametersDataWriter()
    : m_query(std::make_unique<QSqlQuery>(connection()))
{
    m_prepared = m_query->prepare(QStringLiteral("insert into ParametersData values ( ?,?,?)"));
    // A failed prepare is noted in lastError(), and every later add() returns false.
    if (!m_prepared)
        noteError(m_query->lastError());
}

Tool::ParametersDataWriter::~ParametersDataWriter() = default;

bool Tool::ParametersDataWriter::add(const Struct_ParametersData& d)
{
    // Unlike run(), add() neither checks transactionLost() nor sets changedRows(); a failure still
    // reaches lastError().
    if (!m_prepared || refuseCommas("ParametersData", {&d.Values}))
        return false;
    // Binding by position replaces the previous row's values, and each exec inserts one row.
    m_query->bindValue(0, d.Name);
    m_query->bindValue(1, d.Time.toString(QLatin1String(TimeFormat)));
    m_query->bindValue(2, joined(d.Values));
    if (m_query->exec())
        return true;
    noteError(m_query->lastError());
    return false;
}

bool Tool::getParameters(QList<Struct_Parameters>& parameters, const QString& name)
{
    const SqlStatement statement = name.isEmpty()
        ? SqlStatement(QStringLiteral("select * from Parameters"))
        : SqlStatement(QStringLiteral("select * from Parameters where Name = ?"), {name});
    return readRows(parameters, statement, "查询Parameters失败！", RecordRows::parameters);
}

bool Tool::getParametersData(QList<Struct_ParametersData>& data, const QString& name)
{
    const SqlStatement statement = name.isEmpty()
        ? SqlStatement(QStringLiteral("select * from ParametersData"))
        : SqlStatement(QStringLiteral("select * from ParametersData where Name = ?"), {name});
    return readRows(data, statement, "查询ParametersData失败！",
                    [](const QSqlQuery& q) { return RecordRows::parametersData(q); });
}

bool Tool::getParametersValues(RunValues& rows, const QString& name, bool* tooLarge, qint64 limit)
{
    // A negative limit, or one above RunValues::MaxValues, means MaxValues.
    if (limit < 0 || limit > RunValues::MaxValues)
        limit = RunValues::MaxValues;
    bool over = false;
    const QVariantList values = name.isEmpty() ? QVariantList() : QVariantList{name};
    const QString where = name.isEmpty() ? QString() : QStringLiteral(" where Name = ?");
    QSqlQuery query(connection());
    query.setForwardOnly(true);
    // Counted first, so that a long run fills its numbers without regrowing
    // them: the count reads the name index alone.
    bool ok = SqlStatement(QStringLiteral("select count(*) from ParametersData") + where, values).exec(query)
              && query.next();
    // A failed count leaves ok false, and the read below is skipped. A count of 0, meaning no
    // rows, is fine.
    const int count = ok ? query.value(0).toInt() : 0;
    RunValues read;
    // The same query object runs the select. && keeps it from running when the count failed.
    ok = ok && SqlStatement(QStringLiteral("select Time, \"Values\" from ParametersData") + where, values).exec(query);
    // The values are read from SQLite's own UTF-8 text: a day of 300 channels
    // is 180 MB of it, read once, and a UTF-16 copy of it cost as much as
    // taking the numbers out. The numbers are taken out by worker threads
    // while this thread goes on stepping.
    auto* statement = ok ? static_cast<sqlite3_stmt*>(query.result()->handle().value<void*>()) : nullptr;
    // statement is SQLite's own handle behind the Qt result, and null when ok is false. Without
    // it, every row goes through QVariant.
    if (ok) {
        // reader writes into read. finish() runs after the loop however it ended, breaks included,
        // before read is used.
        RunValuesReader reader(read);
        while (query.next()) {
            // The time from its UTF-8 bytes too: through QVariant, SQLite
            // first turns it into UTF-16 for every row.
            const QString timeText = statement && sqlite3_column_type(statement, 0) == SQLITE_TEXT
                ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                                    sqlite3_column_bytes(statement, 0))
                : query.value(0).toString();
            const QDateTime time = RecordRows::time(timeText);
            // A row holds at most one value more than it has characters.
            if (statement && sqlite3_column_type(statement, 1) == SQLITE_TEXT) {
                const int bytes = sqlite3_column_bytes(statement, 1);
                // A row of n bytes holds at most n + 1 values. Example: with a limit of 1000 and
                // 990 values read, a 10-byte row could reach 1001, so reading stops.
                if ((over = read.valueCount() + qint64(bytes) + 1 > limit))
                    break;
                // The length comes from sqlite3_column_bytes, so the text is not cut at a zero
                // byte.
                reader.appendUtf8(time, reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)), bytes);
            } else {
                // A value that is not text, or a missing handle, goes through QString, and the
                // bound then counts characters instead of bytes.
                const QString text = query.value(1).toString();
                if ((over = read.valueCount() + qint64(text.size()) + 1 > limit))
                    break;
                reader.append(time, text);
            }
            // The first row's width estimates the whole run. Example: 100000 rows of 300 values
            // exceed a limit of 10 million, so reading stops at once; otherwise room for count
            // rows of that width is reserved.
            if (read.size() == 1) {
                if ((over = qint64(count) * read.width(0) > limit))
                    break;
                reader.reserve(count, read.width(0));
            }
        }
        reader.finish();
        // Stopping at the limit counts as failure. tooLarge tells it apart from a database error.
        ok = !over && !query.lastError().isValid();
    }
    if (tooLarge)
        *tooLarge = over;
    if (!ok) {
        qDebug() << "查询ParametersData失败！";
        return false;
    }
    // rows changes only on success; after a failure it keeps what it held.
    rows = std::move(read);
    return true;
}

bool Tool::queryParameters(QList<Struct_Parameters>& parameters, const QString& statement, const QVariantList& values)
{
    return readRows(parameters, SqlStatement(statement, values), "查询Parameters失败！", RecordRows::parameters);
}

bool Tool::UpdataParametersEndTime(const QString& name, const QString& start, const QString& end)
{
    return runLogged("修改采集信息：",
                     SqlStatement(QStringLiteral("UPDATE Parameters SET Start = ?, End = ? WHERE Name = ?"),
                                  {start, end, name}));
}

bool Tool::deleteParameters(const QString& name)
{
    return runLogged("删除验证信息：", SqlStatement(QStringLiteral("delete from Parameters where Name = ?"), {name}));
}

bool Tool::deleteParametersData(const QString& name)
{
    return runLogged("删除验证数据：", SqlStatement(QStringLiteral("delete from ParametersData where Name = ?"), {name}));
}

// ---- transactions ---------------------------------------------------------

bool Tool::runInTransaction(const std::function<bool()>& work)
{
    // A nested call joins the open transaction with no begin or commit of its own. Its false
    // reaches the outer work, which decides.
    if (transactionDepth > 0)
        return work();
    lastErrorText.clear();
    QSqlDatabase db = connection();
    if (!db.isOpen()) {
        // Checked first, so a closed connection fails with these words rather than whatever
        // transaction() would report.
        lastErrorText = QStringLiteral("Database not open");
        return false;
    }
    if (!db.transaction()) {
        noteError(db.lastError());
        return false;
    }
    ++transactionDepth;
    // lostReason starts empty for each transaction. transactionLost() fills it the first time
    // SQLite is found outside the transaction.
    lostReason.clear();
    bool ok = false;
    // An exception from work rolls back and is rethrown. The depth and reason are reset first, so
    // later calls do not think a transaction is still open.
    try {
        ok = work();
    } catch (...) {
        --transactionDepth;
        lostReason.clear();
        db.rollback();
        throw;
    }
    // Ended by the database meanwhile: nothing is left to commit, and the
    // reason is the failure that ended it.
    if (ok && transactionLost())
        ok = false;
    // The depth drops before commit, so the commit and rollback, and any statement after them, run
    // outside a transaction of ours.
    --transactionDepth;
    lostReason.clear();
    // If work returned false, lastError() keeps what its failing statement noted. A failed commit
    // notes the driver's error, and both cases roll back.
    if (ok && db.commit())
        return true;
    if (ok)
        noteError(db.lastError());
    db.rollback();
    return false;
}

bool Tool::changeAudited(const std::function<bool()>& work, const QString& operatorName, const QString& type,
                         const QString& content)
{
    // The change counts only if work succeeds and its last statement changed a row. The audit
    // entry goes into the same transaction, so the change and its entry are stored together or not
    // at all. Example: deleting a name with no row leaves changedRows() at 0, so everything rolls
    // back and no entry is written.
    return runInTransaction(
        [&] { return work() && changedRows() > 0 && appendAuditLog(operatorName, type, content); });
}

// ---- passwords ------------------------------------------------------------

QString Tool::hashPassword(const QString& plain)
{
    // sodium_init returns 0 the first time, 1 when already done, and -1 on failure; only failure
    // stops here.
    if (sodium_init() < 0)
        return QString();
    QByteArray bytes = plain.toUtf8();
    // crypto_pwhash_STRBYTES bounds the zero-terminated ASCII text crypto_pwhash_str writes, which
    // is why it is read back with fromLatin1.
    char hash[crypto_pwhash_STRBYTES];
    const bool ok = crypto_pwhash_str(hash, bytes.constData(), quint64(bytes.size()),
                                      crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        == 0;
    // The UTF-8 copy of the password is wiped before its buffer is released.
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    return ok ? QString::fromLatin1(hash) : QString();
}

bool Tool::isPasswordHash(const QString& stored)
{
    // STRBYTES counts the terminating zero, so a shorter string fits the buffer libsodium reads a
    // hash from.
    return stored.startsWith(QLatin1String("$argon2id$")) && stored.size() < int(crypto_pwhash_STRBYTES);
}

bool Tool::verifyPassword(const QString& plain, const QString& stored)
{
    if (stored.isEmpty() || sodium_init() < 0)
        return false;
    QByteArray bytes = plain.toUtf8();
    bool ok = false;
    // A hash is checked by libsodium. Any other non-empty value is taken as a password stored in
    // clear and compared byte for byte.
    if (isPasswordHash(stored)) {
        const QByteArray hash = stored.toLatin1();
        ok = crypto_pwhash_str_verify(hash.constData(), bytes.constData(), quint64(bytes.size())) == 0;
    } else {
        const QByteArray legacy = stored.toUtf8();
        // The sizes are compared first because sodium_memcmp compares equal lengths only, taking a
        // time that does not depend on where the bytes differ.
        ok = legacy.size() == bytes.size()
            && sodium_memcmp(legacy.constData(), bytes.constData(), size_t(bytes.size())) == 0;
    }
    sodium_memzero(bytes.data(), size_t(bytes.size()));
    return ok;
}
