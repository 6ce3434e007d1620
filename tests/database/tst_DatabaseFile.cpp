#include "UnstarvedWaits.h"
#include "DatabaseFile.h"
#include "DatabaseFixture.h"
#include "Tool.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtTest>

#include <sys/stat.h>

Q_DECLARE_METATYPE(DatabaseFile::OpenRefusal)

namespace {

const QStringList Tables = {
    "AcquisitionDevice", "AuditLog",         "ChannelConfig",  "Layout",    "Parameters",
    "ParametersData",    "PosterioriCalibration", "PosterioriData", "PriorCalibration", "PriorData",
    "SystemSet",         "UesrManagement",   "VerifyDevice",
};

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
    const QString program = QStandardPaths::findExecutable(QStringLiteral("sqlcipher"));
    if (program.isEmpty())
        return QStringLiteral("<no sqlcipher shell>");
    QProcess process;
    process.start(program, {path});
    process.write(script.toUtf8());
    process.closeWriteChannel();
    if (!finishUnstarved(process, 30000))
        return QStringLiteral("<sqlcipher shell hung>");
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()).trimmed();
}

} // namespace

class tst_DatabaseFile : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        DatabaseFile::close();
        QFile::remove(QStringLiteral("made.db3"));
    }

    void createdFileIsEncryptedAndOpensInTheShell()
    {
        QString error;
        QVERIFY2(DatabaseFile::create(QStringLiteral("made.db3"), QStringLiteral("k'1"), &error), qPrintable(error));
        QFile file(QStringLiteral("made.db3"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(16);
        QCOMPARE(head.size(), 16);
        QVERIFY(head != QByteArray("SQLite format 3\0", 16));
        QVERIFY(!file.readAll().contains("AcquisitionDevice"));
        QCOMPARE(QDir().entryList({QStringLiteral(".made.db3.*")}, QDir::AllEntries | QDir::Hidden | QDir::System),
                 QStringList());

        const QString listed = shell(QStringLiteral("made.db3"),
                                     "PRAGMA key = 'k''1';\n"
                                     "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name;\n");
        QCOMPARE(listed.split('\n'), Tables);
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
        QVERIFY(!DatabaseFile::create(QStringLiteral("made.db3"), QStringLiteral("k"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me"));
    }

    void createRefusesAnEmptyKey()
    {
        QVERIFY(!DatabaseFile::create(QStringLiteral("made.db3"), QString()));
        QVERIFY(!QFile::exists(QStringLiteral("made.db3")));
    }

    void openRefuses_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::addColumn<QString>("key");
        QTest::addColumn<DatabaseFile::OpenRefusal>("refusal");
        using R = DatabaseFile::OpenRefusal;
        QTest::newRow("wrong key") << QByteArray("created") << "wrong" << R::NotADatabase;
        QTest::newRow("empty key") << QByteArray("created") << "" << R::Other;
        QTest::newRow("missing file") << QByteArray() << "k" << R::Other;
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
            QVERIFY(DatabaseFile::open(path, QStringLiteral("k"), other));
            QVERIFY(QSqlQuery(QSqlDatabase::database(other)).exec(QStringLiteral("BEGIN EXCLUSIVE")));
        }

        QString error;
        DatabaseFile::OpenRefusal found = DatabaseFile::OpenRefusal::None;
        const bool opened = DatabaseFile::open(path, key, QString(), &error, &found);
        if (content == "held")
            DatabaseFile::close(other);
        QVERIFY(!opened);
        QVERIFY(!error.isEmpty());
        QCOMPARE(found, refusal);
        QVERIFY(!QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)));
        QCOMPARE(QFile::exists(path), !content.isEmpty());
        QCOMPARE(digest(path), before);
    }

    // Anyone who may read the file can hold its shared lock without the key
    // and keep every write out: the file and its journal are the owner's
    // alone, whatever the umask lets files be.
    void createdForItsOwnerAlone()
    {
        const mode_t umaskBefore = ::umask(022);
        const QString path = QStringLiteral("made.db3");
        const bool created = DatabaseFile::create(path, QStringLiteral("k"));
        ::umask(umaskBefore);
        QVERIFY(created);
        struct stat info {};
        QVERIFY(::stat("made.db3", &info) == 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));

        QVERIFY(DatabaseFile::open(path, QStringLiteral("k")));
        QSqlQuery query;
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
        QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
        QStringList tables = db.tables();
        tables.sort();
        QCOMPARE(tables, Tables);

        QString value;
        QVERIFY(Tool::getSystemSet(QStringLiteral("AppName"), value));
        QCOMPARE(value, QStringLiteral("HM-773XB"));
        QVERIFY(Tool::getSystemSet(QStringLiteral("SystemLanguage"), value));
        QCOMPARE(value, QStringLiteral("中文"));
        for (const char* key : {"LockScreenTime", "BackupCycle"}) {
            QVERIFY(Tool::getSystemSet(QLatin1String(key), value));
            QVERIFY2(value.toInt() > 0, key);
        }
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
        QVERIFY(query.exec(QStringLiteral("SELECT tbl_name, name FROM sqlite_master WHERE type = 'index' "
                                          "AND sql IS NOT NULL")));
        QStringList indexes;
        while (query.next()) {
            QSqlQuery columns(QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false));
            QVERIFY(columns.exec(QStringLiteral("PRAGMA index_info(%1)").arg(query.value(1).toString())));
            while (columns.next())
                indexes << query.value(0).toString() + '.' + columns.value(2).toString();
        }
        indexes.sort();
        QCOMPARE(indexes, QStringList({"AuditLog.Time", "ParametersData.Name", "PosterioriData.Name", "PriorData.Name"}));

        QVERIFY(query.exec(QStringLiteral("INSERT INTO UesrManagement (Name) VALUES ('a')")));
        QVERIFY(!query.exec(QStringLiteral("INSERT INTO UesrManagement (Name) VALUES ('a')")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO Layout (Name) VALUES ('a')")));
        QVERIFY(!query.exec(QStringLiteral("INSERT INTO Layout (Name) VALUES ('a')")));
    }

    void closedConnectionIsNotReopenedBehindTheCaller()
    {
        QVERIFY(DatabaseFile::create(QStringLiteral("made.db3"), QStringLiteral("k")));
        QVERIFY(DatabaseFile::open(QStringLiteral("made.db3"), QStringLiteral("k")));
        QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).close();
        QString value = QStringLiteral("before");
        QVERIFY(!Tool::getSystemSet(QStringLiteral("AppName"), value));
        QCOMPARE(value, QStringLiteral("before"));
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
        QTest::newRow("created file") << QString() << "k" << true << "HM-773XB";
        QTest::newRow("another program") << "UPDATE SystemSet SET Data = 'OTHER' WHERE Name = 'AppName'" << "k" << true
                                         << "OTHER";
        QTest::newRow("empty name is still a row") << "UPDATE SystemSet SET Data = '' WHERE Name = 'AppName'" << "k"
                                                   << true << "";
        QTest::newRow("no row") << "DELETE FROM SystemSet WHERE Name = 'AppName'" << "k" << false << "";
        QTest::newRow("no settings table") << "DROP TABLE SystemSet" << "k" << false << "";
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
        const QByteArray before = digest(path);
        QFile::remove(QStringLiteral("work.db3"));
        QVERIFY(DatabaseFile::create(QStringLiteral("work.db3"), QStringLiteral("w")));
        QVERIFY(DatabaseFile::open(QStringLiteral("work.db3"), QStringLiteral("w")));
        const QStringList connections = QSqlDatabase::connectionNames();

        QString error;
        const std::optional<QString> read = DatabaseFile::readAppName(path, key, &error);
        QCOMPARE(read.has_value(), found);
        if (found)
            QCOMPARE(*read, name);
        else
            QVERIFY(!error.isEmpty());
        QCOMPARE(digest(path), before);
        QCOMPARE(QFile::exists(path), statement != QLatin1String("missing"));
        QVERIFY(!QFile::exists(path + QStringLiteral("-journal")));
        QCOMPARE(QSqlDatabase::connectionNames(), connections);
        QString working;
        QVERIFY(Tool::getSystemSet(QStringLiteral("AppName"), working));
        QCOMPARE(working, QStringLiteral("HM-773XB"));
        DatabaseFile::close();
        QFile::remove(QStringLiteral("work.db3"));
    }

    void namedConnectionBesideTheDefault()
    {
        QVERIFY(DatabaseFile::create(QStringLiteral("made.db3"), QStringLiteral("k")));
        DatabaseFile::close(QStringLiteral("check"));
        QVERIFY(DatabaseFile::open(QStringLiteral("made.db3"), QStringLiteral("k"), QStringLiteral("check")));
        QVERIFY(QSqlDatabase::database(QStringLiteral("check"), false).isOpen());
        QVERIFY(!QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)));
        DatabaseFile::close(QStringLiteral("check"));
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("check")));
    }
};

QTEST_GUILESS_MAIN(tst_DatabaseFile)
#include "tst_DatabaseFile.moc"
