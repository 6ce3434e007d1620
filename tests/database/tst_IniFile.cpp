#include "FixedModes.h"
#include "IniFile.h"
#include "SmallDisk.h"

#include <QDir>
#include <QSettings>
#include <QtTest>

#include <cerrno>

#include <sys/stat.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

// Everything QSettings reads from path, by key.
QMap<QString, QVariant> readBack(const QString& path, bool utf8)
{
    QSettings settings(path, QSettings::IniFormat);
    if (utf8)
        settings.setIniCodec("UTF-8");
    QMap<QString, QVariant> entries;
    for (const QString& key : settings.allKeys())
        entries.insert(key, settings.value(key));
    return entries;
}

} // namespace

// The program's own INI files are written whole or not at all, in a form
// QSettings (which reads them everywhere else) takes back unchanged.
class tst_IniFile : public QObject
{
    Q_OBJECT

    int rowFiles = 0;

private slots:
    void init()
    {
        const QStringList left = QDir().entryList(QDir::Files | QDir::Hidden);
        for (const QString& file : left)
            QFile::remove(file);
    }

    void readBackByQSettings_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("utf8");
        QTest::newRow("key file") << "Database/Key" << QString(64, QLatin1Char('a')) << false;
        QTest::newRow("top-level key") << "Name" << "plain" << false;
        QTest::newRow("group named General") << "General/Name" << "x" << false;
        QTest::newRow("nested groups") << "a/b/c" << "deep" << false;
        QTest::newRow("Chinese, UTF-8") << "温度计/ID" << "蓝牙温度计" << true;
        QTest::newRow("Chinese, escaped") << "温度计/ID" << "蓝牙温度计" << false;
        QTest::newRow("hex digit after an escape") << "k" << "é1aF 中0" << false;
        QTest::newRow("separators need quotes") << "k" << "a=b;c,d" << true;
        QTest::newRow("blanks at either end") << "k" << "  padded " << true;
        QTest::newRow("quotes and backslashes") << "k" << "say \"hi\" \\ C:\\dir" << true;
        QTest::newRow("control characters") << "k" << QStringLiteral("a\tb\nc\rd") + QChar(0) + "1" + QChar(7) << true;
        QTest::newRow("leading at sign") << "k" << "@Variant(not one)" << true;
        QTest::newRow("empty") << "k" << "" << true;
        QTest::newRow("key with blanks and signs") << "3950B #1 = a%b/ID" << "AA:00:00:00:00:01" << true;
        QTest::newRow("beyond the BMP") << "k" << "温度 😀 1" << true;
    }

    void readBackByQSettings()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, utf8);
        // A file of its own for each row: QSettings keeps what it read of a
        // name while the size and the time to the millisecond stay the same,
        // and a row's new file (the last one removed) may match both.
        const QString name = QStringLiteral("t%1.ini").arg(++rowFiles);
        QString error;
        QVERIFY2(IniFile::setValues(name, {{key, value}}, utf8, &error), qPrintable(error));
        QCOMPARE(readBack(name, utf8), (QMap<QString, QVariant>{{key, value}}));
        QCOMPARE(QDir().entryList({QLatin1Char('.') + name + QStringLiteral(".*")},
                                  QDir::AllEntries | QDir::Hidden | QDir::System),
                 QStringList());
    }

    // A change of one entry keeps every other, whatever QSettings wrote
    // there: lists, empty lists, groups, texts needing escapes.
    void otherEntriesKept_data()
    {
        QTest::addColumn<bool>("utf8");
        QTest::newRow("UTF-8") << true;
        QTest::newRow("escaped") << false;
    }

    void otherEntriesKept()
    {
        QFETCH(bool, utf8);
        {
            QSettings settings(QStringLiteral("t.ini"), QSettings::IniFormat);
            if (utf8)
                settings.setIniCodec("UTF-8");
            settings.setValue(QStringLiteral("Config/Name"), QStringLiteral("温度计 #2"));
            settings.setValue(QStringLiteral("list"), QStringList{QStringLiteral("a"), QStringLiteral("b, c")});
            settings.setValue(QStringLiteral("empty list"), QStringList());
            settings.setValue(QStringLiteral("%U6E29/ID"), QStringLiteral("AA:00"));
            settings.setValue(QStringLiteral("Other/Key"), QStringLiteral("=;\""));
        }
        // Read from a copy: QSettings keeps what it wrote to t.ini in memory.
        QVERIFY(QFile::copy(QStringLiteral("t.ini"), QStringLiteral("before.ini")));
        QMap<QString, QVariant> expected = readBack(QStringLiteral("before.ini"), utf8);
        QCOMPARE(expected.size(), 5);
        QVERIFY(IniFile::setValues(QStringLiteral("t.ini"), {{QStringLiteral("Config/Name"), QStringLiteral("新")}}, utf8));
        expected[QStringLiteral("Config/Name")] = QStringLiteral("新");
        QCOMPARE(readBack(QStringLiteral("t.ini"), utf8), expected);
    }

    // A new file gets the mode asked for (the umask narrowing it), an
    // existing one keeps its own.
    void mode()
    {
        const mode_t umaskBefore = ::umask(022);
        const bool written = IniFile::setValues(QStringLiteral("key.ini"), {{QStringLiteral("a"), QStringLiteral("1")}},
                                                false, nullptr, 0600)
            && IniFile::setValues(QStringLiteral("list.ini"), {{QStringLiteral("a"), QStringLiteral("1")}}, true);
        ::umask(umaskBefore);
        QVERIFY(written);
        struct stat info {};
        QVERIFY(::stat("key.ini", &info) == 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
        QVERIFY(::stat("list.ini", &info) == 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0644));
        QVERIFY(::chmod("list.ini", 0640) == 0);
        QVERIFY(IniFile::setValues(QStringLiteral("list.ini"), {{QStringLiteral("a"), QStringLiteral("2")}}, true));
        QVERIFY(::stat("list.ini", &info) == 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0640));
    }

    // The mode carries over only from a regular file of this account with
    // no other name: what a link points to, a file shared under a second
    // name or another account's file may be open to others on purpose.
    void modeOnlyFromOwnFile_data()
    {
        QTest::addColumn<QString>("earlier");  // how BLE.ini stands before the write
        QTest::addColumn<bool>("ownerOnly");
        QTest::addColumn<int>("expected");
        QTest::newRow("own file") << "own" << false << 0640;
        QTest::newRow("symbolic link") << "symlink" << false << 0644;
        QTest::newRow("second name") << "hardlink" << false << 0644;
        QTest::newRow("another account's") << "foreign" << false << 0644;
        // A file kept to the account is so whatever the earlier one allowed.
        QTest::newRow("own file, kept to the account") << "own" << true << 0600;
        QTest::newRow("second name, kept to the account") << "hardlink" << true << 0600;
    }

    void modeOnlyFromOwnFile()
    {
        QFETCH(QString, earlier);
        QFETCH(bool, ownerOnly);
        QFETCH(int, expected);
        QVERIFY(IniFile::setValues(QStringLiteral("other.ini"), {{QStringLiteral("a"), QStringLiteral("1")}}, true));
        QVERIFY(::chmod("other.ini", 0640) == 0);
        if (earlier == QLatin1String("symlink"))
            QVERIFY(::symlink("other.ini", "BLE.ini") == 0);
        else if (earlier == QLatin1String("hardlink"))
            QVERIFY(::link("other.ini", "BLE.ini") == 0);
        else
            QVERIFY(QFile::rename(QStringLiteral("other.ini"), QStringLiteral("BLE.ini")));
        if (earlier == QLatin1String("foreign") && ::chown("BLE.ini", ::geteuid() + 1, gid_t(-1)) != 0)
            QSKIP("this account may not give a file to another");
        const mode_t umaskBefore = ::umask(022);
        const bool written = IniFile::setValues(QStringLiteral("BLE.ini"), {{QStringLiteral("a"), QStringLiteral("2")}},
                                                true, nullptr, 0666, ownerOnly);
        ::umask(umaskBefore);
        QVERIFY(written);
        QCOMPARE(readBack(QStringLiteral("BLE.ini"), true).value(QStringLiteral("a")).toString(), QStringLiteral("2"));
        struct stat info {};
        QVERIFY(::lstat("BLE.ini", &info) == 0);
        QVERIFY(S_ISREG(info.st_mode));
        QCOMPARE(QString::number(info.st_mode & 0777, 8), QString::number(expected, 8));
    }

    // QSettings keeps what it read in memory while the file's size and time
    // to the millisecond stay the same, and the disk dates files in ticks of
    // several milliseconds: each write, however quick after the last and
    // however like it in length, is what the next reader sees, also one that
    // last read the file two writes ago.
    void readersSeeEveryWrite()
    {
        const QString path = QStringLiteral("t.ini");
        const auto read = [&path] {
            QSettings settings(path, QSettings::IniFormat);
            settings.setIniCodec("UTF-8");
            return settings.value(QStringLiteral("Config/Name")).toString();
        };
        for (int i = 0; i < 200; ++i) {
            const QString value = QStringLiteral("device %1").arg(QLatin1Char(i % 2 ? 'A' : 'B'));
            QVERIFY(IniFile::setValues(path, {{QStringLiteral("Config/Name"), value}}, true));
            QCOMPARE(read(), value);
            const QString unseen = QStringLiteral("device C");
            QVERIFY(IniFile::setValues(path, {{QStringLiteral("Config/Name"), unseen}}, true));
            QVERIFY(IniFile::setValues(path, {{QStringLiteral("Config/Name"), value}}, true));
            QVERIFY(IniFile::setValues(path, {{QStringLiteral("Config/Name"), unseen}}, true));
            QCOMPARE(read(), unseen);
        }
    }

    // A disk with no room, or with room for part of the file: the earlier
    // content stays byte for byte, the reason is the system's, nothing is
    // left beside it.
    void fullDiskKeepsTheEarlierFile_data()
    {
        QTest::addColumn<int>("pagesLeft");
        QTest::addColumn<int>("entries");  // of about 100 bytes each
        QTest::newRow("no room") << 0 << 10;
        QTest::newRow("room for part of it") << 1 << 100;
    }

    void fullDiskKeepsTheEarlierFile()
    {
        QFETCH(int, pagesLeft);
        QFETCH(int, entries);
        SmallDisk disk(QStringLiteral("disk"));
        if (!disk.mounted())
            QSKIP("this account may not mount a file system here");
        const QString path = disk.path() + QStringLiteral("/BLE.ini");
        QMap<QString, QString> earlier;
        for (int i = 0; i < entries; ++i)
            earlier.insert(QStringLiteral("设备 %1/ID").arg(i), QString(80, QLatin1Char('0' + i % 10)));
        QVERIFY(IniFile::setValues(path, earlier, true));
        const QByteArray before = contents(path);
        QVERIFY(before.size() > pagesLeft * 4096);
        QVERIFY(disk.fill(pagesLeft));

        QString error;
        QMap<QString, QString> next = earlier;
        next.insert(QStringLiteral("Config/Name"), QStringLiteral("设备 1"));
        QVERIFY(!IniFile::setValues(path, next, true, &error));
        QCOMPARE(error, path + QStringLiteral(": No space left on device"));
        QCOMPARE(contents(path), before);
        QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{"BLE.ini", "filler"}));
    }

    // A disk without modes of its own: a file kept to the account is
    // written only where it shows so (chmod refused or not), before a byte
    // goes in; any other file keeps what the disk shows every file.
    void diskWithoutModes_data()
    {
        QTest::addColumn<unsigned>("shown");
        QTest::addColumn<int>("refusal");
        QTest::addColumn<bool>("ownerOnly");
        QTest::addColumn<bool>("earlier");  // a file there before
        QTest::addColumn<bool>("written");
        QTest::newRow("exFAT, umask=022: a new key file") << 0755u << 0 << true << false << false;
        QTest::newRow("exFAT, umask=022: over a key file") << 0755u << 0 << true << true << false;
        QTest::newRow("chmod refused, every file 0644: a new key file") << 0644u << int(ENOSYS) << true << false << false;
        QTest::newRow("FAT refusing chmod, every file 0700: a new key file")
            << 0700u << int(ENOSYS) << true << false << true;
        QTest::newRow("exFAT, umask=022: a device list") << 0755u << 0 << false << true << true;
        QTest::newRow("FAT refusing chmod, every file 0700: a device list")
            << 0700u << int(ENOSYS) << false << true << true;
    }

    void diskWithoutModes()
    {
        QFETCH(unsigned, shown);
        QFETCH(int, refusal);
        QFETCH(bool, ownerOnly);
        QFETCH(bool, earlier);
        QFETCH(bool, written);
        // A folder of its own for each row, as for the rows above.
        FixedModes disk(QStringLiteral("disk%1").arg(++rowFiles), shown, refusal);
        if (!disk.mounted())
            QSKIP("this account may not mount a file system here");
        const QString path = disk.path() + QStringLiteral("/HMQR5800.ini");
        if (earlier)
            QVERIFY(IniFile::setValues(path, {{QStringLiteral("a"), QStringLiteral("1")}}, false));
        const QByteArray before = contents(path);

        QString error;
        const bool done = IniFile::setValues(path, {{QStringLiteral("a"), QStringLiteral("2")}}, false, &error,
                                             ownerOnly ? 0600 : 0666, ownerOnly);
        QCOMPARE(done, written);
        QCOMPARE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 earlier || written ? QStringList{"HMQR5800.ini"} : QStringList());
        if (written) {
            QCOMPARE(readBack(path, false).value(QStringLiteral("a")).toString(), QStringLiteral("2"));
            return;
        }
        QCOMPARE(error, QStringLiteral("%1: a new file made 600 shows %2: its file system keeps no modes")
                            .arg(path, QString::number(shown, 8)));
        QCOMPARE(contents(path), before);
    }
};

QTEST_MAIN(tst_IniFile)
#include "tst_IniFile.moc"
