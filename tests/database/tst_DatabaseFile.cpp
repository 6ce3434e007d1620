/*
 * Tests the encrypted database file helpers in DatabaseFile: creating a keyed file with its schema
 * and default settings, opening it under the default or a named connection, reading the name row
 * of another file, checking a file whole, and refusing files and entries beside them that must not
 * be used. Before each row, init closes the default connection and deletes made.db3, so rows never
 * share a file. Results the Qt connection cannot show are checked from outside, through the
 * sqlcipher shell, a forked process using the SQLite C API, and stat calls. Several tests compare
 * SHA-256 digests taken before and after a call to prove the file was not changed.
 */
#include "UnstarvedWaits.h"
#include "DatabaseFile.h"
#include "DatabaseFixture.h"
#include "OnePageJournal.h"
#include "Tool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Defining this before including sqlite3.h exposes sqlite3_key, which unfinishedWrite needs to
// unlock the file in its forked child.
#define SQLITE_HAS_CODEC 1
#include <sqlite3.h>

// Registers the refusal enum with Qt's metatype system so that openRefuses_data can carry it in a
// QTest column.
Q_DECLARE_METATYPE(DatabaseFile::OpenRefusal)

namespace {

// Every table a created file must hold, kept in byte-sorted order because tests compare it
// directly with the sorted db.tables() and with the shell's ORDER BY name listing.
const QStringList Tables = {
    "AcquisitionDevice", "AuditLog",         "ChannelConfig",  "Layout",    "Parameters",
    "ParametersData",    "PosterioriCalibration", "PosterioriData", "PriorCalibration", "PriorData",
    "SystemSet",         "UesrManagement",   "VerifyDevice",
};

// Returns an empty array when the file cannot be opened, so a missing file gives equal digests
// before and after a call, while a file created in between does not.
QByteArray digest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// Runs the sqlcipher shell on path with script on its standard input.
QString shell(const QString& path, const QString& script)
{
    // Looked up on PATH at each call; when the shell is absent, the marker text makes the
    // comparing test fail with a readable message instead of a crash.
    const QString program = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (program.isEmpty())
        return QStringLiteral("<no sqlcipher shell>");
    QProcess process;
    process.start(program, {path});
    // The script goes in through stdin, and closing the write channel gives the shell end of
    // input, so it exits after the last statement.
    process.write(script.toUtf8());
    process.closeWriteChannel();
    // Waits up to 30000 ms; a hung shell returns a marker string instead of blocking the whole
    // test run.
    if (!finishUnstarved(process, 30000))
        return QStringLiteral("<sqlcipher shell hung>");
    // Output and error streams are joined, so an error such as the wrong-key failure appears in
    // the text the test searches.
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
}

bool writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // True only when opening, the full-length write and the flush all succeed; a short write
    // counts as a failure.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush();
}

