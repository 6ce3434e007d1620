/*
 * Checks how DatabaseKey finds the database key: from the environment variable, from the INI key
 * file, or by making a random key and storing it in a new owner-only file. `init` clears the
 * variable, the file, the key cached by `value` and the captured log lines, so each test starts
 * with no key. `load(false)` reports what it found as a `Loaded` with a problem, a detail, a key,
 * a source and a `created` flag. Log output is captured around the calls, so tests can check that
 * no line carries the key.
 */
#include "DatabaseKey.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Filled by `capture` and read after the handler is put back; `init` empties it for each test.
QStringList messages;

// Type and context are ignored; only the text matters, to search it for the key.
void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    messages << message;
}

} // namespace

class tst_DatabaseKey : public QObject
{
    Q_OBJECT

private slots:
    // Without `forget`, `value` would go on returning the key cached by an earlier test, even with
    // the variable and the file gone.
    void init()
    {
        qunsetenv(DatabaseKey::EnvironmentVariable);
        QFile::remove(DatabaseKey::FileName);
        DatabaseKey::forget();
        messages.clear();
    }

    void firstCallMakesAPrivateRandomKey()
    {
        // Installed only around the call and restored at once, so QtTest's own output is not
        // captured.
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        QString error;
        const QString key = DatabaseKey::value(&error);
        qInstallMessageHandler(previous);
        // Sixty-four lowercase hex digits make 32 random bytes; on failure the error text is
        // shown.
        QVERIFY2(QRegularExpression("^[0-9a-f]{64}$").match(key).hasMatch(), qPrintable(error));
        // Read and write for the owner alone: with ReadUser and WriteUser, this is mode 0600 for
        // the account that made it.
        QCOMPARE(QFile::permissions(DatabaseKey::FileName),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(QSettings(DatabaseKey::FileName, QSettings::IniFormat).value(DatabaseKey::SettingsKey).toString(), key);
        // A second call returns the cached key rather than making another.
        QCOMPARE(DatabaseKey::value(), key);
        for (const QString& message : messages)
            QVERIFY(!message.contains(key));

        // The key in use stays in use; a fresh start makes a new file.
        QFile::remove(DatabaseKey::FileName);
        QCOMPARE(DatabaseKey::value(), key);
        // Only after `forget` does `value` look again, find no file, and make a new key.
        DatabaseKey::forget();
        QVERIFY(DatabaseKey::value() != key);
    }

    // A file written elsewhere is read as it stands, and its other entries survive.
    void keyFileFromAnotherMachineIsUsed()
    {
        {
            // Scoped so QSettings writes the file when it goes away, before `value` reads it.
            QSettings settings(DatabaseKey::FileName, QSettings::IniFormat);
            settings.setValue("Other/Setting", 1);
            settings.setValue(DatabaseKey::SettingsKey, "moved key");
        }
        QCOMPARE(DatabaseKey::value(), QStringLiteral("moved key"));
        QCOMPARE(QSettings(DatabaseKey::FileName, QSettings::IniFormat).value("Other/Setting").toInt(), 1);
    }

    // A variable set to an empty value counts as not set: the key comes from a newly made file.
    void environmentWins_data()
    {
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<bool>("fromEnvironment");
        QTest::newRow("set") << QByteArray("from-env") << true;
        QTest::newRow("set but empty") << QByteArray("") << false;
    }

    void environmentWins()
    {
        QFETCH(QByteArray, environment);
        QFETCH(bool, fromEnvironment);
        qputenv(DatabaseKey::EnvironmentVariable, environment);
        const QString key = DatabaseKey::value();
        QCOMPARE(key == QString::fromUtf8(environment), fromEnvironment);
        // The file is made only when the environment gave no key.
        QCOMPARE(QFile::exists(DatabaseKey::FileName), !fromEnvironment);
        QVERIFY(!key.isEmpty());
    }

    // The key taken from the environment leaves it, so nothing started from
    // the program inherits it, and stays the key in use.
    void environmentIsClearedOnceRead()
    {
        qputenv(DatabaseKey::EnvironmentVariable, "secret-from-env");
        // `false` forbids making a key, as when a database already exists.
        const DatabaseKey::Loaded loaded = DatabaseKey::load(false);
        QCOMPARE(loaded.key, QStringLiteral("secret-from-env"));
        QCOMPARE(int(loaded.source), int(DatabaseKey::Source::Environment));
        QVERIFY(!qEnvironmentVariableIsSet(DatabaseKey::EnvironmentVariable));
        // The key stays cached after the variable is removed.
        QCOMPARE(DatabaseKey::value(), QStringLiteral("secret-from-env"));
        QVERIFY(!QFile::exists(DatabaseKey::FileName));
    }

    // What a start beside an existing database (no new key allowed) finds.
    void keyFileSituations_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<int>("problem");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("modeAfter");  // octal mode of the file afterwards, -1 none
        QTest::addColumn<int>("logLines");
        using P = DatabaseKey::Problem;
        // A 0600 file with a key is used as it is and nothing is logged.
        QTest::newRow("private file") << "private" << int(P::None) << "stored-key" << 0600 << 0;
        // With no new key allowed, a missing file stays missing.
        QTest::newRow("missing file is not made") << "missing" << int(P::FileMissing) << "" << -1 << 0;
        QTest::newRow("readable by others, ours: replaced by a private copy") << "exposed" << int(P::None) << "stored-key" << 0600 << 1;
        QTest::newRow("group readable, ours: replaced by a private copy") << "group" << int(P::None) << "stored-key" << 0600 << 1;
        // Replaced where the link leads: no copy of the key stays there open
        // to others, and the link still leads to it.
        QTest::newRow("a link to a file readable by others, ours: replaced where it leads")
            << "linked exposed" << int(P::None) << "stored-key" << 0600 << 1;
        // Runs only as root, which can give the file to another owner; the key is refused and the
        // mode stays 0644.
        QTest::newRow("readable by others, not ours: refused") << "foreign" << int(P::FileExposed) << "" << 0644 << 0;
        QTest::newRow("file without a key") << "empty" << int(P::FileUnreadable) << "" << 0600 << 0;
        QTest::newRow("a folder") << "folder" << int(P::FileUnreadable) << "" << -1 << 0;
        // A blocking open of a FIFO for reading waits for a writer, so this row finishes only if
        // `load` does not wait.
        QTest::newRow("a FIFO nobody writes into") << "fifo" << int(P::FileUnreadable) << "" << -1 << 0;
    }

