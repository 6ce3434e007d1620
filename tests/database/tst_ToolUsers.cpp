/*
 * Exercises Tool's user-account storage and password hashing on the default connection.
 * initTestCase makes storedHash once, an already-hashed secret that user() puts into both Password
 * and Answer. Flags lists the permission members, so fields() can flatten a record into comparable
 * strings and user() can set a recognisable on/off pattern. read wraps getUesrManagement and
 * ignores its result. Every test starts from the database that init reopens, and several tests
 * check that the captured log lines hold no secrets.
 */
#include "DatabaseFixture.h"
#include "Tool.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

// Kept at namespace scope so user() can use it; it is empty until initTestCase sets it.
QString storedHash;

using U = Tool::Struct_UesrManagement;
// Member pointers let one loop set or read each flag in a fixed order. A bool member missing from
// this list is invisible to fields(), so record comparisons would not catch a mismatch in it.
bool U::* const Flags[] = {
    &U::PasswordCycle,     &U::SQLBackups,       &U::CompanyName,           &U::Language,
    &U::Accuracy,          &U::LockScreen,       &U::AddChannel,            &U::DeleteChannel,
    &U::SaveAcquisition,   &U::DeleteAcquisition, &U::SaveVerify,           &U::DeleteVerify,
    &U::AddLayout,         &U::DeleteLayout,     &U::Parameters,            &U::PriorCalibration,
    &U::PosterioriCalibration, &U::VerificationReport, &U::PriorReport,     &U::PosterioriReport,
    &U::DownloadVerification, &U::DownloadPrior, &U::DownloadPosteriori,    &U::DeleteVerification,
    &U::DeletePrior,       &U::DeletePosteriori, &U::ExportPDF,             &U::ExportWord,
    &U::ExportExcel,       &U::AddUser,          &U::QueryUser,             &U::ModifyUser,
    &U::DeleteUser,        &U::ViewLog,          &U::DownloadLog,
};

QStringList fields(const U& u)
{
    // Thirteen text fields, then one '0' or '1' per Flags entry, so a failing QCOMPARE shows which
    // field or flag differs.
    QStringList out{u.Name,  u.Password, u.Rights,  u.State,  u.RegistrationTime, u.ExpirationDate, u.ErrorsNumber,
                    u.Problem, u.Answer, u.Remarks, u.Image, u.PasswordLong, u.PasswordTime};
    QString flags;
    for (auto flag : Flags)
        flags += u.*flag ? '1' : '0';
    return out << flags;
}

// Every third flag on, so a shifted column shows.
U user(const QString& name, const QString& image = QString())
{
    U u;
    u.Name = name;
    // A ready hash goes in Password and Answer, which the tests expect to be stored as it is.
    u.Password = storedHash;
    u.Rights = "主管";
    u.State = "正常";
    u.RegistrationTime = "2026-01-01 00:00:00";
    u.ExpirationDate = "2030-01-01 00:00:00";
    u.ErrorsNumber = "0";
    u.Problem = "初始用户";
    u.Answer = storedHash;
    // The quote here shows up doubled ('it''s') in the logged SQL.
    u.Remarks = "it's 备注";
    u.Image = image;
    u.PasswordLong = "90";
    u.PasswordTime = "2026-01-01 00:00:00";
    int i = 0;
    for (auto flag : Flags)
        u.*flag = (i++ % 3) == 0;
    return u;
}

QList<U> read(const QString& name)
{
    QList<U> users;
    // The return value is ignored, so a failed read gives an empty list and value(0) then gives a
    // default record.
    Tool::getUesrManagement(users, name);
    return users;
}

} // namespace