// A write of the database's account that never ended: a process of its own
// changes every settings row inside a transaction, with a cache so small that
// pages reach the file (their old content in the journal first), and ends
// without a commit, as if killed.
bool unfinishedWrite(const QString& path, const QByteArray& key)
{
    // Converted to the local 8-bit file name form that the SQLite C API expects.
    const QByteArray file = QFile::encodeName(path);
    // The uncommitted transaction runs in a child process, so its exit without a commit leaves the
    // journal and the spilled pages as a killed writer would, and the test process never holds
    // that connection.
    const pid_t child = ::fork();
    if (child == 0) {
        sqlite3* db = nullptr;
        // With a one-page cache, the UPDATE plus one 2000-byte random blob inserted per settings
        // row overflow the cache, so SQLite writes changed pages into the file before commit,
        // after saving their old content in the journal. The result is true only if open, key and
        // exec all return SQLITE_OK.
        const bool spilled = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
            && sqlite3_key(db, key.constData(), key.size()) == SQLITE_OK
            && sqlite3_exec(db,
                            "PRAGMA cache_size = 1; BEGIN; UPDATE SystemSet SET Data = 'half-written';"
                            "INSERT INTO AuditLog SELECT randomblob(2000), 1, 1, 1 FROM SystemSet;",
                            nullptr, nullptr, nullptr)
                == SQLITE_OK;
        ::_exit(spilled ? 0 : 1);
    }
    // Succeeds only when the fork worked, the child was reaped, and it exited normally with status
    // 0; a signal or any failed step gives false.
    int status = -1;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

class tst_DatabaseFile : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every row. create refuses an existing file, so removing made.db3 here is what
    // lets each row create it again.
    void init()
    {
        DatabaseFile::close();
        QFile::remove(QStringLiteral("made.db3"));
    }

    void createdFileIsEncryptedAndOpensInTheShell()
    {
        QString error;
        // The key holds a single quote, so create must pass it through without breaking quoting;
        // the shell script below doubles the quote, as SQL requires.
        QVERIFY2(DatabaseFile::create(QStringLiteral("made.db3"), QStringLiteral("k'1"), &error), qPrintable(error));
        QFile file(QStringLiteral("made.db3"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(16);
        QCOMPARE(head.size(), 16);
        // A plain SQLite file starts with this 16-byte header. An encrypted one must not, and no
        // table name may appear in clear text anywhere after it.
        QVERIFY(head != QByteArray("SQLite format 3\0", 16));
        QVERIFY(!file.readAll().contains("AcquisitionDevice"));
        // No hidden entry named after the database, matching .made.db3.*, may remain once create
        // has returned.
        QCOMPARE(QDir().entryList({QStringLiteral(".made.db3.*")}, QDir::AllEntries | QDir::Hidden | QDir::System),
                 QStringList());

        const QString listed = shell(QStringLiteral("made.db3"),
                                     "PRAGMA key = 'k''1';\n"
                                     "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;\n");
        QCOMPARE(listed.split('\n'), Tables);
        // The same shell with another key must fail to read even the schema, proving the key is
        // what guards the file.
        QCOMPARE(shell(QStringLiteral("made.db3"), "PRAGMA key = 'other';\nSELECT count(*) FROM sqlite_master;\n")
                     .contains("not a database"),
                 true);
    }

    void createRefusesAnExistingFile()
    {
        QFile file(QStringLiteral("made.db3"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
        file.close();
        QString error;
        // create must fail with a message and leave the existing content byte for byte.
        QVERIFY(!DatabaseFile::create(QStringLiteral("made.db3"), QStringLiteral("k"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me"));
    }

    void createRefusesAnEmptyKey()
    {
        // An empty key is refused before any file is made.
        QVERIFY(!DatabaseFile::create(QStringLiteral("made.db3"), QString()));
        QVERIFY(!QFile::exists(QStringLiteral("made.db3")));
    }

    void openRefuses_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<QString>("key");
        QTest::addColumn<DatabaseFile::OpenRefusal>("refusal");
        using R = DatabaseFile::OpenRefusal;
        // The content words created and held are markers, not bytes: openRefuses makes a real file
        // keyed k for them. A wrong key on a real file is reported like arbitrary bytes, while an
        // empty key or a missing file falls under Other.
        QTest::newRow("wrong key") << QByteArray("created") << "wrong" << R::NotADatabase;
        QTest::newRow("empty key") << QByteArray("created") << "" << R::Other;
        QTest::newRow("missing file") << QByteArray() << "k" << R::Other;
        // 37 characters repeated 200 times, 7400 bytes of text in all.
        QTest::newRow("not a database") << QByteArray("just some text, not a database at all").repeated(200) << "k"
                                        << R::NotADatabase;
        // The right key: only the lock, held past the wait, keeps it shut.
        QTest::newRow("held by another program") << QByteArray("held") << "k" << R::Busy;
    }

    void openRefuses()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, key);
        QFETCH(DatabaseFile::OpenRefusal, refusal);
        const QString path = QStringLiteral("made.db3");
        // Marker rows get a real file with key k; other non-empty content is written raw; empty
        // content leaves no file at all.
        if (content == "created" || content == "held")
            QVERIFY(DatabaseFile::create(path, QStringLiteral("k")));
        else if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const QByteArray before = digest(path);
        const QString other = QStringLiteral("another program");
        if (content == "held") {
            // For held, a second connection named another program opens the file with the right
            // key and takes an exclusive lock, so the open below can fail only on the lock.
            QVERIFY(DatabaseFile::open(path, QStringLiteral("k"), other));
            QVERIFY(QSqlQuery(QSqlDatabase::database(other)).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        }

        QString error;
        DatabaseFile::OpenRefusal found = DatabaseFile::OpenRefusal::None;
        // Opens on the default connection, given by the empty name, with the row's key; error and
        // refusal are filled in as outputs.
        const bool opened = DatabaseFile::open(path, key, QString(), &error, &found);
        // The holder is closed before any QVERIFY, so a failing check cannot leave the lock or its
        // connection to later rows.
        if (content == "held")
            DatabaseFile::close(other);
        QVERIFY(!opened);
        QVERIFY(!error.isEmpty());
        QCOMPARE(found, refusal);
        // A refused open must not leave a default connection registered.
        QVERIFY(!QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)));
        // The file exists exactly when the row made one, and no refusal may change its bytes.
        QCOMPARE(QFile::exists(path), !content.isEmpty());
        QCOMPARE(digest(path), before);
    }

    // Anyone who may read the file can hold its shared lock without the key
    // and keep every write out: the file and its journal are the owner's
    // alone, whatever the umask lets files be.
    void createdForItsOwnerAlone()
    {
        // With umask 022 a new file would normally get 0644, so a result of 0600 shows create sets
        // the mode itself. The old umask is restored before any check can return.
        const mode_t umaskBefore = ::umask(022);
        const QString path = QStringLiteral("made.db3");
        const bool created = DatabaseFile::create(path, QStringLiteral("k"));
        ::umask(umaskBefore);
        QVERIFY(created);
        struct stat info {};
        QVERIFY(::stat("made.db3", &info) == 0);
        // Only the nine permission bits are compared: read and write for the owner and nothing for
        // anyone else.
        QCOMPARE(info.st_mode & 0777, mode_t(0600));

        QVERIFY(DatabaseFile::open(path, QStringLiteral("k")));
        QSqlQuery query;
        // An uncommitted insert makes SQLite create the rollback journal, whose mode is then
        // checked the same way; ROLLBACK leaves the data as created.
        QVERIFY(query.exec(QStringLiteral("BEGIN")));
        QVERIFY(query.exec(QStringLiteral("insert into SystemSet values ('Probe', '1')")));
        QVERIFY(::stat("made.db3-journal", &info) == 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QVERIFY(query.exec(QStringLiteral("ROLLBACK")));
    }

    void newFileHoldsTheSchemaTheSettingsAndNoUser()
    {
        QVERIFY(DatabaseFile::create(QStringLiteral("made.db3"), QStringLiteral("k")));
        QVERIFY(DatabaseFile::open(QStringLiteral("made.db3"), QStringLiteral("k")));
        // With open set to false, database() returns the registered connection without trying to
        // open it.
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        QStringList tables = db.tables();
        tables.sort();
        QCOMPARE(tables, Tables);

        QString value;
        // The lookups work on the connection opened just above and must find the default settings
        // written by create.
        QVERIFY(Tool::getSystemSet(QStringLiteral("AppName"), value));
        QCOMPARE(value, QStringLiteral("HM-773XB"));
        QVERIFY(Tool::getSystemSet(QStringLiteral("SystemLanguage"), value));
        QCOMPARE(value, QStringLiteral("中文"));
        // These two settings only need to be positive integers, not fixed values.
        for (const char* key : {"LockScreenTime", "BackupCycle"}) {
            QVERIFY(Tool::getSystemSet(QLatin1String(key), value));
            QVERIFY2(value.toInt() > 0, key);
        }
        // The list starts with one entry, so an empty result shows the call cleared it rather than
        // leaving it untouched.
        QList<Tool::Struct_UesrManagement> users{Tool::Struct_UesrManagement()};
        QVERIFY(Tool::getUesrManagement(users, QString()));
        QVERIFY(users.isEmpty());
    }

    // Rows are written and read by position, so the column order is part of
    // the file format; the names are those statements use.
    void columnOrder_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");
        // Each row gives a table and its column names in schema order, joined by single spaces the
        // way columnOrder joins them.
        QTest::newRow("AcquisitionDevice") << "AcquisitionDevice"
                                           << "Number Mode SerialNumber ScanInterval ScanRate ChannelConfig SignalMode IP_COM Port_BaudRate";
        QTest::newRow("VerifyDevice") << "VerifyDevice" << "Number Name Mode SerialNumber Manufacturer Date Note";
        QTest::newRow("Layout") << "Layout" << "Name Time Number Image";
        QTest::newRow("SystemSet") << "SystemSet" << "Name Data";
        QTest::newRow("AuditLog") << "AuditLog" << "Time Operator Type Content";
        QTest::newRow("PriorData") << "PriorData" << "Name Number Batch State Time CriteriaTemp Values";
        QTest::newRow("PosterioriData") << "PosterioriData" << "Name Number Batch State Time CriteriaTemp Values";
        QTest::newRow("ParametersData") << "ParametersData" << "Name Time Values";
        QTest::newRow("ChannelConfig") << "ChannelConfig"
                                       << "Name Time Mode Module Number ChannelNumber ChannelLabel ChannelType "
                                          "ChannelRange ChannelWire MX_B_M MX_B_B A_C0 B_C1 C_C2 D_C3 R0_C4 A4_C5 "
                                          "B4_C6 ChannelUnit CompensationMode CompensationValue";
        // Both calibration tables must have this same column list.
        const char* calibration =
            "Name Operator Time Number Mode SerialNumber ScanInterval ScanRate SignalMode IP_COM Port_BaudRate "
            "FieldMode FieldSerialNumber FieldCOM FieldBaudRate CriteriaType CriteriaSerialNumber CriteriaCOM "
            "CriteriaBaudRate CriteriaRange CriteriaWire CriteriaA CriteriaB CriteriaC CriteriaD CriteriaR0 "
            "CriteriaA4 CriteriaB4 ProbeNumber CalibrationTemp Delay StabilityTemp StabilityTime CriteriaStability "
            "Offset PosterioriOffset CalibrationTime PriorName ConfigName ChannelNumber ChannelLabel ChannelState "
            "ChannelOffset";
        QTest::newRow("PriorCalibration") << "PriorCalibration" << calibration;
        QTest::newRow("PosterioriCalibration") << "PosterioriCalibration" << calibration;
        QTest::newRow("Parameters") << "Parameters"
                                    << "Name Remarks Operator Time VerifySerialNumber Type T0 Z CalcMode CalcValue "
                                       "Start End LayoutName DeviceNumber DeviceMode DeviceSerialNumber ScanInterval "
                                       "ScanRate SignalMode IP_COM Port_BaudRate ChannelConfig CalibrationSource "
                                       "ChannelNumber ChannelLabel ChannelUnit ChannelState ChannelOffset";
        QTest::newRow("UesrManagement")
            << "UesrManagement"
            << "Name Password Rights State RegistrationTime ExpirationDate ErrorsNumber Problem Answer Remarks Image "
               "PasswordCycle PasswordLong PasswordTime SQLBackups CompanyName Language Accuracy LockScreen "
               "AddChannel DeleteChannel SaveAcquisition DeleteAcquisition SaveVerify DeleteVerify AddLayout "
               "DeleteLayout Parameters PriorCalibration PosterioriCalibration VerificationReport PriorReport "
               "PosterioriReport DownloadVerification DownloadPrior DownloadPosteriori DeleteVerification DeletePrior "
               "DeletePosteriori ExportPDF ExportWord ExportExcel AddUser QueryUser ModifyUser DeleteUser ViewLog "
               "DownloadLog";
    }

    void columnOrder()
    {
        QFETCH(QString, table);
        QFETCH(QString, columns);
        QVERIFY(DatabaseFile::create(QStringLiteral("made.db3"), QStringLiteral("k")));
        QVERIFY(DatabaseFile::open(QStringLiteral("made.db3"), QStringLiteral("k")));
        QSqlQuery query(QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false));
        QVERIFY(query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)));
        QStringList names;
        while (query.next())
            names << query.value(1).toString();
        QCOMPARE(names.join(' '), columns);
    }

    void indexesAndUniqueNames()
    {
        QVERIFY(DatabaseFile::create(QStringLiteral("made.db3"), QStringLiteral("k")));
        QVERIFY(DatabaseFile::open(QStringLiteral("made.db3"), QStringLiteral("k")));
        QSqlQuery query(QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false));
        // SQLite stores NULL sql for the indexes it makes itself for UNIQUE or PRIMARY KEY
        // constraints, so only indexes created by statements are listed.
        QVERIFY(query.exec(QStringLiteral("SELECT tbl_name, name FROM sqlite_master WHERE type = 'index' "
                                          "AND sql IS NOT NULL")));
        QStringList indexes;
        while (query.next()) {
            QSqlQuery columns(QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false));
            // index_info returns one row per indexed column, with the column name at index 2; each
            // becomes a table.column entry.
            QVERIFY(columns.exec(QStringLiteral("PRAGMA index_info(%1)").arg(query.value(1).toString())));
            while (columns.next())
                indexes << query.value(0).toString() + '.' + columns.value(2).toString();
        }
        indexes.sort();
        // The created indexes must cover exactly these four table.column pairs, after sorting.
        QCOMPARE(indexes, QStringList({"AuditLog.Time", "ParametersData.Name", "PosterioriData.Name", "PriorData.Name"}));

        // A second row with the same Name fails in both UesrManagement and Layout, so a constraint
        // there keeps the names unique.
        QVERIFY(query.exec(QStringLiteral("INSERT INTO UesrManagement (Name) VALUES ('a')")));
        QVERIFY(!query.exec(QStringLiteral("INSERT INTO UesrManagement (Name) VALUES ('a')")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO Layout (Name) VALUES ('a')")));
        QVERIFY(!query.exec(QStringLiteral("INSERT INTO Layout (Name) VALUES ('a')")));
    }

    void closedConnectionIsNotReopenedBehindTheCaller()
    {
        QVERIFY(DatabaseFile::create(QStringLiteral("made.db3"), QStringLiteral("k")));
        QVERIFY(DatabaseFile::open(QStringLiteral("made.db3"), QStringLiteral("k")));
        // Closes the default connection from outside DatabaseFile, without removing it.
        QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).close();
        QString value = QStringLiteral("before");
        // After that close, the lookup must fail and leave its output as it was.
        QVERIFY(!Tool::getSystemSet(QStringLiteral("AppName"), value));
        QCOMPARE(value, QStringLiteral("before"));
        // Even asked through database(), which tries to open a closed connection, the default
        // connection must stay closed.
        QVERIFY(!QSqlDatabase::database().isOpen());
    }

    // The restore looks at a chosen file: it must learn the file's name row
    // without adding one, without changing the file and without touching
    // the connection the program works on.
    void readAppName_data()
    {
        QTest::addColumn<QString>("statement"); // run on the file before it is read
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("name");
        // The word missing is a marker meaning no file, not a statement; an empty statement leaves
        // the created file as it is.
        QTest::newRow("created file") << QString() << "k" << true << "HM-773XB";
        QTest::newRow("another program") << "UPDATE SystemSet SET Data = 'OTHER' WHERE Name = 'AppName'" << "k" << true
                                         << "OTHER";
        QTest::newRow("empty name is still a row") << "UPDATE SystemSet SET Data = '' WHERE Name = 'AppName'" << "k"
                                                   << true << "";
        QTest::newRow("no row") << "DELETE FROM SystemSet WHERE Name = 'AppName'" << "k" << false << "";
        QTest::newRow("no settings table") << "DROP TABLE SystemSet" << "k" << false << "";
        // A wrong key finds no row and must still report an error.
        QTest::newRow("wrong key") << QString() << "other" << false << "";
        QTest::newRow("missing file") << "missing" << "k" << false << "";
    }

    void readAppName()
    {
        QFETCH(QString, statement);
        QFETCH(QString, key);
        QFETCH(bool, found);
        QFETCH(QString, name);
        const QString path = QStringLiteral("made.db3");
        // Every row except missing creates the file and runs its statement through a temporary
        // connection named prepare, which is closed again before the read.
        if (statement != QLatin1String("missing")) {
            QVERIFY(DatabaseFile::create(path, QStringLiteral("k")));
            if (!statement.isEmpty()) {
                QVERIFY(DatabaseFile::open(path, QStringLiteral("k"), QStringLiteral("prepare")));
                {
                    QSqlQuery query(QSqlDatabase::database(QStringLiteral("prepare"), false));
                    QVERIFY(query.exec(statement));
                }
                DatabaseFile::close(QStringLiteral("prepare"));
            }
        }
        // Digest of the file as prepared, which the read must leave unchanged.
        const QByteArray before = digest(path);
        QFile::remove(QStringLiteral("work.db3"));
        // work.db3, keyed w, stands for the connection the program works on; it is removed first
        // because create refuses an existing file.
        QVERIFY(DatabaseFile::create(QStringLiteral("work.db3"), QStringLiteral("w")));
        QVERIFY(DatabaseFile::open(QStringLiteral("work.db3"), QStringLiteral("w")));
        // Recorded so that any connection readAppName adds and leaves behind shows up in the
        // comparison below.
        const QStringList connections = QSqlDatabase::connectionNames();

        QString error;
        // nullopt means no name row could be read; a value, even an empty string, means the row
        // exists.
        const std::optional<QString> read = DatabaseFile::readAppName(path, key, &error);
        QCOMPARE(read.has_value(), found);
        if (found)
            QCOMPARE(*read, name);
        else
            QVERIFY(!error.isEmpty());
        QCOMPARE(digest(path), before);
        QCOMPARE(QFile::exists(path), statement != QLatin1String("missing"));
        // Reading must leave no journal beside the file.
        QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
        QCOMPARE(QSqlDatabase::connectionNames(), connections);
        QString working;
        // The default connection still answers with work.db3's own setting, so readAppName neither
        // replaced nor closed it.
        QVERIFY(Tool::getSystemSet(QStringLiteral("AppName"), working));
        QCOMPARE(working, QStringLiteral("HM-773XB"));
        DatabaseFile::close();
        QFile::remove(QStringLiteral("work.db3"));
    }

    // SQLite rolls a database back with a journal found beside it, reads a
    // WAL file there into it, and shares a WAL's index file: none of them is
    // ever opened unless it is a regular file of the account, whatever the
    // entry that opens the database. Nothing of it is removed or changed,
    // and it is named, with what it is and whose. A journal of the
    // account's own after a write that did not end still rolls back.
    void foreignJournalNeverOpened_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("kind");   // "another's" file, "link" to a journal, "fifo", "folder", "own"
        QTest::addColumn<QString>("entry");  // "open", "check", "read", "driver"
        QTest::addColumn<bool>("throughLink");  // the database's name a link into a folder of its own
        // Each row sets the kind of entry planted, the entry point that opens the database, and
        // whether the database's name is a link. Every kind but own must be refused.
        QTest::newRow("another account's journal") << "-journal" << "another's" << "open" << false;
        QTest::newRow("a link named as the journal") << "-journal" << "link" << "open" << false;
        QTest::newRow("a FIFO named as the journal") << "-journal" << "fifo" << "open" << false;
        QTest::newRow("a folder named as the journal") << "-journal" << "folder" << "open" << false;
        QTest::newRow("another account's WAL file") << "-wal" << "another's" << "open" << false;
        QTest::newRow("a link named as the WAL index") << "-shm" << "link" << "open" << false;
        // Here made.db3 is a link to real/made.db3, and the entry is planted beside real/made.db3,
        // the file the link leads to.
        QTest::newRow("beside the file a link leads to") << "-journal" << "link" << "open" << true;
        QTest::newRow("whole check of a backup") << "-journal" << "link" << "check" << false;
        QTest::newRow("name row of a backup, read-only") << "-journal" << "another's" << "read" << false;
        // Opens through the SQLITECIPHER Qt driver directly, not DatabaseFile, so the refusal must
        // hold for the driver's own connections as well.
        QTest::newRow("a connection of the driver's own") << "-journal" << "link" << "driver" << false;
        QTest::newRow("the account's own journal of a write that did not end") << "-journal" << "own" << "open"
                                                                                << false;
    }

    void foreignJournalNeverOpened()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, kind);
        QFETCH(QString, entry);
        QFETCH(bool, throughLink);
        // Giving the planted file to account 12345 needs chown, which only root may do for another
        // account.
        if (kind == QLatin1String("another's") && ::geteuid() != 0)
            QSKIP("giving a file to another account needs root");
        const QString name = QStringLiteral("made.db3");
        QDir().mkdir(QStringLiteral("real"));
        // With throughLink the real file lives in the real folder; old copies are removed because
        // create refuses existing files.
        const QString database = throughLink ? QStringLiteral("real/made.db3") : name;
        QFile::remove(database);
        QFile::remove(name);
        QVERIFY(DatabaseFile::create(database, QStringLiteral("k")));
        if (throughLink)
            QVERIFY(QFile::link(database, name));
        // Absolute path of the entry that SQLite looks for beside the actual database file, with
        // the row's suffix.
        const QString planted = QDir::current().absoluteFilePath(database + suffix);
        const QString aside = QStringLiteral("aside.journal");
        // What a row before that failed may have left.
        QDir().rmdir(planted);
        QFile::remove(planted);
        const QByteArray journal = onePageJournal();
        if (kind == QLatin1String("own")) {
            // The forked child leaves a journal of this account beside the file, which must not be
            // empty.
            QVERIFY(unfinishedWrite(database, "k"));
            QVERIFY(QFileInfo(planted).size() > 0);
        } else if (kind == QLatin1String("link")) {
            QVERIFY(writeFile(aside, journal));
            // planted becomes a link to aside.journal, so the journal's bytes would be read
            // through it if the link were followed.
            QVERIFY(QFile::link(QDir::current().absoluteFilePath(aside), planted));
        } else if (kind == QLatin1String("fifo")) {
            // A FIFO named like the journal; the umask may narrow the 0666 mode.
            QCOMPARE(::mkfifo(QFile::encodeName(planted).constData(), 0666), 0);
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(planted));
        } else {
            QVERIFY(writeFile(planted, journal));
            // A regular file with the journal's bytes, owned by account and group 12345.
            QCOMPARE(::chown(QFile::encodeName(planted).constData(), 12345, 12345), 0);
        }
        struct stat before {};
        // lstat records the entry itself, not a link's target, so its inode and modification time
        // later show whether it was replaced or written.
        QCOMPARE(::lstat(QFile::encodeName(planted).constData(), &before), 0);
        // Digest of the real database file, which a rollback through the planted entry would
        // change.
        const QByteArray databaseBefore = digest(database);

        QString error;
        bool opened = false;
        if (entry == QLatin1String("open")) {
            DatabaseFile::OpenRefusal refusal = DatabaseFile::OpenRefusal::None;
            opened = DatabaseFile::open(name, QStringLiteral("k"), QString(), &error, &refusal);
            // A successful open must report None, and a failed one exactly ForeignJournal.
            QCOMPARE(refusal, opened ? DatabaseFile::OpenRefusal::None : DatabaseFile::OpenRefusal::ForeignJournal);
        } else if (entry == QLatin1String("check")) {
            // checkWhole must return Unchecked, not a verdict, when it refuses the file.
            QCOMPARE(DatabaseFile::checkWhole(name, QStringLiteral("k"), DatabaseFile::Check::Integrity, &error),
                     DatabaseFile::Soundness::Unchecked);
        } else if (entry == QLatin1String("read")) {
            QVERIFY(!DatabaseFile::readAppName(name, QStringLiteral("k"), &error).has_value());
        } else {
            // The plain connection gets no setup from DatabaseFile; opening it with an empty user
            // and k as the password must still fail.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("SQLITECIPHER"), QStringLiteral("plain"));
            db.setDatabaseName(name);
            QVERIFY(!db.open(QString(), QStringLiteral("k")));
            error = db.lastError().text();
        }
        if (kind == QLatin1String("own")) {
            // Rolled back: the settings as created, the journal gone.
            QVERIFY2(opened, qPrintable(error));
            QString appName;
            QVERIFY(Tool::getSystemSet(QStringLiteral("AppName"), appName));
            QCOMPARE(appName, QStringLiteral("HM-773XB"));
            DatabaseFile::close();
            // The rollback used the journal, so the file beside the database is gone.
            QVERIFY(!QFileInfo::exists(planted));
            // After close, a full integrity check finds the rolled-back file whole.
            QCOMPARE(DatabaseFile::checkWhole(name, QStringLiteral("k"), DatabaseFile::Check::Integrity),
                     DatabaseFile::Soundness::Whole);
        } else {
            QVERIFY(!opened);
            // The message must start with the planted path, then text saying it is not a regular
            // file of the user running the program, then the row's kind and owner; for another
            // account's file the owner shown is 12345.
            const QString what = kind == QLatin1String("another's") ? QStringLiteral("普通文件，属于用户12345")
                : kind == QLatin1String("link")                     ? QStringLiteral("符号链接，属于用户")
                : kind == QLatin1String("fifo")                     ? QStringLiteral("命名管道，属于用户")
                                                                    : QStringLiteral("目录，属于用户");
            QVERIFY2(error.startsWith(planted + QStringLiteral("不是运行本程序的用户的普通文件（它是") + what), qPrintable(error));
            // Neither the database nor the file beside it was touched.
            QCOMPARE(digest(database), databaseBefore);
            struct stat after {};
            QCOMPARE(::lstat(QFile::encodeName(planted).constData(), &after), 0);
            // Same inode and the same nanoseconds of modification time show the entry was neither
            // replaced nor written.
            QCOMPARE(after.st_ino, before.st_ino);
            QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
            if (kind == QLatin1String("link"))
                QCOMPARE(digest(aside), QCryptographicHash::hash(journal, QCryptographicHash::Sha256));
        }
        // Only the driver row added plain; for the other rows this removal does nothing.
        QSqlDatabase::removeDatabase(QStringLiteral("plain"));
        QVERIFY(!QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)));
        // A folder needs rmdir; QFile::remove below deletes files, links and FIFOs.
        if (kind == QLatin1String("folder"))
            QDir().rmdir(planted);
        QFile::remove(planted);
        QFile::remove(aside);
        QFile::remove(database);
        QFile::remove(name);
    }

    void namedConnectionBesideTheDefault()
    {
        QVERIFY(DatabaseFile::create(QStringLiteral("made.db3"), QStringLiteral("k")));
        // Closes any connection named check first, so the open below starts without one.
        DatabaseFile::close(QStringLiteral("check"));
        QVERIFY(DatabaseFile::open(QStringLiteral("made.db3"), QStringLiteral("k"), QStringLiteral("check")));
        QVERIFY(QSqlDatabase::database(QStringLiteral("check"), false).isOpen());
        // Opening under a name must not also create the default connection.
        QVERIFY(!QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)));
        DatabaseFile::close(QStringLiteral("check"));
        // Closing by name removes the registration, not only the open handle.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("check")));
    }
};

// Runs the tests without a GUI application object; the moc include supplies the Q_OBJECT code for
// the class defined in this source file.
QTEST_GUILESS_MAIN(tst_DatabaseFile)
#include "tst_DatabaseFile.moc"
