#include "DatabaseFile.h"
#include "Fakes.h"
#include "PasswordCheck.h"
#include "StoredSignatures.h"
#include "TestDatabase.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

// No password is compared unless its attempt is counted in the account
// first: a count the database refuses refuses the attempt, the right
// password too, and without a comparison. Whatever else fails after the
// count (the refusal entry, the lock, its entry, the signature clear, the
// reset), the stored count decides the next attempt, in this program or in
// another one.
class tst_PasswordCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void writeThatFails_data();
    void writeThatFails();
    void anotherProgramReadingRefusesTheCount();
    void restartGivesNoExtraGuess();
    void racingTheLockIsNotCompared();
    void resetKeepsACountMadeElsewhere();
    void storedCountDecides_data();
    void storedCountDecides();
    void lockByCountAlone_data();
    void lockByCountAlone();

private:
    QString addSigner();

    std::unique_ptr<CountedComparison> m_comparison;
};

namespace {
const QString kTyping = QStringLiteral("甲");
const QString kCategory = QStringLiteral("报告管理");
const QString kRight = QStringLiteral("pw-s");
const QString kNotice = QStringLiteral("本次尝试无法记录，请联系管理员！");
const char* kOther = "another program";

// The refusal of an attempt that could not be recorded, with the driver's
// words for the write that failed.
QString notice(const QString& driverSays)
{
    return driverSays.isEmpty() ? kNotice : kNotice + QStringLiteral("\n数据库报告：") + driverSays;
}

QString ownerImage(const QString& name)
{
    return QStringLiteral("签名") + name;
}

QString purpose(const QString& name)
{
    return QStringLiteral("设置验证人：") + ownerImage(name);
}

using Outcome = PasswordCheck::Outcome;

// The account's count as another program or an older version left it.
bool storeCount(const QString& name, const QString& count)
{
    QSqlQuery sql;
    if (!sql.prepare(QStringLiteral("UPDATE UesrManagement SET ErrorsNumber = ? WHERE Name = ?")))
        return false;
    sql.addBindValue(count);
    sql.addBindValue(name);
    return sql.exec();
}

// A accepted, W wrong, J locked just now, L locked, N not recorded.
Outcome outcome(QChar code)
{
    switch (code.toLatin1()) {
    case 'A':
        return Outcome::Accepted;
    case 'W':
        return Outcome::Wrong;
    case 'J':
        return Outcome::LockedNow;
    case 'L':
        return Outcome::Locked;
    case 'N':
        return Outcome::NotRecorded;
    }
    return Outcome::Missing;
}
}

void tst_PasswordCheck::init()
{
    QVERIFY(TestDatabase::resetFrom(QStringLiteral("check"), [] {
        TestDatabase::add(TestDatabase::user(kTyping, QStringLiteral("pw-a")));
    }));
    // Counts every comparison, so a refusal can show it compared nothing.
    m_comparison = std::make_unique<CountedComparison>();
}

void tst_PasswordCheck::cleanup()
{
    m_comparison.reset();
    if (QSqlDatabase::contains(QLatin1String(kOther))) {
        QSqlDatabase::database(QLatin1String(kOther), false).close();
        QSqlDatabase::removeDatabase(QLatin1String(kOther));
    }
}

// An account whose signature is the report's verifier.
QString tst_PasswordCheck::addSigner()
{
    static int accounts = 0;
    const QString name = QStringLiteral("签者%1").arg(++accounts);
    Tool::Struct_UesrManagement user = TestDatabase::user(name, kRight);
    user.Image = ownerImage(name);
    TestDatabase::add(user);
    QString verifier;  // read first: a setting is made at its first read
    Tool::getSystemSet(QLatin1String(StoredSignatures::VerifierKey), verifier);
    Tool::modifySystemSet(QLatin1String(StoredSignatures::VerifierKey), user.Image);
    return name;
}

