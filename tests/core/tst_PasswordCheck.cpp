#include "Fakes.h"
#include "PasswordCheck.h"
#include "StoredSignatures.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <QtTest>

// The password check fails closed: a wrong entry whose record the database
// refuses is refused and counted all the same, and the third still locks
// the account and, for the user's own account, ends the session. A lock
// stands whatever becomes of the signature clear that follows it.
class tst_PasswordCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void wrongEntriesWhoseRecordFails_data();
    void wrongEntriesWhoseRecordFails();
    void unrecordedEntriesJoinTheStoredCount();

private:
    // A new account for each row: a lock held in memory outlives the
    // database file of its row.
    QString addSigner();
};

namespace {
const QString kTyping = QStringLiteral("甲");
const QString kCategory = QStringLiteral("报告管理");

QString ownerImage(const QString& name)
{
    return QStringLiteral("签名") + name;
}

PasswordCheck::Result wrongEntry(const QString& name, const QString& typedBy, const QString& typed)
{
    return PasswordCheck::check(name, typed, typedBy, kCategory, QStringLiteral("设置验证人：") + ownerImage(name));
}
}

void tst_PasswordCheck::init()
{
    QVERIFY(TestDatabase::resetFrom(QStringLiteral("check"), [] {
        TestDatabase::add(TestDatabase::user(kTyping, QStringLiteral("pw-a")));
    }));
}

QString tst_PasswordCheck::addSigner()
{
    static int accounts = 0;
    const QString name = QStringLiteral("签者%1").arg(++accounts);
    Tool::Struct_UesrManagement user = TestDatabase::user(name, QStringLiteral("pw-s"));
    user.Image = ownerImage(name);
    TestDatabase::add(user);
    QString verifier;
    Tool::getSystemSet(QLatin1String(StoredSignatures::VerifierKey), verifier);
    Tool::modifySystemSet(QLatin1String(StoredSignatures::VerifierKey), user.Image);
    return name;
}

void tst_PasswordCheck::wrongEntriesWhoseRecordFails_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<bool>("own");                // the account of the user at the keyboard
    QTest::addColumn<QList<bool>>("recorded");    // each of the three wrong entries
    QTest::addColumn<QString>("errors");          // stored after the third
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("audit");       // after the third; %1 the account
    QTest::addColumn<QString>("stateAfterRetry"); // after the right password, tried next
    // R: a refusal, L: the lock, C: the failed signature clear, X: the end
    // of the session, K: the refusal of the locked account.
    const QString auditRefused = "CREATE TRIGGER refuse BEFORE INSERT ON AuditLog WHEN NEW.Content LIKE '拒绝%' "
                                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END";
    const QString countRefused =
        "CREATE TRIGGER refuse BEFORE UPDATE ON UesrManagement BEGIN SELECT RAISE(ABORT, 'I/O error'); END";
    const QString lockRefused = "CREATE TRIGGER refuse BEFORE UPDATE ON UesrManagement WHEN NEW.State = '锁定' "
                                "BEGIN SELECT RAISE(ABORT, 'I/O error'); END";
    const QString lockEntryRefused = "CREATE TRIGGER refuse BEFORE INSERT ON AuditLog WHEN NEW.Content LIKE "
                                     "'密码3次%' BEGIN SELECT RAISE(ABORT, 'disk full'); END";
    const QString signatureRefused = "CREATE TRIGGER refuse BEFORE UPDATE ON SystemSet WHEN NEW.Name = "
                                     "'ReportSet_Verifier' BEGIN SELECT RAISE(ABORT, 'refused'); END";
    const QList<bool> none{false, false, false};
    const QList<bool> third{true, true, false};
    // The lock held in memory is written by the next check that can write it.
    QTest::newRow("refusal entries refused") << auditRefused << false << none << "0" << "正常" << QStringList{}
                                             << "锁定";
    QTest::newRow("counts refused") << countRefused << false << none << "0" << "正常" << QStringList{} << "正常";
    QTest::newRow("lock refused") << lockRefused << false << third << "2" << "正常" << QStringList{"R", "R"}
                                  << "正常";
    QTest::newRow("lock entry refused") << lockEntryRefused << false << third << "2" << "正常"
                                        << QStringList{"R", "R"} << "正常";
    QTest::newRow("signature row refused") << signatureRefused << false << QList<bool>{true, true, true} << "0"
                                           << "锁定" << QStringList{"R", "R", "R", "L", "C"} << "锁定";
    QTest::newRow("counts refused, own account") << countRefused << true << none << "0" << "正常"
                                                 << QStringList{"X"} << "正常";
    QTest::newRow("lock refused, own account") << lockRefused << true << third << "2" << "正常"
                                               << QStringList{"R", "R", "X"} << "正常";
}

