// The temperature-source factory: every stored model string gives its class,
// near-misses give no driver.
#include "common/Clock.h"
#include "field/CreateFieldDevice.h"
#include "field/Field.h"

#include <QTest>
#include <memory>

class tst_CreateFieldDevice : public QObject
{
    Q_OBJECT
private slots:
    // The test's FastClock becomes the global clock before any test runs and is removed after the
    // last one, so every driver built here sees that clock instead of the system one.
    void initTestCase() { Clock::setInstance(&m_clock); }
    void cleanupTestCase() { Clock::setInstance(nullptr); }
    void models_data();
    void models();
    void closedSourceOperations();

private:
    FastClock m_clock{20};
};

void tst_CreateFieldDevice::models_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("className");
    // Each row pairs a stored model string with the class name the factory must produce. All three
    // of these models map to the same class.
    for (const QString m : {"FLUKE 914X", "FLUKE 917X", "FLUKE 9190"})
        QTest::newRow(qPrintable(m)) << m << "FieldFluke91XX";
    for (const QString m : {"FLUKE 914X-P", "FLUKE 917X-P"})
        QTest::newRow(qPrintable(m)) << m << "FieldFluke91XXP";
    for (const QString m : {"FLUKE 7320", "FLUKE 7321", "FLUKE 7340", "FLUKE 7341", "FLUKE 7380", "FLUKE 6331"})
        QTest::newRow(qPrintable(m)) << m << "FieldFluke73XX";
    for (const QString n : {"11", "12", "13", "14", "15"}) {
        QTest::newRow(qPrintable("RMHB-" + n)) << "RMHB-" + n << "FieldRmhbTank";
        QTest::newRow(qPrintable("RMHB-" + n + "-R")) << "RMHB-" + n + "-R" << "FieldRmhbTankR";
    }
    for (const QString n : {"21", "22", "23"}) {
        QTest::newRow(qPrintable("RMQW-" + n)) << "RMQW-" + n << "FieldRmhbDry";
        QTest::newRow(qPrintable("RMQW-" + n + "-R")) << "RMQW-" + n + "-R" << "FieldRmhbDryR";
    }
    // These rows expect an empty class name, meaning no driver. Matching is exact: lower case, a
    // lower-case suffix, a trailing blank, a shortened number, an out-of-range number, a missing
    // hyphen, other model numbers, a non-Latin string and the empty string all give none.
    for (const QString miss : {"fluke 914X", "FLUKE 914X-p", "FLUKE 914X ", "FLUKE 914", "RMHB-16", "RMHB-11-r",
                               "RMQW-20", "RMQW-21R", "FLUKE 7330", "FLUKE 1551", "手动", ""})
        QTest::newRow(qPrintable("near miss '" + miss + "'")) << miss << "";
}

void tst_CreateFieldDevice::models()
{
    QFETCH(QString, model);
    QFETCH(QString, className);
    // The factory hands back a raw pointer, and the test takes ownership of it so that each row
    // frees its object.
    std::unique_ptr<Field> field(CreateFieldDevice(model));
    // A null result compares as an empty QString, so a near-miss row passes only when the factory
    // returns null. The class name is read from each class's meta-object.
    QCOMPARE(field ? QString(field->metaObject()->className()) : QString(), className);
    if (field) {
        // Each call builds an object of its own.
        std::unique_ptr<Field> second(CreateFieldDevice(model));
        // Two calls with the same model must return two distinct objects, not one shared instance.
        QVERIFY(second && second.get() != field.get());
    }
}

void tst_CreateFieldDevice::closedSourceOperations()
{
    std::unique_ptr<Field> field(CreateFieldDevice("FLUKE 914X"));
    // Close on a device that was never opened must still report success.
    QVERIFY(awaitingRealEvent([&] { return field->Close(); }));
    QVERIFY(!field->WriteData("*IDN?\r\n"));
    QString error;
    // StopControl on a closed device fails and fills error with exactly this text.
    QVERIFY(!field->StopControl(error));
    QCOMPARE(error, QString("写数据失败！"));
    // Open must fail both for a path that does not exist and for a port name that is absent on the
    // test host.
    QVERIFY(!field->Open("/nonexistent/ttyNOPE", 9600));
    QVERIFY(!field->Open("COM3", 9600));
}

QTEST_GUILESS_MAIN(tst_CreateFieldDevice)
#include "tst_CreateFieldDevice.moc"