void tst_PasswordCheck::writeThatFails_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("own");                 // the account of the user at the keyboard
    QTest::addColumn<QString>("typed");            // R the right password, W a wrong one
    QTest::addColumn<QString>("outcomes");         // see outcome()
    QTest::addColumn<QString>("recorded");         // 1: every entry of the attempt stored
    QTest::addColumn<int>("comparisons");
    QTest::addColumn<QString>("errors");           // stored at the end
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("audit");            // one letter an entry, see below
    QTest::addColumn<bool>("signatureKept");       // the verifier row still holds the account's signature

    const QString countRefused = "CREATE TRIGGER refuse BEFORE UPDATE ON UesrManagement WHEN "
                                 "CAST(NEW.ErrorsNumber AS INTEGER) > CAST(OLD.ErrorsNumber AS INTEGER) "
                                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END";
    const QString refusalRefused = "CREATE TRIGGER refuse BEFORE INSERT ON AuditLog WHEN NEW.Content LIKE '拒绝%' "
                                   "BEGIN SELECT RAISE(ABORT, 'disk full'); END";
    const QString lockRefused = "CREATE TRIGGER refuse BEFORE UPDATE ON UesrManagement WHEN NEW.State = '锁定' "
                                "BEGIN SELECT RAISE(ABORT, 'I/O error'); END";
    const QString lockEntryRefused = "CREATE TRIGGER refuse BEFORE INSERT ON AuditLog WHEN NEW.Content LIKE "
                                     "'密码3次%' BEGIN SELECT RAISE(ABORT, 'disk full'); END";
    const QString clearRefused = "CREATE TRIGGER refuse BEFORE UPDATE ON SystemSet WHEN NEW.Name = "
                                 "'ReportSet_Verifier' BEGIN SELECT RAISE(ABORT, 'refused'); END";
    const QString resetRefused = "CREATE TRIGGER refuse BEFORE UPDATE ON UesrManagement WHEN "
                                 "NEW.ErrorsNumber = '0' AND NEW.State IS OLD.State "
                                 "BEGIN SELECT RAISE(ABORT, 'I/O error'); END";
    // Audit: R a refusal for a wrong password, K for the locked account,
    // L the lock, C the failed signature clear, X the end of the session.
    QTest::newRow("nothing refused") << QString() << false << "WWR"
                                     << "WWA" << "111" << 3
                                     << "0" << "正常" << "RR" << true;
    for (bool own : {false, true}) {
        const QByteArray suffix = own ? ", own account" : "";
        QTest::newRow("count refused" + suffix)
            << countRefused << own << "RWWW" << "NNNN" << "0000" << 0
            << "0" << "正常" << "" << true;
        // The lock stands, its entry too: the refusals alone are lost.
        QTest::newRow("refusal entry refused" + suffix)
            << refusalRefused << own << "WWWR" << "WWJL" << "0000" << 3 << "0" << "锁定"
            << (own ? "LX" : "L") << false;
        // The third was counted before it was compared: the count locks.
        QTest::newRow("lock refused" + suffix)
            << lockRefused << own << "WWWR" << "WWJL" << "1101" << 3 << "3" << "正常"
            << (own ? "RRRXK" : "RRRK") << false;
        QTest::newRow("lock entry refused" + suffix)
            << lockEntryRefused << own << "WWWR" << "WWJL" << "1101" << 3 << "3"
            << "正常" << (own ? "RRRXK" : "RRRK") << false;
        QTest::newRow("signature clear refused" + suffix)
            << clearRefused << own << "WWWR" << "WWJL" << "1111" << 3 << "0" << "锁定"
            << (own ? "RRRLCXK" : "RRRLCK") << true;
    }
    // The right password opens nothing while its reset cannot be stored:
    // refused as not recorded. It is no wrong attempt: its count is taken
    // back where the database takes that (to 1 here, never to 0).
    QTest::newRow("reset refused") << resetRefused << false << "RR" << "NN" << "00" << 2 << "1"
                                   << "正常" << "" << true;
    QTest::newRow("reset refused, then wrong ones")
        << resetRefused << false << "RWW" << "NWJ" << "011" << 3 << "0" << "锁定" << "RRL" << false;
}