class tst_ToolUsers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The quote in the secret checks that hashing handles it, and isPasswordHash must
        // recognise Tool's own output.
        storedHash = Tool::hashPassword("s3cret'");
        QVERIFY(Tool::isPasswordHash(storedHash));
        DatabaseFixture::createTemplate();
        DatabaseFixture::captureLines();
    }
    void init() { DatabaseFixture::openFresh(); }
    void cleanupTestCase() { DatabaseFile::close(); }

    void roundTripInInsertionOrder()
    {
        const U a = user("O'Brien 用户", "sig-a");
        const U b = user("Admin");
        QVERIFY(Tool::addUesrManagement(a));
        QVERIFY(Tool::addUesrManagement(b));
        // Adding an existing name fails. Reading afterwards shows rows in insertion order, and
        // reading by name returns only that user.
        QVERIFY(!Tool::addUesrManagement(b));
        const QList<U> all = read(QString());
        QCOMPARE(all.size(), 2);
        QCOMPARE(fields(all.at(0)), fields(a));
        QCOMPARE(fields(all.at(1)), fields(b));
        QCOMPARE(read(a.Name).size(), 1);
    }

    void plainSecretsAreStoredAsHashesAndNeverLogged()
    {
        U u = user("new");
        u.Password = "新密码'1";
        u.Answer = "我的回答";
        // Plain text in Password and Answer is stored as a hash that verifies against the typed
        // text.
        QVERIFY(Tool::addUesrManagement(u));
        const U stored = read("new").value(0);
        QVERIFY(Tool::isPasswordHash(stored.Password));
        QVERIFY(Tool::isPasswordHash(stored.Answer));
        QVERIFY(Tool::verifyPassword("新密码'1", stored.Password));
        QVERIFY(Tool::verifyPassword("我的回答", stored.Answer));

        u.Password = "another";
        // An empty answer on modify stays empty and is not hashed.
        u.Answer = "";
        QVERIFY(Tool::modifyUesrManagement(u));
        const U changed = read("new").value(0);
        QVERIFY(Tool::verifyPassword("another", changed.Password));
        QCOMPARE(changed.Answer, QString(""));

        const QStringList lines = DatabaseFixture::lines();
        QCOMPARE(lines.size(), 2);
        // Each of the two lines masks both secrets as '******'. Neither the secrets nor the hash
        // prefix appear anywhere in it.
        for (const QString& line : lines) {
            QCOMPARE(line.count("'******'"), 2);
            for (const char* secret : {"新密码", "我的回答", "another", "$argon2"})
                QVERIFY2(!line.contains(QString::fromUtf8(secret)), qPrintable(line));
        }
        // Values are inlined into the logged statement with quotes doubled. The empty Image shows
        // as ''.
        QVERIFY(lines.at(0).startsWith("添加用户信息： \"insert into UesrManagement values ( 'new','******','主管',"
                                       "'正常','2026-01-01 00:00:00','2030-01-01 00:00:00','0','初始用户','******',"
                                       "'it''s 备注','',1,'90','2026-01-01 00:00:00',0,0,1,0,0,1,"));
        QVERIFY(lines.at(1).startsWith("修改用户信息： \"UPDATE UesrManagement SET Password = '******', Rights = "
                                       "'主管', State = '正常', ExpirationDate = '2030-01-01 00:00:00', ErrorsNumber "
                                       "= '0', Problem = '初始用户', Answer = '******', Remarks = 'it''s 备注', Image = "
                                       "'', PasswordCycle = 1, PasswordLong = '90', PasswordTime = "
                                       "'2026-01-01 00:00:00', SQLBackups = 0, CompanyName = 0, Language = 1, "));
        QVERIFY(lines.at(1).endsWith(", ViewLog = 1, DownloadLog = 0 WHERE Name = 'new'\""));
    }

    // Only a readable hash is stored as it is; anything else typed into the
    // password or answer, even when it starts like a hash, is hashed first.
    void secretsThatLookLikeHashes_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("keptAsIs");
        QTest::newRow("real hash") << "hash" << true;
        QTest::newRow("hash prefix only") << "$argon2id$" << false;
        QTest::newRow("damaged hash") << "$argon2id$v=19$m=65536,t=2,p=1$broken" << false;
    }

    void secretsThatLookLikeHashes()
    {
        QFETCH(QString, typed);
        QFETCH(bool, keptAsIs);
        // The marker row is swapped for the real hash made in initTestCase.
        if (typed == QLatin1String("hash"))
            typed = storedHash;
        // The add creates "u" and the modify then rewrites it, so both paths see the same typed
        // value.
        for (bool modify : {false, true}) {
            U u = user("u");
            u.Password = typed;
            u.Answer = typed;
            QVERIFY(modify ? Tool::modifyUesrManagement(u) : Tool::addUesrManagement(u));
            const U stored = read("u").value(0);
            for (const QString& secret : {stored.Password, stored.Answer}) {
                // Only the real hash equals what was typed. Every other value is stored as a fresh
                // hash that still verifies against the typed text.
                QCOMPARE(secret == typed, keptAsIs);
                QVERIFY(Tool::isPasswordHash(secret));
                if (!keptAsIs)
                    QVERIFY(Tool::verifyPassword(typed, secret));
            }
        }
    }

    void modifyKeepsNameAndCreationTime()
    {
        QVERIFY(Tool::addUesrManagement(user("u")));
        U changed = user("u");
        changed.RegistrationTime = "1999-01-01 00:00:00";
        changed.State = "锁定";
        changed.Image = "sig";
        for (auto flag : Flags)
            changed.*flag = !(changed.*flag);
        // The modify is expected to change State, Image and every flag but not RegistrationTime.
        // The expected record therefore gets the original time back before the comparison.
        QVERIFY(Tool::modifyUesrManagement(changed));
        changed.RegistrationTime = "2026-01-01 00:00:00";
        QCOMPARE(fields(read("u").value(0)), fields(changed));

        // Modifying an unknown user still returns true and adds no row.
        QVERIFY(Tool::modifyUesrManagement(user("nobody")));
        QCOMPARE(read(QString()).size(), 1);
    }

    void wrongPasswordCounter_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("expectedState");
        // An empty state leaves the stored state alone ("正常" from user()). A non-empty state is
        // written along with the count.
        QTest::newRow("count only") << "" << "正常";
        QTest::newRow("lock") << "锁定" << "锁定";
    }

    void wrongPasswordCounter()
    {
        QFETCH(QString, state);
        QFETCH(QString, expectedState);
        QVERIFY(Tool::addUesrManagement(user("u")));
        // Clearing first shows that the counter update itself logs nothing, unlike the other
        // writers.
        DatabaseFixture::clearLines();
        QVERIFY(Tool::modifyUesrManagementErrorsNumber("u", "2", state));
        const U stored = read("u").value(0);
        QCOMPARE(stored.ErrorsNumber, QStringLiteral("2"));
        QCOMPARE(stored.State, expectedState);
        QCOMPARE(DatabaseFixture::lines(), QStringList());
        // An unknown name still returns true and adds no row.
        QVERIFY(Tool::modifyUesrManagementErrorsNumber("nobody", "1", state));
        QCOMPARE(read(QString()).size(), 1);
    }

    void lookups()
    {
        QVERIFY(Tool::addUesrManagement(user("a", "sig-a")));
        QVERIFY(Tool::addUesrManagement(user("b")));
        QVERIFY(Tool::addUesrManagement(user("c")));
        QList<U> users;
        // Each lookup replaces the list. An empty image matches users b and c, whose images are
        // empty, not every user.
        QVERIFY(Tool::getUesrManagementAutograph(users, "sig-a"));
        QCOMPARE(users.size(), 1);
        QCOMPARE(users.at(0).Name, QStringLiteral("a"));
        QVERIFY(Tool::getUesrManagementAutograph(users, QString()));
        QCOMPARE(users.size(), 2);
        // The values bind to the ? marks in order. Rights 主管 excluding b gives a then c.
        QVERIFY(Tool::queryUesrManagement(users, "select *from UesrManagement where Rights = ? and Name <> ?",
                                          {"主管", "b"}));
        QCOMPARE(users.size(), 2);
        QCOMPARE(users.at(1).Name, QStringLiteral("c"));
        DatabaseFixture::clearLines();
        QVERIFY(Tool::deleteUesrManagement("b"));
        QCOMPARE(DatabaseFixture::lines(),
                 QStringList{"删除用户信息： \"delete from UesrManagement where Name = 'b'\""});
        QCOMPARE(read(QString()).size(), 2);
    }

    void flagColumnReading()
    {
        QVERIFY(Tool::addUesrManagement(user("u")));
        QSqlQuery q(QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false));
        // The expected reads are: FALSE gives false, 'x' gives true, empty text gives false, 0
        // gives false, 'true' gives true, and NULL gives false.
        QVERIFY(q.exec("UPDATE UesrManagement SET SQLBackups = 'FALSE', CompanyName = 'x', Language = '', "
                       "Accuracy = 0, LockScreen = 'true', AddChannel = NULL"));
        const U u = read("u").value(0);
        QCOMPARE(u.SQLBackups, false);
        QCOMPARE(u.CompanyName, true);
        QCOMPARE(u.Language, false);
        QCOMPARE(u.Accuracy, false);
        QCOMPARE(u.LockScreen, true);
        QCOMPARE(u.AddChannel, false);
    }

    void failuresWithConnectionClosed()
    {
        // With the connection closed, writers fail without logging, and each reader fails, keeps
        // the list and logs one line.
        QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false).close();
        QVERIFY(!Tool::addUesrManagement(user("u")));
        QVERIFY(!Tool::modifyUesrManagement(user("u")));
        QVERIFY(!Tool::modifyUesrManagementErrorsNumber("u", "1", ""));
        QVERIFY(!Tool::deleteUesrManagement("u"));
        QCOMPARE(DatabaseFixture::lines(), QStringList());
        QList<U> users{user("kept")};
        QVERIFY(!Tool::getUesrManagement(users, ""));
        QVERIFY(!Tool::getUesrManagementAutograph(users, ""));
        QVERIFY(!Tool::queryUesrManagement(users, "select * from UesrManagement"));
        QCOMPARE(users.size(), 1);
        QCOMPARE(DatabaseFixture::lines(), QStringList({"查询UesrManagement失败！", "查询UesrManagement失败！", "查询UesrManagement失败！"}));
    }

    void passwords_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("match");
        // A "hash:" prefix means the rest is hashed before comparing. Other stored values are
        // legacy plain text, which must match exactly.
        QTest::newRow("hash, right") << "hash:s3cret'" << "s3cret'" << true;
        QTest::newRow("hash, wrong") << "hash:s3cret'" << "s3cret" << false;
        QTest::newRow("hash, chinese") << "hash:密码 ℃" << "密码 ℃" << true;
        QTest::newRow("hash, empty typed") << "hash:x" << "" << false;
        QTest::newRow("legacy, right") << "plain" << "plain" << true;
        QTest::newRow("legacy, wrong") << "plain" << "plaiN" << false;
        QTest::newRow("legacy, prefix") << "plain" << "pla" << false;
        // An empty stored value never matches, not even empty input. A damaged hash is refused
        // even when the typed text equals it.
        QTest::newRow("nothing stored") << "" << "" << false;
        QTest::newRow("damaged hash") << "$argon2id$v=19$broken" << "$argon2id$v=19$broken" << false;
    }

    void passwords()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, match);
        if (stored.startsWith("hash:")) {
            stored = Tool::hashPassword(stored.mid(5));
            QVERIFY(Tool::isPasswordHash(stored));
            QVERIFY(stored.startsWith("$argon2id$v=19$"));
        }
        QCOMPARE(Tool::verifyPassword(typed, stored), match);
    }

    // The cost is libsodium's interactive one (64 MiB, 2 passes), written
    // into every stored hash; a cheaper hash would fall to guessing sooner.
    void storedHashesCarryTheInteractiveCost()
    {
        U plain = user("cost");
        plain.Password = "plain-pw";
        plain.Answer = "答案";
        QVERIFY(Tool::addUesrManagement(plain));
        QList<U> users;
        QVERIFY(Tool::getUesrManagement(users, "cost"));
        QCOMPARE(users.size(), 1);
        // Hashes from the add path and from a direct hashPassword call must all carry the same
        // cost parameters.
        for (const QString& stored : {users.first().Password, users.first().Answer, Tool::hashPassword("x")})
            QVERIFY2(stored.startsWith("$argon2id$v=19$m=65536,t=2,p=1$"), qPrintable(stored));
    }

    void hashesAreSalted()
    {
        // Two hashes of the same input differ, so each includes a random salt. Plain text and
        // empty text are not taken as hashes.
        QVERIFY(Tool::hashPassword("same") != Tool::hashPassword("same"));
        QVERIFY(!Tool::isPasswordHash("same"));
        QVERIFY(!Tool::isPasswordHash(""));
    }
};

QTEST_GUILESS_MAIN(tst_ToolUsers)
#include "tst_ToolUsers.moc"
