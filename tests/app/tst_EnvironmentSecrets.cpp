#include "UnstarvedWaits.h"
#include "DatabaseKey.h"
#include "StartUp.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// A secret handed over in the environment is gone from what
// /proc/<pid>/environ shows once the program has read it: removing the
// variable from the list is not enough, the block the program started with
// keeps its bytes. The readers run in a child started with the secret in
// its environment, as the program is; the program itself takes both
// before it builds its application object, which may start programs.
class tst_EnvironmentSecrets : public QObject
{
    Q_OBJECT

private slots:
    void goneOnceRead_data();
    void goneOnceRead();
    void goneBeforeTheApplication_data();
    void goneBeforeTheApplication();
    void othersStayAsTheyWere_data();
    void othersStayAsTheyWere();
};

namespace {
const char* const kChildArgument = "--read-the-secrets";
const char* const kListArgument = "--list-after-reading";
const QByteArray kAfter("\n-- after reading --\n");

// The entries of an environment block or of `env -0`; the zeros left
// where something was removed show as empty entries.
QList<QByteArray> entries(const QByteArray& block)
{
    QList<QByteArray> list = block.split('\0');
    if (!list.isEmpty() && list.last().isEmpty())
        list.removeLast();  // after the last terminator
    return list;
}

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
// The child: the environment list (what getenv and a started program see)
// once the readers took their variables, each entry ended by a zero.
int listAfterReading()
{
    { StartUp start; }
    DatabaseKey::load(false);
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        return 2;
    for (char** entry = environ; entry && *entry; ++entry)
        out.write(QByteArray(*entry) + '\0');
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
    // Nor its name: the entries after it moved down over it. (The block
    // keeps its length here, with zeros at its end: only the program's own
    // start, with no other thread yet, shortens it; see below.)
    QVERIFY(!after.contains(variable.toUtf8() + '='));
    QList<QByteArray> stayed = entries(after);
    while (!stayed.isEmpty() && stayed.last().isEmpty())
        stayed.removeLast();
    QList<QByteArray> expected = entries(before);
    expected.removeAll(variable.toUtf8() + '=' + secret.toUtf8());
    QCOMPARE(stayed, expected);
    // The readers took it all the same.
    if (variable == QLatin1String(DatabaseKey::EnvironmentVariable))
        QCOMPARE(output.mid(second + kAfter.size()), secret.toUtf8());
}

void tst_EnvironmentSecrets::goneBeforeTheApplication_data()
{
    QTest::addColumn<QStringList>("variables");
    QTest::newRow("administrator's password") << QStringList{"HMQR5800_ADMIN_PASSWORD"};
    QTest::newRow("database key") << QStringList{"HMQR5800_DB_KEY"};
    QTest::newRow("both") << QStringList{"HMQR5800_DB_KEY", "HMQR5800_ADMIN_PASSWORD"};
}

// The program started as a user starts it, with no session bus named: a
// program started while its application object is built (a stand-in for
// Qt's D-Bus autolaunch, which runs dbus-launch there) inherits neither
// secret, and /proc/<pid>/environ shows neither, nor where they stood: its
// entries are those the program was started with, less the secrets, with
// nothing after them (a run of zeros would tell their length).
void tst_EnvironmentSecrets::goneBeforeTheApplication()
{
    QFETCH(QStringList, variables);
    QTemporaryDir record;
    QTemporaryDir work;
    QVERIFY(record.isValid() && work.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(HM_RECORDER_PLUGINS));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("environmentrecorder:") + record.path());
    QList<QByteArray> secrets;
    for (int i = 0; i < variables.size(); ++i) {
        const QString secret = QStringLiteral("secret-%1-5be0d2").arg(i);
        environment.insert(variables.at(i), secret);
        secrets << secret.toUtf8();
    }
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(work.path());
    program.start(QStringLiteral(HM_PROGRAM), QStringList());
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 0, program.readAllStandardError().constData());

    QFile blockFile(record.filePath(QStringLiteral("block")));
    QFile childFile(record.filePath(QStringLiteral("child")));
    QVERIFY(blockFile.open(QIODevice::ReadOnly) && childFile.open(QIODevice::ReadOnly));
    const QByteArray block = blockFile.readAll();
    const QByteArray child = childFile.readAll();
    QVERIFY(!block.isEmpty() && !child.isEmpty());
    for (int i = 0; i < variables.size(); ++i) {
        for (const QByteArray& seen : {block, child}) {
            QVERIFY(!seen.contains(secrets.at(i)));
            QVERIFY(!seen.contains(variables.at(i).toUtf8() + '='));
        }
    }
    // The child did get the program's environment (the hook worked).
    QVERIFY(entries(child).contains("QT_QPA_GENERIC_PLUGINS=environmentrecorder:" + QFile::encodeName(record.path())));
    QList<QByteArray> expected;
    for (const QString& entry : environment.toStringList()) {
        if (!variables.contains(entry.section(QLatin1Char('='), 0, 0)))
            expected << entry.toLocal8Bit();
    }
    QList<QByteArray> shown = entries(block);
    std::sort(shown.begin(), shown.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(shown, expected);
}

