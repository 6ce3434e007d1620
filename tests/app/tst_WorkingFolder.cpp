#include "AsAccount.h"
#include "DatabaseBackup.h"
#include "DatabaseFile.h"
#include "DatabaseKey.h"
#include "Fakes.h"
#include "OnePageJournal.h"
#include "ScriptedPrompt.h"
#include "StartUp.h"
#include "Tool.h"
#include "WorkingFolder.h"

#include <QSettings>
#include <QSqlDatabase>
#include <QtTest>

#include <cerrno>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

const QString kKey = QStringLiteral("the-right-key");
// The program's ordinary account and the one that attacks it; neither
// needs to exist on the machine.
constexpr uid_t kProgram = 12346;
constexpr uid_t kOther = 12345;

bool writeFile(const QString& path, const QByteArray& content, uid_t owner, mode_t mode)
{
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            return false;
    }
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), owner, owner) == 0 && ::chmod(name.constData(), mode) == 0;
}

bool folder(const QString& path, uid_t owner, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return QDir().mkpath(path) && ::chown(name.constData(), owner, owner) == 0 && ::chmod(name.constData(), mode) == 0;
}

// The folder's access ACL in the kernel's form: owner rwx, the named
// entries, the owning group r-x, the mask, others r-x.
bool setAccessList(const QString& path, const QList<std::pair<quint16, quint32>>& named, quint16 mask)
{
    QByteArray value;
    const auto put = [&](quint32 number, int bytes) {
        for (int i = 0; i < bytes; ++i)
            value.append(char((number >> (8 * i)) & 0xff));
    };
    const auto entry = [&](quint16 tag, quint16 perm, quint32 id) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    };
    put(2, 4);
    entry(0x01, 07, quint32(-1));
    for (const auto& [tag, id] : named)
        if (tag == 0x02)
            entry(tag, 07, id);
    entry(0x04, 05, quint32(-1));
    for (const auto& [tag, id] : named)
        if (tag == 0x08)
            entry(tag, 07, id);
    entry(0x10, mask, quint32(-1));
    entry(0x20, 05, quint32(-1));
    return ::setxattr(QFile::encodeName(path).constData(), "system.posix_acl_access", value.constData(),
                      size_t(value.size()), 0)
        == 0;
}

QString groupName(gid_t gid)
{
    const struct group* found = ::getgrgid(gid);
    return found ? QString::fromLocal8Bit(found->gr_name) : QString::number(gid);
}

// The texts the start composes for a folder others may change.
const QString kPutIn = QStringLiteral(
    "其他用户可以在其中放入、换掉或移走文件，包括数据库旁SQLite会用来回滚数据库的日志文件；粘滞位挡不住放入。");
const QString kRenamed =
    QStringLiteral("其他用户可以把它下面的目录改名移走、换上自己的，连同SQLite会用来回滚数据库的日志文件。");
const QString kOwnFolder = QStringLiteral("请换用只有运行本程序的用户能写入的目录作为工作目录（例如 mkdir -m 700 ~/HMQR5800），"
                                          "把数据库和HMQR5800.ini移入其中，在那里重新启动。");
// The fix for a linked file's folder: %F the file's name.
const QString kMoveLinked = QStringLiteral("请把%F所指向的文件移到只有运行本程序的用户能写入的目录中（例如工作目录），"
                                           "让%F指向那里或换成该文件，然后重新启动。");
const QString kMoveTarget = QStringLiteral("请把HM-773XB.db3所指向的文件移到只有运行本程序的用户能写入的目录中（例如工作目录），"
                                           "让HM-773XB.db3指向那里或换成该文件，然后重新启动。");

} // namespace

Q_DECLARE_METATYPE(QVector<WorkingFolder::Account>)
Q_DECLARE_METATYPE(QVector<WorkingFolder::Group>)

