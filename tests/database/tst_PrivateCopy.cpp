/*
 * Checks `PrivateCopy::replace`, which moves an open encrypted database that others could read and
 * write into a new file only the account may use, under the same name. Each row copies a template
 * made once, makes it mode 0666, opens it, and writes to it. It then opens a descriptor, either to
 * the database or to another file, and may rename a file over the name or hold SQLite's write lock
 * from a second connection. A `Done` result must leave a new 0600 inode with the same bytes, which
 * the default connection then uses. Any other result must leave whatever the name leads to
 * unchanged, with nothing new beside it.
 */
#include "DatabaseFile.h"
#include "PrivateCopy.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Lets `Result` be a QTest data column.
Q_DECLARE_METATYPE(PrivateCopy::Result)

namespace {

const QString kKey = QStringLiteral("copy-key");
const QString kName = QStringLiteral("work.db3");

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Closes the descriptor however the test ends, including on the early return of a failed check.
struct Fd
{
    int fd;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The names in the working folder, hidden ones too.
QStringList entries()
{
    // Sorted by name, so two listings can be compared directly.
    return QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// A database others could open is put into a new private file that takes
// its name; what is not the connection's file, or is held for writing, is
// left as it was.
class tst_PrivateCopy : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(DatabaseFile::create(QStringLiteral("template.db3"), kKey));
    }

    // Both connections are closed first, so their files can be removed.
    void init()
    {
        DatabaseFile::close();
        DatabaseFile::close(QStringLiteral("writer"));
        for (const QString& name : entries())
            if (name != QLatin1String("template.db3") && !QFileInfo(name).isDir() && name.endsWith(QLatin1String("db3")))
                QFile::remove(name);
        QFile::remove(QStringLiteral("other.txt"));
    }

    void replace_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<PrivateCopy::Result>("result");
        QTest::newRow("a file others may read and write") << "file" << PrivateCopy::Result::Done;
        QTest::newRow("a link to such a file") << "link" << PrivateCopy::Result::Done;
        QTest::newRow("a descriptor of another file") << "other file" << PrivateCopy::Result::NameChanged;
        QTest::newRow("the name turned to another file before the copy") << "name turned" << PrivateCopy::Result::NameChanged;
        QTest::newRow("another connection holding the write lock") << "writer" << PrivateCopy::Result::Busy;
    }

    void replace()
    {
        QFETCH(QString, situation);
        QFETCH(PrivateCopy::Result, result);
        // In the link row the real file is `target.db3`, and `work.db3` is a link to it.
        const bool link = situation == QLatin1String("link");
        const QString file = link ? QStringLiteral("target.db3") : kName;
        QVERIFY(QFile::copy(QStringLiteral("template.db3"), file));
        QCOMPARE(::chmod(QFile::encodeName(file).constData(), 0666), 0);
        if (link)
            QVERIFY(QFile::link(file, kName));
        QVERIFY(DatabaseFile::open(kName, kKey));
        {
            // A write before the copy, so the bytes compared afterwards include it.
            QSqlQuery write(QSqlDatabase::database());
            QVERIFY(write.exec(QStringLiteral("UPDATE SystemSet SET Data = '甲' WHERE Name = 'CorporateName'")));
        }
        const QByteArray before = contents(file);
        QFile other(QStringLiteral("other.txt"));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("not the database");
        other.close();
        // The descriptor is taken before any rename, so in "name turned" it still holds the
        // database while the name leads to `other.txt`.
        Fd fd{::open(QFile::encodeName(situation == QLatin1String("other file") ? other.fileName() : kName).constData(),
                     O_RDONLY | O_CLOEXEC)};
        QVERIFY(fd.fd >= 0);
        struct stat old {};
        QCOMPARE(::fstat(fd.fd, &old), 0);
        if (situation == QLatin1String("name turned"))
            QCOMPARE(::rename("other.txt", QFile::encodeName(kName).constData()), 0);
        if (situation == QLatin1String("writer")) {
            QVERIFY(DatabaseFile::open(kName, kKey, QStringLiteral("writer")));
            // `BEGIN IMMEDIATE` takes the write lock and keeps it until the connection closes,
            // which should make `replace` answer `Busy`.
            QVERIFY(QSqlQuery(QSqlDatabase::database(QStringLiteral("writer"))).exec(QStringLiteral("BEGIN IMMEDIATE")));
        }
        const QStringList entriesBefore = entries();
        struct stat named {};
        QCOMPARE(::stat(QFile::encodeName(kName).constData(), &named), 0);
        const QByteArray namedBefore = contents(kName);

        QString error;
        QCOMPARE(PrivateCopy::replace(kName, kKey, fd.fd, QString(), &error), result);
        // Releases the lock before the checks; in rows without a writer there is nothing to close.
        DatabaseFile::close(QStringLiteral("writer"));
        QCOMPARE(entries(), entriesBefore);  // no copy left beside it
        struct stat now {};
        QCOMPARE(::stat(QFile::encodeName(kName).constData(), &now), 0);
        if (result != PrivateCopy::Result::Done) {
            // Whatever the name leads to stays as it was.
            QCOMPARE(now.st_ino, named.st_ino);
            QCOMPARE(now.st_mode, named.st_mode);
            QCOMPARE(contents(kName), namedBefore);
            if (result == PrivateCopy::Result::Busy)
                QVERIFY(!error.isEmpty());
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The name leads to a new file of the account alone holding the
        // same bytes; the descriptor opened before has the old one.
        QVERIFY(now.st_ino != old.st_ino);
        QCOMPARE(int(now.st_mode & 0777), 0600);
        QCOMPARE(now.st_uid, ::geteuid());
        QCOMPARE(contents(kName), before);
        // In the link row the name is still a link, so the replacement happened where the link
        // leads.
        QCOMPARE(QFileInfo(kName).isSymLink(), link);
        // The connection has the new file, and writes reach it.
        QSqlQuery read(QSqlDatabase::database());
        // The connection's writes now change the file under the name, so it was moved to the new
        // file.
        QVERIFY(read.exec(QStringLiteral("UPDATE SystemSet SET Data = '乙' WHERE Name = 'CorporateName'")));
        QVERIFY(contents(kName) != before);
        QVERIFY(read.exec(QStringLiteral("SELECT Data FROM SystemSet WHERE Name = 'CorporateName'")) && read.next());
        QCOMPARE(read.value(0).toString(), QStringLiteral("乙"));
    }
};

QTEST_MAIN(tst_PrivateCopy)
#include "tst_PrivateCopy.moc"