void tst_EnvironmentSecrets::othersStayAsTheyWere_data()
{
    QTest::addColumn<QList<QByteArray>>("started");  // the child's environment as execve gets it
    const QByteArray key = "HMQR5800_DB_KEY=secret-3e1a";
    const QByteArray password = "HMQR5800_ADMIN_PASSWORD=secret-77c0";
    const QByteArray plain = "A_VARIABLE_WITH_A_LONG_NAME=1";
    QTest::newRow("a secret first") << QList<QByteArray>{key, plain, "B=2"};
    QTest::newRow("a secret last") << QList<QByteArray>{plain, "B=2", password};
    QTest::newRow("a secret given twice") << QList<QByteArray>{key, plain, key, "B=2"};
    QTest::newRow("an entry without '='") << QList<QByteArray>{key, "NO_EQUALS_SIGN", plain};
    QTest::newRow("an empty entry after a secret") << QList<QByteArray>{key, "", plain, "B=2"};
    QTest::newRow("an empty entry between secrets") << QList<QByteArray>{password, "", key, plain};
    QTest::newRow("secrets side by side") << QList<QByteArray>{plain, key, password, "B=2"};
    // Many entries: every one moves by what was taken before it, however
    // far along the block it stands.
    QList<QByteArray> many;
    for (int i = 0; i < 20000; ++i) {
        if (i == 5000)
            many << key;
        if (i == 12000)
            many << "";
        if (i == 15000)
            many << password;
        many << "V" + QByteArray::number(i) + "=" + QByteArray(i % 7, 'x');
    }
    QTest::newRow("twenty thousand others around the secrets") << many;
}

// Taking the secrets moves the entries after them down the block: every
// other entry of the list stays as it was started, an odd one too (an
// empty entry, one without '='), and none appears that was not there.
void tst_EnvironmentSecrets::othersStayAsTheyWere()
{
    QFETCH(QList<QByteArray>, started);
    QList<QByteArray> expected;
    for (const QByteArray& entry : started) {
        if (!entry.startsWith("HMQR5800_DB_KEY=") && !entry.startsWith("HMQR5800_ADMIN_PASSWORD="))
            expected << entry;
    }
    QTemporaryDir work;
    QVERIFY(work.isValid());
    const QByteArray program = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray folder = QFile::encodeName(work.path());
    std::vector<char*> environment;
    for (const QByteArray& entry : started)
        environment.push_back(const_cast<char*>(entry.constData()));
    environment.push_back(nullptr);
    int out[2];
    QVERIFY(::pipe2(out, O_CLOEXEC) == 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        char* const argv[] = {const_cast<char*>(program.constData()), const_cast<char*>(kListArgument), nullptr};
        if (::chdir(folder.constData()) == 0)
            ::execve(program.constData(), argv, environment.data());
        ::_exit(127);
    }
    ::close(out[1]);
    QVERIFY(child > 0);
    QByteArray listed;
    char buffer[4096];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            listed.append(buffer, int(n));
        else if (errno != EINTR)
            break;
    }
    ::close(out[0]);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QList<QByteArray> after = listed.split('\0');
    QVERIFY(!after.isEmpty() && after.last().isEmpty());
    after.removeLast();
    QCOMPARE(after, expected);
}

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], kChildArgument) == 0)
        return readTheSecrets();
    if (argc > 1 && std::strcmp(argv[1], kListArgument) == 0)
        return listAfterReading();
    QCoreApplication app(argc, argv);
    tst_EnvironmentSecrets test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_EnvironmentSecrets.moc"