// The start refuses a working folder, a folder that holds the database or
// its key through a link, and a folder on the way to either, when another
// account may change names there; and a journal beside the database that
// is not the program's account's own.
class tst_WorkingFolder : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void plantedJournal_data();
    void plantedJournal();
    void foldersOthersMayChange_data();
    void foldersOthersMayChange();
    void linkToAFileNotMadeYet_data();
    void linkToAFileNotMadeYet();
    void privateGroupByNumber_data();
    void privateGroupByNumber();
    void leftoversWhereTheLinkLeads();

private:
    // A folder of the row's own under the test's folder, made the working
    // folder until cleanup.
    QString rowFolder();

    ScriptedPrompt m_prompt;
    FakeExitHook m_exit;
    QString m_home;
    int m_rows = 0;
};

void tst_WorkingFolder::init()
{
    if (m_home.isEmpty())
        m_home = QDir::currentPath();
    DatabaseFile::close();
    DatabaseKey::forget();
    m_prompt.clear();
    m_exit.codes.clear();
    qunsetenv("HMQR5800_ADMIN_PASSWORD");
    qunsetenv("HMQR5800_DB_KEY");
}

void tst_WorkingFolder::cleanup()
{
    DatabaseFile::close();
    QDir::setCurrent(m_home);
}

QString tst_WorkingFolder::rowFolder()
{
    const QString path = m_home + QStringLiteral("/row%1").arg(++m_rows);
    QDir().mkpath(path);
    return path;
}

void tst_WorkingFolder::plantedJournal_data()
{
    QTest::addColumn<QString>("setUp");
    QTest::addColumn<bool>("ordinary");  // the program runs as an ordinary account, else as root
    // What the start says, after "打开数据库失败！\n" where the folder passed;
    // %W the working folder, %D the folder that holds the database, %P the
    // planted file, %S the folder above the working one.
    QTest::addColumn<QString>("message");
    QTest::newRow("root's folder open to all, sticky")
        << "root 1777" << true << "工作目录%W可被所有用户写入（权限1777）：" + kPutIn + kOwnFolder;
    QTest::newRow("the account's own folder open to all, sticky")
        << "own 1777" << true << "工作目录%W可被所有用户写入（权限1777）：" + kPutIn + kOwnFolder;
    QTest::newRow("the account's folder, an ACL lets another account write")
        << "acl" << false
        << "工作目录%W的访问控制列表（ACL）允许用户12345写入（权限775）：" + kPutIn + "请删除该项（setfacl -x u:12345 %W）后重新启动。";
    QTest::newRow("a private folder, the database a link into a folder open to all")
        << "link 1777" << true
        << "HM-773XB.db3所指向的文件所在的目录%D可被所有用户写入（权限1777）：" + kPutIn + kMoveTarget;
    // Left there while the folder was open, or put there by root.
    QTest::newRow("a private folder, another account's journal in it")
        << "private" << true
        << "打开数据库失败！\n%P不是运行本程序的用户的普通文件（它是普通文件，属于用户12345），可能是其他用户放在数据库旁的："
           "SQLite会把它当作数据库未完成的写入，用它回滚或改写数据库。本程序没有打开数据库，也没有打开或删除该文件。请查看该文件，"
           "确认没有程序正在写入该数据库后把它移出该目录，并确保只有运行本程序的用户能写入该目录，然后重新启动。";
    // Another account renames the running program's folder away and puts
    // its own in its place: SQLite names the journal by the whole path.
    QTest::newRow("a private folder in a folder open to all, renamed while the program runs")
        << "renamed" << false
        << "工作目录%W路径上的目录%S可被所有用户写入（权限777）：" + kRenamed + "请去掉其他用户的写权限（chmod o-w %S）后重新启动。";
}