void tst_PasswordCheck::writeThatFails()
{
    QFETCH(QString, trigger);
    QFETCH(bool, own);
    QFETCH(QString, typed);
    QFETCH(QString, outcomes);
    QFETCH(QString, recorded);
    QFETCH(int, comparisons);
    QFETCH(QString, errors);
    QFETCH(QString, state);
    QFETCH(QString, audit);
    QFETCH(bool, signatureKept);
    const QString name = addSigner();
    const QString typedBy = own ? name : kTyping;
    const QMap<QChar, QString> lines{
        {'R', "报告管理|拒绝设置验证人：%2（用户%1：密码错误）"},
        {'K', "报告管理|拒绝设置验证人：%2（用户%1：用户已被锁定）"},
        {'L', "报告管理|密码3次错误锁定用户：%1"},
        {'C', "报告管理|清除被锁定用户的电子签名失败：%1"},
        {'X', "用户退出|用户验证密码错误退出软件"},
    };
    QStringList expectedAudit;
    for (const QChar key : audit)
        expectedAudit << QString(lines.value(key)).replace(QLatin1String("%1"), name).replace(QLatin1String("%2"), ownerImage(name));
    const int before = TestDatabase::audit().size();
    // What the trigger makes the driver say is what the user and the log
    // are told.
    const QString driverSays = QRegularExpression(QStringLiteral("RAISE\\(ABORT, '([^']*)'\\)")).match(trigger).captured(1);
    if (!trigger.isEmpty()) {
        QSqlQuery sql;
        QVERIFY2(sql.exec(trigger), qPrintable(trigger));
        QTest::ignoreMessage(QtDebugMsg, qPrintable(QStringLiteral("修改数据失败！ \"%1\"").arg(driverSays)));
    }
    FakeExitHook exitHook;

    QCOMPARE(typed.size(), outcomes.size());
    for (int i = 0; i < typed.size(); ++i) {
        const QString password = typed.at(i) == QLatin1Char('R') ? kRight : QStringLiteral("x%1").arg(i);
        const PasswordCheck::Result result = PasswordCheck::check(name, password, typedBy, kCategory, purpose(name));
        QCOMPARE(result.outcome, outcome(outcomes.at(i)));
        QCOMPARE(result.recorded, recorded.at(i) == QLatin1Char('1'));
        QString message;
        switch (result.outcome) {
        case Outcome::Accepted:
            break;
        case Outcome::Wrong:
            message = QStringLiteral("密码错误，再输错%1次将锁定该用户！").arg(result.triesLeft);
            break;
        case Outcome::LockedNow:
            message = QStringLiteral("密码3次错误，用户已被锁定!");
            break;
        case Outcome::Locked:
            message = QStringLiteral("用户已被锁定!");
            break;
        default:
            break;
        }
        if (result.outcome == Outcome::NotRecorded)
            QCOMPARE(result.message, notice(driverSays));  // the attempt itself is refused, not judged
        else
            QCOMPARE(result.message, message + (result.recorded ? QString() : "\n" + notice(driverSays)));
        QCOMPARE(result.sessionEnded, own && result.outcome == Outcome::LockedNow);
    }
    QCOMPARE(m_comparison->count, comparisons);
    QCOMPARE(exitHook.codes, own && outcomes.contains(QLatin1Char('J')) ? QList<int>{0} : QList<int>{});
    const Tool::Struct_UesrManagement stored = TestDatabase::stored(name);
    QCOMPARE(stored.ErrorsNumber, errors);
    QCOMPARE(stored.State, state);
    const QStringList written = TestDatabase::auditLines().mid(before);
    QVERIFY2(written == expectedAudit, qPrintable(written.join(QLatin1Char(';'))));
    QString verifier;
    QVERIFY(Tool::getSystemSet(QLatin1String(StoredSignatures::VerifierKey), verifier));
    QCOMPARE(verifier == ownerImage(name), signatureKept);
    // Whatever the state says, a count of three signs nothing.
    QCOMPARE(PasswordCheck::accountRefusal(stored) == Outcome::Locked, outcomes.contains(QLatin1Char('J')));
}

