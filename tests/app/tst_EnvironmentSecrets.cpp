#include "UnstarvedWaits.h"
#include "DatabaseKey.h"
#include "StartUp.h"

#include <QFile>
#include <QProcess>
#include <QtTest>

#include <cstring>

// A secret handed over in the environment is gone from what
// /proc/<pid>/environ shows once the program has read it: removing the
// variable from the list is not enough, the block the program started with
// keeps its bytes. The readers run in a child started with the secret in
// its environment, as the program is.
class tst_EnvironmentSecrets : public QObject
{
    Q_OBJECT

private slots:
    void goneOnceRead_data();
    void goneOnceRead();
};

namespace {
const char* const kChildArgument = "--read-the-secrets";
const QByteArray kAfter("\n-- after reading --\n");

QByteArray startEnvironment()
{
    QFile file(QStringLiteral("/proc/self/environ"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The child: what /proc/self/environ holds before and after the program's
// readers took their variables.
int readTheSecrets()
{
    const QByteArray before = startEnvironment();
    StartUp start;
    const DatabaseKey::Loaded key = DatabaseKey::load(false);
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 2;
    out.write(before + kAfter + startEnvironment() + kAfter + key.key.toUtf8());
    return 0;
}
} // namespace

void tst_EnvironmentSecrets::goneOnceRead_data()
{
    QTest::addColumn<QString>("variable");
    QTest::newRow("administrator's password") << "HMQR5800_ADMIN_PASSWORD";
    QTest::newRow("database key") << "HMQR5800_DB_KEY";
}

void tst_EnvironmentSecrets::goneOnceRead()
{
    QFETCH(QString, variable);
    const QString secret = QStringLiteral("secret-9f41c7e2");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(variable, secret);
    QProcess child;
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(kChildArgument)});
    QVERIFY(finishUnstarved(child, 60000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QByteArray output = child.readAllStandardOutput();
    const int first = output.indexOf(kAfter);
    const int second = output.indexOf(kAfter, first + kAfter.size());
    QVERIFY(first >= 0 && second > first);
    const QByteArray before = output.left(first);
    const QByteArray after = output.mid(first + kAfter.size(), second - first - kAfter.size());
    // The child was started with it, and the list no longer names it.
    QVERIFY(before.contains(variable.toUtf8() + '=' + secret.toUtf8()));
    QVERIFY(!after.isEmpty());
    QVERIFY(!after.contains(secret.toUtf8()));
    // The readers took it all the same.
    if (variable == QLatin1String(DatabaseKey::EnvironmentVariable))
        QCOMPARE(output.mid(second + kAfter.size()), secret.toUtf8());
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kChildArgument) == 0)
        return readTheSecrets();
    QCoreApplication app(argc, argv);
    tst_EnvironmentSecrets test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_EnvironmentSecrets.moc"
