#include "DatabaseKey.h"

#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

namespace {

QStringList messages;

void capture(QtMsgType, const QMessageLogContext&, const QString& message)
{
    messages << message;
}

} // namespace

class tst_DatabaseKey : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        qunsetenv(DatabaseKey::EnvironmentVariable);
        QFile::remove(DatabaseKey::FileName);
        messages.clear();
    }

    void firstCallMakesAPrivateRandomKey()
    {
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        QString error;
        const QString key = DatabaseKey::value(&error);
        qInstallMessageHandler(previous);
        QVERIFY2(QRegularExpression("^[0-9a-f]{64}$").match(key).hasMatch(), qPrintable(error));
        QCOMPARE(QFile::permissions(DatabaseKey::FileName),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(QSettings(DatabaseKey::FileName, QSettings::IniFormat).value(DatabaseKey::SettingsKey).toString(), key);
        QCOMPARE(DatabaseKey::value(), key);
        for (const QString& message : messages)
            QVERIFY(!message.contains(key));

        QFile::remove(DatabaseKey::FileName);
        QVERIFY(DatabaseKey::value() != key);
    }

    void keyFileFromAnotherMachineIsUsed()
    {
        {
            QSettings settings(DatabaseKey::FileName, QSettings::IniFormat);
            settings.setValue("Other/Setting", 1);
            settings.setValue(DatabaseKey::SettingsKey, "moved key");
        }
        QCOMPARE(DatabaseKey::value(), QStringLiteral("moved key"));
        QCOMPARE(QSettings(DatabaseKey::FileName, QSettings::IniFormat).value("Other/Setting").toInt(), 1);
    }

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
        QCOMPARE(QFile::exists(DatabaseKey::FileName), !fromEnvironment);
        QVERIFY(!key.isEmpty());
    }

    void unwritableFileIsReported()
    {
        QVERIFY(QDir().mkdir(DatabaseKey::FileName)); // a folder where the file should be
        QString error;
        QVERIFY(DatabaseKey::value(&error).isEmpty());
        QVERIFY(!error.isEmpty());
        QVERIFY(QDir().rmdir(DatabaseKey::FileName));
    }
};

QTEST_GUILESS_MAIN(tst_DatabaseKey)
#include "tst_DatabaseKey.moc"