// Another program on the database holds it in a read (a backup copying it,
// a second instance listing users): the count cannot be committed, and the
// right password is refused uncompared rather than let through uncounted.
void tst_PasswordCheck::anotherProgramReadingRefusesTheCount()
{
    const QString name = addSigner();
    QVERIFY(DatabaseFile::open(QString::fromLatin1(DatabaseFile::DefaultFileName), TestDatabase::key(),
                               QLatin1String(kOther)));
    QSqlDatabase other = QSqlDatabase::database(QLatin1String(kOther));
    QVERIFY(other.transaction());
    {
        QSqlQuery reading(other);
        QVERIFY(reading.exec(QStringLiteral("SELECT Name FROM UesrManagement")));
        QVERIFY(reading.next());
        const PasswordCheck::Result result = PasswordCheck::check(name, kRight, kTyping, kCategory, purpose(name));
        QCOMPARE(result.outcome, Outcome::NotRecorded);
        QCOMPARE(result.message, notice(QStringLiteral("database is locked")));
        QCOMPARE(m_comparison->count, 0);
    }
    QVERIFY(other.rollback());
    QCOMPARE(TestDatabase::stored(name).ErrorsNumber, QStringLiteral("0"));
    QVERIFY(PasswordCheck::check(name, kRight, kTyping, kCategory, purpose(name)).accepted());
}

// The count lives in the row alone: the database closed and opened again,
// as by a new start of the program, and the login and a re-entry sharing
// the account, give three wrong entries in all.
void tst_PasswordCheck::restartGivesNoExtraGuess()
{
    const QString name = addSigner();
    QCOMPARE(PasswordCheck::login(name, QStringLiteral("x1"), PasswordCheck::Secret::Password, QStringLiteral("锁"))
                 .outcome,
             Outcome::Wrong);
    QCOMPARE(PasswordCheck::check(name, QStringLiteral("x2"), kTyping, kCategory, purpose(name)).triesLeft, 1);
    DatabaseFile::close();
    QVERIFY(DatabaseFile::open(QString::fromLatin1(DatabaseFile::DefaultFileName), TestDatabase::key()));
    QCOMPARE(PasswordCheck::login(name, QStringLiteral("x3"), PasswordCheck::Secret::Answer, QStringLiteral("锁"))
                 .outcome,
             Outcome::LockedNow);
    DatabaseFile::close();
    QVERIFY(DatabaseFile::open(QString::fromLatin1(DatabaseFile::DefaultFileName), TestDatabase::key()));
    QCOMPARE(PasswordCheck::check(name, kRight, kTyping, kCategory, purpose(name)).outcome, Outcome::Locked);
    QCOMPARE(m_comparison->count, 3);
    QCOMPARE(TestDatabase::stored(name).State, QStringLiteral("锁定"));
}

// While the third wrong entry is being compared, before its lock is
// written, the account is already refused: a second try at that moment (the
// other program, the user clicking again) is not compared.
void tst_PasswordCheck::racingTheLockIsNotCompared()
{
    const QString name = addSigner();
    for (const char* typed : {"x1", "x2"})
        PasswordCheck::check(name, QLatin1String(typed), kTyping, kCategory, purpose(name));
    QCOMPARE(m_comparison->count, 2);
    Outcome raced = Outcome::Accepted;
    bool racing = false;
    m_comparison->whileComparing = [&] {
        if (racing)
            return;
        racing = true;
        raced = PasswordCheck::check(name, kRight, kTyping, kCategory, purpose(name)).outcome;
    };
    QCOMPARE(PasswordCheck::check(name, QStringLiteral("x3"), kTyping, kCategory, purpose(name)).outcome,
             Outcome::LockedNow);
    QCOMPARE(raced, Outcome::Locked);
    QCOMPARE(m_comparison->count, 3);
}

