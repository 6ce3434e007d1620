/*
 * Checks how SqlStatement turns its SQL and bound values into display text. Each ? outside a
 * quoted literal takes the next bound value in order. Texts are quoted with inner quotes doubled,
 * while numbers and flags appear bare. A value bound through secret() shows as asterisks, and
 * marks left over after the last value stay as ?. values() must still return every bound value
 * unmasked, in binding order.
 */
#include "SqlStatement.h"

#include <QtTest>

class tst_SqlStatement : public QObject
{
    Q_OBJECT

private slots:
    void text_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("values");
        // -1 binds every value with <<; any other index binds that one value through secret()
        // instead, so only its text is masked.
        QTest::addColumn<int>("secretAt"); // -1: none
        QTest::addColumn<QString>("text");
        QTest::newRow("texts quoted") << "insert into T values ( ?,?)" << QVariantList{"a", ""} << -1
                                      << "insert into T values ( 'a','')";
        QTest::newRow("inner quotes doubled") << "x = ?" << QVariantList{"it's ''"} << -1 << "x = 'it''s '''''";
        QTest::newRow("numbers and flags bare") << "( ?,?,?,?)" << QVariantList{1, true, false, qlonglong(-7)} << -1
                                                << "( 1,1,0,-7)";
        QTest::newRow("number as text stays quoted") << "( ?)" << QVariantList{"3"} << -1 << "( '3')";
        QTest::newRow("secret masked") << "SET Password = ?, Rights = ?" << QVariantList{"p'w", "主管"} << 0
                                       << "SET Password = '******', Rights = '主管'";
        QTest::newRow("question mark in a literal") << "State = '?' AND Name = ?" << QVariantList{"n?"} << -1
                                                    << "State = '?' AND Name = 'n?'";
        QTest::newRow("fewer values than marks") << "a = ? and b = ?" << QVariantList{"x"} << -1
                                                 << "a = 'x' and b = ?";
    }

    void text()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        QFETCH(int, secretAt);
        QFETCH(QString, text);
        SqlStatement statement(sql);
        // Values are bound in list order, so the i-th value fills the i-th ? that text() meets
        // outside a literal.
        for (int i = 0; i < values.size(); ++i) {
            if (i == secretAt)
                statement.secret(values.at(i));
            else
                statement << values.at(i);
        }
        QCOMPARE(statement.text(), text);
        // Compared with the raw list, so a value bound through secret() is still held in full, and
        // only text() hides it.
        QCOMPARE(statement.values(), values);
    }
};

QTEST_GUILESS_MAIN(tst_SqlStatement)
#include "tst_SqlStatement.moc"