    void keyFileSituations()
    {
        QFETCH(QString, situation);
        QFETCH(int, problem);
        QFETCH(QString, key);
        QFETCH(int, modeAfter);
        QFETCH(int, logLines);
        const QByteArray path = QByteArray(DatabaseKey::FileName);
        if (situation == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(DatabaseKey::FileName));
        } else if (situation == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(path.constData(), 0600), 0);
        } else if (situation != QLatin1String("missing")) {
            const bool linked = situation == QLatin1String("linked exposed");
            if (linked) {
                QVERIFY(QDir().mkpath(QStringLiteral("keys")));
                // The key file name becomes a symbolic link to a file inside `keys`.
                QVERIFY(QFile::link(QStringLiteral("keys/HMQR5800.ini"), DatabaseKey::FileName));
            }
            // In the linked row, the content goes to the link's target.
            QFile file(linked ? QStringLiteral("keys/HMQR5800.ini") : QString::fromLatin1(DatabaseKey::FileName));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Every row except "empty" gets a key under `Database`; "empty" gets a valid INI file
            // without one.
            if (situation != QLatin1String("empty"))
                file.write("[Database]\nKey=stored-key\n");
            else
                file.write("[Other]\nValue=1\n");
            file.close();
            // "exposed", "linked exposed" and "foreign" get 0644, "group" 0640, the rest 0600;
            // `chmod` follows the link to its target.
            const int mode = situation.endsWith(QLatin1String("exposed")) || situation == QLatin1String("foreign") ? 0644
                             : situation == QLatin1String("group")                                       ? 0640
                                                                                                          : 0600;
            QCOMPARE(::chmod(path.constData(), mode_t(mode)), 0);
            if (situation == QLatin1String("foreign")) {
                if (::geteuid() != 0)
                    QSKIP("giving the file to another user needs root");
                // Gives owner and group to ids other than root's, so the file is no longer the
                // running account's.
                QCOMPARE(::chown(path.constData(), 65534, 65534), 0);
            }
        }
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        const DatabaseKey::Loaded loaded = DatabaseKey::load(false);
        qInstallMessageHandler(previous);

        QCOMPARE(int(loaded.problem), problem);
        QCOMPARE(loaded.key, key);
        // `created` stays false in every row, since `false` forbids a new key.
        QVERIFY(!loaded.created);
        // A detail is given exactly when there is a problem.
        QCOMPARE(loaded.detail.isEmpty(), problem == int(DatabaseKey::Problem::None));
        QCOMPARE(messages.size(), logLines);
        for (const QString& message : messages)
            QVERIFY(!message.contains(QStringLiteral("stored-key")));
        struct stat info;
        // `stat` follows the link, so in the linked row the mode checked is the target's.
        const bool exists = ::stat(path.constData(), &info) == 0;
        // -1 means the name is gone, or is still the folder or the FIFO it was.
        if (modeAfter < 0)
            QVERIFY(!exists || (situation == QLatin1String("folder") && S_ISDIR(info.st_mode))
                    || (situation == QLatin1String("fifo") && S_ISFIFO(info.st_mode)));
        else
            QCOMPARE(int(info.st_mode & 0777), modeAfter);
        // A key that `load` found is also the one `value` returns afterwards.
        if (!key.isEmpty())
            QCOMPARE(DatabaseKey::value(), key);
        // `init` removes only plain files, so the folder is taken away here.
        if (situation == QLatin1String("folder"))
            QVERIFY(QDir().rmdir(DatabaseKey::FileName));
        if (situation == QLatin1String("fifo"))
            QVERIFY(QFile::remove(DatabaseKey::FileName));
        if (situation == QLatin1String("linked exposed")) {
            QVERIFY(QFileInfo(QLatin1String(DatabaseKey::FileName)).isSymLink());
            // Only the target is left in `keys`, so no temporary copy stays beside it.
            QCOMPARE(QDir(QStringLiteral("keys")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{"HMQR5800.ini"});
            QVERIFY(QFile::remove(DatabaseKey::FileName));
            QVERIFY(QDir(QStringLiteral("keys")).removeRecursively());
        }
    }

    void unwritableFileIsReported()
    {
        // `value` cannot write its file over a folder, so it returns an empty key and says why.
        QVERIFY(QDir().mkdir(DatabaseKey::FileName)); // a folder where the file should be
        QString error;
        QVERIFY(DatabaseKey::value(&error).isEmpty());
        QVERIFY(!error.isEmpty());
        QVERIFY(QDir().rmdir(DatabaseKey::FileName));
    }
};

QTEST_GUILESS_MAIN(tst_DatabaseKey)
#include "tst_DatabaseKey.moc"