// Another account's journal, put where the set-up lets it, and a start: the
// database keeps every byte and passes its check, the journal stays as it
// was, and the start names the folder or the journal with the fix. Each
// row prints the database's bytes before and after, its check and the
// start's message.
void tst_WorkingFolder::plantedJournal()
{
    QFETCH(QString, setUp);
    QFETCH(bool, ordinary);
    QFETCH(QString, message);
    if (::geteuid() != 0)
        QSKIP("files of two other accounts need root");
    const uid_t program = ordinary ? kProgram : 0;
    const QString row = rowFolder();
    QString working = row + QStringLiteral("/work");
    QString data = working;
    QString above;
    if (setUp == QLatin1String("root 1777")) {
        QVERIFY(folder(working, 0, 01777));
    } else if (setUp == QLatin1String("own 1777")) {
        QVERIFY(folder(working, program, 01777));
    } else if (setUp == QLatin1String("acl")) {
        QVERIFY(folder(working, program, 0755));
        if (!setAccessList(working, {{0x02, kOther}}, 07))
            QSKIP("this file system keeps no ACL");
    } else if (setUp == QLatin1String("link 1777")) {
        QVERIFY(folder(working, program, 0700));
        data = row + QStringLiteral("/data");
        QVERIFY(folder(data, 0, 01777));
    } else if (setUp == QLatin1String("renamed")) {
        above = row + QStringLiteral("/shared");
        working = above + QStringLiteral("/work");
        data = working;
        QVERIFY(folder(above, program, 0777));
        QVERIFY(folder(working, program, 0700));
    } else {
        QVERIFY(folder(working, program, 0700));
    }
    const QString database = data + QStringLiteral("/HM-773XB.db3");
    QVERIFY(DatabaseFile::create(database, kKey));
    QCOMPARE(::chown(QFile::encodeName(database).constData(), program, program), 0);
    if (data != working)
        QVERIFY(QFile::link(database, working + QStringLiteral("/HM-773XB.db3")));
    QVERIFY(writeFile(working + QStringLiteral("/HMQR5800.ini"), "[Database]\nKey=" + kKey.toUtf8() + '\n', program, 0600));
    const qint64 bytesBefore = QFileInfo(database).size();
    const QString planted = database + QStringLiteral("-journal");
    const QByteArray journal = onePageJournal();
    if (setUp != QLatin1String("renamed"))
        QVERIFY(writeFile(planted, journal, kOther, 0666));

    QVERIFY(QDir::setCurrent(working));
    bool started = false;
    QString readBack;
    const auto start = [&] {
        StartUp start;
        started = start.claimWorkingDirectory() && start.openDatabase();
        if (started && setUp == QLatin1String("renamed")) {
            // The other account's move, while the program runs.
            QVERIFY(QDir().rename(working, working + QStringLiteral(".old")));
            QVERIFY(folder(working, kOther, 0777));
            // SQLite reads on only while the database's whole path still
            // leads to its file: a link there does.
            QVERIFY(QFile::link(working + QStringLiteral(".old/HM-773XB.db3"), database));
            QVERIFY(writeFile(planted, journal, kOther, 0666));
            Tool::getSystemSet(QStringLiteral("AppName"), readBack);
        }
        DatabaseFile::close();
    };
    if (ordinary)
        QVERIFY(asAccount(program, start));
    else
        start();
    QDir::setCurrent(m_home);

    // The database where the program had it, looked at past anything beside it.
    const QString kept = setUp == QLatin1String("renamed") && started
        ? working + QStringLiteral(".old/HM-773XB.db3")
        : database;
    const bool plantedThere = QFileInfo::exists(planted);
    const bool journalPlanted = setUp != QLatin1String("renamed") || started;
    const QByteArray plantedNow = [&] {
        QFile file(planted);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    if (plantedThere)
        QVERIFY(QFile::rename(planted, planted + QStringLiteral(".seen")));
    const qint64 bytesAfter = QFileInfo(kept).size();
    QString found;
    const DatabaseFile::Soundness soundness =
        DatabaseFile::checkWhole(kept, kKey, DatabaseFile::Check::Integrity, &found);
    const QString said = m_prompt.messages().join(QStringLiteral(" | ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    qInfo("%s: %lld -> %lld bytes, check %s, journal %s; start %s: %s", QTest::currentDataTag(), bytesBefore,
          bytesAfter, soundness == DatabaseFile::Soundness::Whole ? "ok" : qPrintable(found),
          plantedThere ? "still there" : journalPlanted ? "gone" : "none planted", started ? "went on" : "refused", qPrintable(said));

    QVERIFY(!started);
    QCOMPARE(m_exit.codes, QList<int>{1});
    QCOMPARE(m_prompt.messages(), QStringList{QString(message)
                                                  .replace(QLatin1String("%W"), working)
                                                  .replace(QLatin1String("%D"), data)
                                                  .replace(QLatin1String("%P"), planted)
                                                  .replace(QLatin1String("%S"), above)});
    QCOMPARE(bytesAfter, bytesBefore);
    QCOMPARE(soundness, DatabaseFile::Soundness::Whole);
    if (setUp != QLatin1String("renamed")) {
        QVERIFY(plantedThere);
        QCOMPARE(plantedNow, journal);
    }
}

void tst_WorkingFolder::foldersOthersMayChange_data()
{
    QTest::addColumn<QString>("setUp");
    // %W the working folder, %D the folder the link leads to, %S the
    // folder above; empty: the start goes on.
    QTest::addColumn<QString>("message");
    QTest::newRow("an ACL entry whose write the mask takes away") << "acl masked" << QString();
    QTest::newRow("an ACL lets another group write")
        << "acl group"
        << "工作目录%W的访问控制列表（ACL）允许用户组%G写入（权限775）：" + kPutIn + "请删除该项（setfacl -x g:%G %W）后重新启动。";
    QTest::newRow("a sticky folder above, open to all") << "above 1777" << QString();
    QTest::newRow("a folder above, open to its group")
        << "above 775" << "工作目录%W路径上的目录%S可被用户组%G写入（权限775）：" + kRenamed + "请去掉该组的写权限（chmod g-w %S）后重新启动。";
    QTest::newRow("a folder above, another account's")
        << "above other's" << "工作目录%W路径上的目录%S属于用户12345（权限755）：" + kRenamed
               + "请把工作目录移到从根目录起每一级都只有运行本程序的用户或root能改名其中各项的位置，在那里重新启动。";
    QTest::newRow("the key file a link into a private folder") << "key private" << QString();
    QTest::newRow("the key file a link into a folder open to its group")
        << "key 775" << "HMQR5800.ini所指向的文件所在的目录%D可被用户组%G写入（权限775）：" + kPutIn
               + "请去掉该组的写权限（chmod g-w %D）后重新启动。";
    // The link leads into a private folder, through a link that stands in a
    // folder open to all: whoever may write there turns the way.
    QTest::newRow("the database's way through a folder open to all")
        << "way 777" << "HM-773XB.db3所指向的文件的路径上的目录%S可被所有用户写入（权限777）：" + kRenamed
               + "请去掉其他用户的写权限（chmod o-w %S）后重新启动。";
}

// Where others may change names the start refuses before it makes anything,
// naming the folder, why and what to do; what they cannot change it takes.
void tst_WorkingFolder::foldersOthersMayChange()
{
    QFETCH(QString, setUp);
    QFETCH(QString, message);
    if (::geteuid() != 0)
        QSKIP("folders of another account and group need root");
    const struct group* nogroup = ::getgrnam("nogroup");
    if (!nogroup)
        QSKIP("the group nogroup is missing");
    const gid_t other = nogroup->gr_gid;
    const QString row = rowFolder();
    QString working = row + QStringLiteral("/work");
    QString target;
    QString above = row;
    const auto linked = [&](const char* name, const QString& folderPath) {
        const QString file = folderPath + QLatin1Char('/') + QLatin1String(name);
        return writeFile(file, "x", 0, 0600) && QFile::link(file, working + QLatin1Char('/') + QLatin1String(name));
    };
    if (setUp.startsWith(QLatin1String("acl"))) {
        QVERIFY(folder(working, 0, 0755));
        const bool set = setUp == QLatin1String("acl masked") ? setAccessList(working, {{0x02, kOther}}, 05)
                                                              : setAccessList(working, {{0x08, other}}, 07);
        if (!set)
            QSKIP("this file system keeps no ACL");
    } else if (setUp.startsWith(QLatin1String("above"))) {
        above = row + QStringLiteral("/shared");
        working = above + QStringLiteral("/work");
        QVERIFY(folder(above, setUp == QLatin1String("above other's") ? kOther : 0,
                       setUp == QLatin1String("above 1777") ? 01777 : setUp == QLatin1String("above 775") ? 0775 : 0755));
        if (setUp == QLatin1String("above 775"))
            QCOMPARE(::chown(QFile::encodeName(above).constData(), uid_t(-1), other), 0);
        QVERIFY(folder(working, 0, 0700));
    } else if (setUp.startsWith(QLatin1String("key"))) {
        QVERIFY(folder(working, 0, 0700));
        target = row + QStringLiteral("/keys");
        QVERIFY(folder(target, 0, setUp == QLatin1String("key 775") ? 0775 : 0700));
        QCOMPARE(::chown(QFile::encodeName(target).constData(), uid_t(-1), other), 0);
        QVERIFY(linked("HMQR5800.ini", target));
    } else {
        // work/HM-773XB.db3 -> ../open/way/HM-773XB.db3, open/way -> ../private
        QVERIFY(folder(working, 0, 0700));
        above = row + QStringLiteral("/open");
        target = row + QStringLiteral("/private");
        QVERIFY(folder(above, 0, 0777));
        QVERIFY(folder(target, 0, 0700));
        QVERIFY(writeFile(target + QStringLiteral("/HM-773XB.db3"), "x", 0, 0600));
        QVERIFY(QFile::link(QStringLiteral("../private"), above + QStringLiteral("/way")));
        QVERIFY(QFile::link(QStringLiteral("../open/way/HM-773XB.db3"), working + QStringLiteral("/HM-773XB.db3")));
    }
    QVERIFY(QDir::setCurrent(working));
    const QStringList before = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    bool claimed = false;
    {
        StartUp start;
        claimed = start.claimWorkingDirectory();
    }
    const QStringList after = QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QDir::setCurrent(m_home);
    if (message.isEmpty()) {
        QVERIFY2(claimed, qPrintable(m_prompt.messages().join(QLatin1Char('\n'))));
        QVERIFY(m_exit.codes.isEmpty());
        return;
    }
    QVERIFY(!claimed);
    QCOMPARE(m_exit.codes, QList<int>{1});
    QCOMPARE(m_prompt.messages(), QStringList{message.replace(QLatin1String("%W"), working)
                                                  .replace(QLatin1String("%D"), target)
                                                  .replace(QLatin1String("%S"), above)
                                                  .replace(QLatin1String("%G"), groupName(other))});
    // Not even the lock file was made.
    QCOMPARE(after, before);
}

void tst_WorkingFolder::linkToAFileNotMadeYet_data()
{
    QTest::addColumn<QString>("kept");   // the name that is a link: "database" or "key"
    QTest::addColumn<QString>("setUp");
    // %F the linked name, %D the folder its link leads to, %L the link on
    // the way; empty: the start goes on and makes the file there.
    QTest::addColumn<QString>("message");
    for (const char* kept : {"database", "key"}) {
        const QString name = QLatin1String(kept);
        const auto row = [&](const char* what) -> QTestData& {
            return QTest::newRow(qPrintable(name + QStringLiteral(": ") + what));
        };
        row("dangling into root's folder open to all, sticky")
            << name << "shared 1777" << "%F所指向的文件所在的目录%D可被所有用户写入（权限1777）：" + kPutIn + kMoveLinked;
        row("dangling into another account's folder open to all")
            << name << "other's 777" << "%F所指向的文件所在的目录%D属于用户12345（权限777）：" + kPutIn + kMoveLinked;
        row("dangling into another account's folder")
            << name << "other's 755" << "%F所指向的文件所在的目录%D属于用户12345（权限755）：" + kPutIn + kMoveLinked;
        row("dangling into a folder of the user's own") << name << "own" << QString();
        row("dangling into a folder that is not there")
            << name << "missing" << "%F所指向的文件所在的目录%D无法查看（No such file or directory）。请让运行本程序的用户可以进入该目录后重新启动。";
        // The link on the way stands in a sticky folder: its owner alone
        // may remove it and put another in its place.
        row("through another account's link")
            << name << "other's link"
            << QStringLiteral("%F所经过的链接%L属于用户12345：该用户可以随时删掉它，换上指向别处的链接，"
                              "让本程序在那里打开或新建数据库和密钥，其他用户就能读取或换掉它们。"
                              "请让%F直接指向文件本身、不经过其他用户的链接（或把该文件移入工作目录），然后重新启动。");
        row("through root's link") << name << "root's link" << QString();
        row("through the user's own link") << name << "own link" << QString();
    }
}

// A first start where the database's or the key's name is a link to a file
// that is not there yet: the place the file will be is held to the rule an
// existing file's is, and a start that goes on makes the file there for
// the account alone, by a rename within that folder (never by copying
// into what the link leads to). Each row prints what the start did, and
// where the file went with which mode.
void tst_WorkingFolder::linkToAFileNotMadeYet()
{
    QFETCH(QString, kept);
    QFETCH(QString, setUp);
    QFETCH(QString, message);
    if (::geteuid() != 0)
        QSKIP("folders and links of other accounts need root");
    const QString row = rowFolder();
    const QString working = row + QStringLiteral("/work");
    const QString own = row + QStringLiteral("/own");
    const QString sticky = row + QStringLiteral("/tmp");
    QVERIFY(folder(working, kProgram, 0700));
    QVERIFY(folder(own, kProgram, 0700));
    QVERIFY(folder(sticky, 0, 01777));
    const QString name = kept == QLatin1String("database") ? QString::fromLatin1(DatabaseFile::DefaultFileName)
                                                            : QString::fromLatin1(DatabaseKey::FileName);
    QString target = own;
    QString link;
    if (setUp == QLatin1String("shared 1777")) {
        target = row + QStringLiteral("/shared");
        QVERIFY(folder(target, 0, 01777));
    } else if (setUp.startsWith(QLatin1String("other's 7"))) {
        target = row + QStringLiteral("/other");
        QVERIFY(folder(target, kOther, setUp == QLatin1String("other's 777") ? 0777 : 0755));
    } else if (setUp == QLatin1String("missing")) {
        target = row + QStringLiteral("/missing");
    } else if (setUp.endsWith(QLatin1String("link"))) {
        link = sticky + QStringLiteral("/way");
        QVERIFY(QFile::link(own, link));
        const uid_t owner = setUp == QLatin1String("other's link") ? kOther : setUp == QLatin1String("root's link") ? 0 : kProgram;
        QCOMPARE(::lchown(QFile::encodeName(link).constData(), owner, owner), 0);
    }
    const QString linked = working + QLatin1Char('/') + name;
    QVERIFY(QFile::link((link.isEmpty() ? target : link) + QLatin1Char('/') + name, linked));
    QCOMPARE(::lchown(QFile::encodeName(linked).constData(), kProgram, kProgram), 0);
    if (kept == QLatin1String("database"))
        QVERIFY(writeFile(working + QStringLiteral("/HMQR5800.ini"), "[Database]\nKey=" + kKey.toUtf8() + '\n', kProgram, 0600));
    const auto listed = [](const QString& path) {
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    };
    const QStringList workBefore = listed(working);

    qputenv("HMQR5800_ADMIN_PASSWORD", "fromenv1");
    QVERIFY(QDir::setCurrent(working));
    bool started = false;
    QVERIFY(asAccount(kProgram, [&] {
        StartUp start;
        started = start.claimWorkingDirectory() && start.openDatabase() && start.settleAdministrator();
        DatabaseFile::close();
    }));
    QDir::setCurrent(m_home);
    qunsetenv("HMQR5800_ADMIN_PASSWORD");

    const QString made = target + QLatin1Char('/') + name;
    struct stat there {};
    const bool madeThere = ::lstat(QFile::encodeName(made).constData(), &there) == 0;
    struct stat entry {};
    const bool stillLink = ::lstat(QFile::encodeName(linked).constData(), &entry) == 0 && S_ISLNK(entry.st_mode);
    const QString said = m_prompt.messages().join(QStringLiteral(" | ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    qInfo("%s: start %s; %s %s; the name %s; said: %s", QTest::currentDataTag(), started ? "went on" : "refused",
          qPrintable(made),
          madeThere ? qPrintable(QStringLiteral("made, mode %1, owner %2, %3")
                                     .arg(there.st_mode & 07777, 4, 8, QLatin1Char('0'))
                                     .arg(there.st_uid)
                                     .arg(S_ISREG(there.st_mode) ? "a regular file" : "not a regular file"))
                    : "not made",
          stillLink ? "still a link" : "no link any more", qPrintable(said));

    // Nothing the program marks as its own left anywhere.
    for (const QString& folderPath : {working, target, own})
        for (const QString& entryName : listed(folderPath))
            QVERIFY2(!entryName.contains(QLatin1String(".hmqr5800-tmp-")), qPrintable(folderPath + QLatin1Char('/') + entryName));
    QVERIFY(stillLink);
    if (!message.isEmpty()) {
        QVERIFY(!started);
        QCOMPARE(m_exit.codes, QList<int>{1});
        QCOMPARE(m_prompt.messages(), QStringList{QString(message)
                                                      .replace(QLatin1String("%F"), name)
                                                      .replace(QLatin1String("%D"), target)
                                                      .replace(QLatin1String("%L"), link)});
        QVERIFY(!madeThere);
        // Not even the lock file was made.
        QCOMPARE(listed(working), workBefore);
        return;
    }
    QVERIFY2(started, qPrintable(said));
    QVERIFY(m_exit.codes.isEmpty());
    QVERIFY(madeThere);
    QVERIFY(S_ISREG(there.st_mode));
    QCOMPARE(there.st_uid, kProgram);
    QCOMPARE(there.st_mode & 07777, mode_t(0600));
    if (kept == QLatin1String("database")) {
        QCOMPARE(DatabaseFile::checkWhole(made, kKey, DatabaseFile::Check::Integrity), DatabaseFile::Soundness::Whole);
    } else {
        // The key made there opens the database made beside the link.
        const QString key = QSettings(made, QSettings::IniFormat).value(QLatin1String(DatabaseKey::SettingsKey)).toString();
        QCOMPARE(key.size(), 64);
        QCOMPARE(DatabaseFile::checkWhole(working + QStringLiteral("/HM-773XB.db3"), key, DatabaseFile::Check::Integrity),
                 DatabaseFile::Soundness::Whole);
    }
}

void tst_WorkingFolder::privateGroupByNumber_data()
{
    using Account = WorkingFolder::Account;
    using Group = WorkingFolder::Group;
    QTest::addColumn<QVector<Account>>("accounts");
    QTest::addColumn<QVector<Group>>("groups");
    QTest::addColumn<bool>("own");  // whether group 1000 is account 1000's own private group
    const QVector<Account> two{{1000, 1000, "user"}, {1001, 1001, "other"}};
    const Group user{1000, "user", {}};
    const Group other{1001, "other", {}};
    QTest::newRow("the umask 002 set-up: a group named as the account, no member") << two << QVector<Group>{user, other}
                                                                                   << true;
    QTest::newRow("the account listed as a member of its own group")
        << two << QVector<Group>{{1000, "user", {"user"}}, other} << true;
    // groupadd -o -g 1000 dup; usermod -aG dup other
    QTest::newRow("a second entry with the number, another account a member of it")
        << two << QVector<Group>{user, other, {1000, "dup", {"other"}}} << false;
    QTest::newRow("a second entry with the number listed first, another account a member of it")
        << two << QVector<Group>{{1000, "dup", {"other"}}, user, other} << false;
    QTest::newRow("a second entry with the number and no member") << two << QVector<Group>{user, other, {1000, "dup", {}}}
                                                                  << true;
    QTest::newRow("another account's primary group by its number")
        << QVector<Account>{{1000, 1000, "user"}, {1001, 1000, "other"}} << QVector<Group>{user} << false;
    QTest::newRow("a member no account is named as") << two << QVector<Group>{{1000, "user", {"gone"}}, other} << false;
    QTest::newRow("a member named as an account of another number")
        << QVector<Account>{{1000, 1000, "user"}, {0, 0, "user"}} << QVector<Group>{{1000, "user", {"user"}}} << false;
    QTest::newRow("the only entry with the number named otherwise")
        << two << QVector<Group>{{1000, "staff", {}}, other} << false;
    QTest::newRow("not the account's primary group")
        << QVector<Account>{{1000, 100, "user"}, {1001, 1001, "other"}} << QVector<Group>{user, other} << false;
    QTest::newRow("an account the system does not know") << QVector<Account>{{1001, 1001, "other"}}
                                                          << QVector<Group>{user, other} << false;
}

// The system gives a group by its number: every group entry with that
// number counts, and every account whose primary or supplementary group it
// is. Judged on the lists given (a second entry with one number takes root
// to make in the system's own files).
void tst_WorkingFolder::privateGroupByNumber()
{
    QFETCH(QVector<WorkingFolder::Account>, accounts);
    QFETCH(QVector<WorkingFolder::Group>, groups);
    QFETCH(bool, own);
    QCOMPARE(WorkingFolder::privateGroup(1000, 1000, accounts, groups), own);
}

// A first start killed before the new database took its name leaves it,
// marked, where the link leads (or, killed while the file was built, the
// file it was built in, marked for that marked name): the next claim
// removes it and its journal there, and nothing else of that folder (which
// may hold the user's other files, marked ones of another name among them).
void tst_WorkingFolder::leftoversWhereTheLinkLeads()
{
    const QString row = rowFolder();
    const QString working = row + QStringLiteral("/work");
    const QString own = row + QStringLiteral("/own");
    QVERIFY(QDir().mkpath(working));
    QVERIFY(QDir().mkpath(own));
    QCOMPARE(::chmod(QFile::encodeName(working).constData(), 0700), 0);
    QCOMPARE(::chmod(QFile::encodeName(own).constData(), 0700), 0);
    QVERIFY(QFile::link(QStringLiteral("../own/HM-773XB.db3"), working + QStringLiteral("/HM-773XB.db3")));
    const QStringList left{".HM-773XB.db3.hmqr5800-tmp-aZ09xY", ".HM-773XB.db3.hmqr5800-tmp-aZ09xY-journal",
                           "..HM-773XB.db3.hmqr5800-tmp-aZ09xY.hmqr5800-tmp-Kp3sT1",
                           "..HM-773XB.db3.hmqr5800-tmp-aZ09xY.hmqr5800-tmp-Kp3sT1-journal",
                           // the read-back probe's file, of a start killed while it asked
                           ".HMQR5800.probe.hmqr5800-tmp-Pr0bE1"};
    const QStringList kept{".Other.db3.hmqr5800-tmp-Qw12Er", ".HM-773XB.db3.backup", "HM-773XB.db3.hmqr5800-tmp-aZ09xY"};
    for (const QString& name : left + kept)
        QVERIFY(writeFile(own + QLatin1Char('/') + name, "x", ::geteuid(), 0600));
    QVERIFY(QDir::setCurrent(working));
    bool claimed = false;
    {
        StartUp start;
        claimed = start.claimWorkingDirectory();
    }
    QDir::setCurrent(m_home);
    QVERIFY2(claimed, qPrintable(m_prompt.messages().join(QLatin1Char('\n'))));
    QStringList expected = kept;
    expected.sort();
    QCOMPARE(QDir(own).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name), expected);
}

QTEST_MAIN(tst_WorkingFolder)
#include "tst_WorkingFolder.moc"