void tst_PasswordCheck::wrongEntriesWhoseRecordFails()
{
    QFETCH(QString, trigger);
    QFETCH(bool, own);
    QFETCH(QList<bool>, recorded);
    QFETCH(QString, errors);
    QFETCH(QString, state);
    QFETCH(QStringList, audit);
    QFETCH(QString, stateAfterRetry);
    const QString name = addSigner();
    const QString typedBy = own ? name : kTyping;
    const QMap<QString, QString> lines{
        {"R", "报告管理|拒绝设置验证人：%2（用户%1：密码错误）"},
        {"L", "报告管理|密码3次错误锁定用户：%1"},
        {"C", "报告管理|清除被锁定用户的电子签名失败：%1"},
        {"X", "用户退出|用户验证密码错误退出软件"},
        {"K", "报告管理|拒绝设置验证人：%2（用户%1：用户已被锁定）"},
    };
    const auto expand = [&](const QStringList& keys) {
        QStringList out;
        for (const QString& key : keys)
            out << QString(lines.value(key)).replace(QLatin1String("%1"), name).replace(QLatin1String("%2"), ownerImage(name));
        return out;
    };
    const int before = TestDatabase::audit().size();
    QSqlQuery sql;
    QVERIFY2(sql.exec(trigger), qPrintable(trigger));
    FakeExitHook exitHook;

    const QString notice = QStringLiteral("\n本次尝试无法记录，请联系管理员！");
    const QStringList refusals{"密码错误，再输错2次将锁定该用户！", "密码错误，再输错1次将锁定该用户！",
                               "密码3次错误，用户已被锁定!"};
    for (int i = 0; i < 3; ++i) {
        QVERIFY(exitHook.codes.isEmpty());
        const PasswordCheck::Result result = wrongEntry(name, typedBy, QStringLiteral("x%1").arg(i));
        QCOMPARE(result.outcome, i < 2 ? PasswordCheck::Outcome::Wrong : PasswordCheck::Outcome::LockedNow);
        QCOMPARE(result.triesLeft, i < 2 ? 2 - i : 0);
        QCOMPARE(result.recorded, recorded.at(i));
        QCOMPARE(result.message, refusals.at(i) + (recorded.at(i) ? QString() : notice));
        QCOMPARE(result.sessionEnded, own && i == 2);
    }
    QCOMPARE(exitHook.codes, own ? QList<int>{0} : QList<int>{});
    const Tool::Struct_UesrManagement stored = TestDatabase::stored(name);
    QCOMPARE(stored.ErrorsNumber, errors);
    QCOMPARE(stored.State, state);
    const QStringList afterThree = TestDatabase::auditLines().mid(before);
    QVERIFY2(afterThree == expand(audit), qPrintable(afterThree.join(QLatin1Char(';'))));
    // Locked, stored or not: the account signs nothing any more, though
    // its signature row was not cleared.
    QCOMPARE(PasswordCheck::accountRefusal(stored), PasswordCheck::Outcome::Locked);
    QString verifier;
    QVERIFY(Tool::getSystemSet(QLatin1String(StoredSignatures::VerifierKey), verifier));
    QCOMPARE(verifier, ownerImage(name));

    // The right password opens nothing now.
    const int beforeRetry = TestDatabase::audit().size();
    const PasswordCheck::Result retry = PasswordCheck::check(name, QStringLiteral("pw-s"), kTyping, kCategory,
                                                             QStringLiteral("设置验证人：") + ownerImage(name));
    QCOMPARE(retry.outcome, PasswordCheck::Outcome::Locked);
    QCOMPARE(TestDatabase::stored(name).State, stateAfterRetry);
    const QStringList afterRetry = TestDatabase::auditLines().mid(beforeRetry);
    QVERIFY2(afterRetry == expand({trigger.contains(QStringLiteral("'拒绝%'")) ? "L" : "K"}),
             qPrintable(afterRetry.join(QLatin1Char(';'))));
}

// Entries counted in memory join the stored count once it can be written,
// and the right password ends the count in memory as in the row.
void tst_PasswordCheck::unrecordedEntriesJoinTheStoredCount()
{
    const QString name = addSigner();
    const QString refuse = QStringLiteral(
        "CREATE TRIGGER refuse BEFORE UPDATE ON UesrManagement BEGIN SELECT RAISE(ABORT, 'I/O error'); END");
    QSqlQuery sql;
    QVERIFY(sql.exec(refuse));
    PasswordCheck::Result result = wrongEntry(name, kTyping, QStringLiteral("x1"));
    QVERIFY(!result.recorded);
    QCOMPARE(result.triesLeft, 2);
    QVERIFY(sql.exec(QStringLiteral("DROP TRIGGER refuse")));
    result = wrongEntry(name, kTyping, QStringLiteral("x2"));
    QVERIFY(result.recorded);
    QCOMPARE(result.triesLeft, 1);
    QCOMPARE(TestDatabase::stored(name).ErrorsNumber, QStringLiteral("2"));
    QVERIFY(PasswordCheck::check(name, QStringLiteral("pw-s"), kTyping, kCategory, QStringLiteral("签名")).accepted());
    QCOMPARE(TestDatabase::stored(name).ErrorsNumber, QStringLiteral("0"));

    QVERIFY(sql.exec(refuse));
    QCOMPARE(wrongEntry(name, kTyping, QStringLiteral("x3")).triesLeft, 2);
    QVERIFY(PasswordCheck::check(name, QStringLiteral("pw-s"), kTyping, kCategory, QStringLiteral("签名")).accepted());
    QVERIFY(sql.exec(QStringLiteral("DROP TRIGGER refuse")));
    result = wrongEntry(name, kTyping, QStringLiteral("x4"));
    QCOMPARE(result.triesLeft, 2);
    QCOMPARE(TestDatabase::stored(name).ErrorsNumber, QStringLiteral("1"));
}

QTEST_MAIN(tst_PasswordCheck)
#include "tst_PasswordCheck.moc"