// The right password takes back its own count only: an attempt that another
// program counted while this one was compared still stands.
void tst_PasswordCheck::resetKeepsACountMadeElsewhere()
{
    const QString name = addSigner();
    QVERIFY(DatabaseFile::open(QString::fromLatin1(DatabaseFile::DefaultFileName), TestDatabase::key(),
                               QLatin1String(kOther)));
    m_comparison->whileComparing = [&] {
        QSqlQuery count(QSqlDatabase::database(QLatin1String(kOther)));
        QVERIFY(count.prepare(QStringLiteral("UPDATE UesrManagement SET ErrorsNumber = '2' WHERE Name = ?")));
        count.addBindValue(name);
        QVERIFY(count.exec());
    };
    const PasswordCheck::Result result = PasswordCheck::check(name, kRight, kTyping, kCategory, purpose(name));
    QVERIFY(result.accepted());
    QCOMPARE(TestDatabase::stored(name).ErrorsNumber, QStringLiteral("2"));
}

void tst_PasswordCheck::storedCountDecides_data()
{
    QTest::addColumn<QString>("count");
    QTest::addColumn<QString>("outcome");  // of a wrong password, see outcome()
    QTest::addColumn<QString>("after");
    QTest::newRow("none yet") << "0" << "W" << "1";
    QTest::newRow("empty, from an older program") << "" << "W" << "1";
    QTest::newRow("two") << "2" << "J" << "0";
    QTest::newRow("three, the lock not written") << "3" << "L" << "0";
    QTest::newRow("no number") << "x" << "L" << "x";
}

// The stored count alone says how many tries are left; one that cannot be
// read leaves none.
void tst_PasswordCheck::storedCountDecides()
{
    QFETCH(QString, count);
    QFETCH(QString, outcome);
    QFETCH(QString, after);
    const QString name = addSigner();
    QVERIFY(storeCount(name, count));
    QCOMPARE(PasswordCheck::check(name, QStringLiteral("x"), kTyping, kCategory, purpose(name)).outcome,
             ::outcome(outcome.at(0)));
    QCOMPARE(m_comparison->count, outcome == QLatin1String("L") ? 0 : 1);
    QCOMPARE(TestDatabase::stored(name).ErrorsNumber, after);
}

void tst_PasswordCheck::lockByCountAlone_data()
{
    QTest::addColumn<QString>("blocked");   // typed while the database refuses: R right, W wrong
    QTest::addColumn<QString>("by");        // what refuses: "lock" a trigger on the lock, "other" a writer
    QTest::addColumn<QString>("outcomes");  // of the blocked ones, then of the right password twice, see outcome()
    QTest::addColumn<QString>("first");     // the blocked attempt: "re-entry" or "answer" (a forgotten password)
    QTest::addColumn<QString>("later");     // the later attempts: "re-entry", "login" or "answer"
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("locks");  // lock entries written in all
    QTest::newRow("third wrong entry, its lock refused")
        << "W" << "lock" << "JLL" << "re-entry" << "re-entry" << "锁定" << 1;
    QTest::newRow("third wrong entry, its lock refused, found at login")
        << "W" << "lock" << "JLL" << "re-entry" << "login" << "锁定" << 1;
    // The answers' lock is told as the answers' lock, as the one stored at
    // once is.
    QTest::newRow("third wrong answer, its lock refused, found at the forgotten password")
        << "W" << "lock" << "JLL" << "answer" << "answer" << "锁定" << 1;
    // At the limit the right password's reset commits with its count: held
    // up, nothing is stored, and the right password later opens.
    QTest::newRow("right password while another program writes")
        << "R" << "other" << "NAA" << "re-entry" << "re-entry" << "正常" << 0;
    QTest::newRow("wrong entry while another program writes")
        << "W" << "other" << "NAA" << "re-entry" << "re-entry" << "正常" << 0;
}

// A count of three that reached the database without its lock (the lock's
// write refused) is the lock of three wrong entries: the next attempt,
// once the database takes writes again, stores it with its entry and is
// refused as locked. A right password at the limit never leaves such a
// count behind.
void tst_PasswordCheck::lockByCountAlone()
{
    QFETCH(QString, blocked);
    QFETCH(QString, by);
    QFETCH(QString, outcomes);
    QFETCH(QString, first);
    QFETCH(QString, later);
    QFETCH(QString, state);
    QFETCH(int, locks);
    const QString name = addSigner();
    // The words the login dialog gives each lock.
    const QString passwordsLock = QStringLiteral("密码3次错误锁定用户：") + name;
    const QString answersLock = QStringLiteral("密保答案3次错误锁定用户：") + name;
    const auto attempt = [&](const QString& kind, const QString& typed) {
        if (kind == QLatin1String("answer"))
            return PasswordCheck::login(name, typed, PasswordCheck::Secret::Answer, answersLock);
        if (kind == QLatin1String("login"))
            return PasswordCheck::login(name, typed, PasswordCheck::Secret::Password, passwordsLock);
        return PasswordCheck::check(name, typed, kTyping, kCategory, purpose(name));
    };
    QVERIFY(storeCount(name, QStringLiteral("2")));
    QSqlQuery sql;
    if (by == QLatin1String("lock")) {
        QVERIFY(sql.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON UesrManagement WHEN NEW.State = "
                                        "'锁定' BEGIN SELECT RAISE(ABORT, 'disk full'); END")));
    } else {
        QVERIFY(DatabaseFile::open(QString::fromLatin1(DatabaseFile::DefaultFileName), TestDatabase::key(),
                                   QLatin1String(kOther)));
        QSqlQuery writing(QSqlDatabase::database(QLatin1String(kOther)));
        QVERIFY(writing.exec(QStringLiteral("BEGIN IMMEDIATE")));
    }
    const QString typed = blocked == QLatin1String("R") ? kRight : QStringLiteral("x");
    const PasswordCheck::Result firstResult = attempt(first, typed);
    QCOMPARE(firstResult.outcome, outcome(outcomes.at(0)));
    QCOMPARE(firstResult.recorded, false);
    QCOMPARE(firstResult.writeError, by == QLatin1String("lock") ? QStringLiteral("disk full")
                                                                 : QStringLiteral("database is locked"));
    QCOMPARE(TestDatabase::stored(name).ErrorsNumber, by == QLatin1String("lock") ? "3" : "2");
    QCOMPARE(TestDatabase::stored(name).State, QStringLiteral("正常"));

    if (by == QLatin1String("lock")) {
        QVERIFY(sql.exec(QStringLiteral("DROP TRIGGER refuse")));
    } else {
        QSqlQuery writing(QSqlDatabase::database(QLatin1String(kOther)));
        QVERIFY(writing.exec(QStringLiteral("ROLLBACK")));
    }
    for (int i = 1; i < outcomes.size(); ++i) {
        const PasswordCheck::Result next = attempt(later, later == QLatin1String("answer") ? QStringLiteral("蓝色") : kRight);
        QCOMPARE(next.outcome, outcome(outcomes.at(i)));
        QVERIFY(next.recorded);
    }
    const Tool::Struct_UesrManagement stored = TestDatabase::stored(name);
    QCOMPARE(stored.State, state);
    QCOMPARE(stored.ErrorsNumber, QStringLiteral("0"));
    const QString lockLine = (later == QLatin1String("re-entry") ? kTyping + QStringLiteral("|报告管理|")
                                                                 : name + QStringLiteral("|用户登录|"))
        + (later == QLatin1String("answer") ? answersLock : passwordsLock);
    QStringList operatorLines;
    for (const Tool::Struct_AuditLog& entry : TestDatabase::audit())
        operatorLines << entry.Operator + '|' + entry.Type + '|' + entry.Content;
    QCOMPARE(operatorLines.count(lockLine), locks);
    // The lock takes the signature off the reports.
    QString verifier;
    QVERIFY(Tool::getSystemSet(QLatin1String(StoredSignatures::VerifierKey), verifier));
    QCOMPARE(verifier == ownerImage(name), state != QStringLiteral("锁定"));
}

QTEST_MAIN(tst_PasswordCheck)
#include "tst_PasswordCheck.moc"
