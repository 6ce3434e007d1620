// The reference factory, and the references that stand for another
// instrument: an acquisition instrument's reference channel and a
// temperature source's own reading (that one against a simulated source).
#include "common/Clock.h"
#include "core/SimRegistry.h"
#include "core/SimServer.h"
#include "collection/Collection.h"
#include "collection/CreateCollectionDevice.h"
#include "criteria/CreateCriteriaDevice.h"
#include "criteria/CriteriaCollection.h"
#include "criteria/CriteriaField.h"
#include "field/CreateFieldDevice.h"
#include "field/Field.h"
#include "field/SimSource.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

class tst_CriteriaReferences : public QObject
{
    Q_OBJECT
private slots:
    // The clock is installed once for the whole class rather than before each test.
    void initTestCase() { Clock::setInstance(&m_clock); }
    void cleanupTestCase() { Clock::setInstance(nullptr); }
    void factory_data();
    void factory();
    void referenceWithoutInstrument();
    void channelOfAnInstrumentWithoutReference();
    void sourceReadingAsReference();

private:
    FastClock m_clock{20};
};

void tst_CriteriaReferences::factory_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("className");
    QTest::newRow("1551") << "FLUKE 1551" << "CriteriaFluke155X";
    QTest::newRow("1552") << "FLUKE 1552" << "CriteriaFluke155X";
    QTest::newRow("1523") << "FLUKE 1523" << "CriteriaFluke152X";
    QTest::newRow("1524-1") << "FLUKE 1524-1" << "CriteriaFluke152X";
    QTest::newRow("1524-2") << "FLUKE 1524-2" << "CriteriaFluke152X_2";
    QTest::newRow("582C") << "OV 582C" << "Criteria582C";
    // Each near miss differs only slightly from a known type string, by case, suffix, a trailing
    // blank or a missing prefix, or is a name absent from the table, and it must yield null.
    for (const QString miss : {"fluke 1551", "FLUKE 1524", "FLUKE 1524-3", "FLUKE 1551 ", "582C", "OV 582c", "CH001", "手动", "",
                               "FLUKE 914X", "RMHB-11"})
        QTest::newRow(qPrintable("near miss '" + miss + "'")) << miss << "";
}

void tst_CriteriaReferences::factory()
{
    QFETCH(QString, type);
    QFETCH(QString, className);
    std::unique_ptr<Criteria> c(CreateCriteriaDevice(type));
    // A null result maps to an empty QString, which matches the empty className of the near-miss
    // rows.
    QCOMPARE(c ? QString(c->metaObject()->className()) : QString(), className);
    if (c)
        QCOMPARE(c->GetSourceMode(), 0);
}

// With no instrument behind them, both wrappers still report their own source modes and let Open
// and Close succeed. Each instrument call fails with one fixed error text and leaves the value as
// it was.
void tst_CriteriaReferences::referenceWithoutInstrument()
{
    CriteriaCollection channel(nullptr);
    CriteriaField source(nullptr);
    QCOMPARE(channel.GetSourceMode(), 10);
    QCOMPARE(source.GetSourceMode(), 20);
    // The checks run through Criteria pointers, so they exercise the overrides exactly as a caller
    // holding the base type would.
    for (Criteria* c : {static_cast<Criteria*>(&channel), static_cast<Criteria*>(&source)}) {
        QVERIFY(c->Open("ignored", 0));
        QString id, error;
        QVERIFY(!c->GetIDN(id, error));
        QCOMPARE(error, QString("未定义设备！"));
        error.clear();
        double t = 5;
        QVERIFY(!c->ReadTemperature(t, error));
        QCOMPARE(error, QString("未定义设备！"));
        QCOMPARE(t, 5.0);
        QVERIFY(!c->WriteData("x"));
        QVERIFY(!c->ReadData(id));
        QVERIFY(c->Close());
    }
    // SetProbe is where the two wrappers differ: the channel wrapper refuses it, and the source
    // wrapper accepts it even without an instrument.
    QVERIFY(!channel.SetProbe("PT385", "四线制", 0, 0, 0, 0, 100, 0, 0));
    QVERIFY(source.SetProbe("PT385", "四线制", 0, 0, 0, 0, 100, 0, 0));
}

// An unopened 7731B-VS driver offers no reference channel. ReadTemperature fails without writing
// an error text, and SetProbe fails as well.
void tst_CriteriaReferences::channelOfAnInstrumentWithoutReference()
{
    std::unique_ptr<Collection> other(CreateCollectionDevice("7731B-VS"));
    QVERIFY(other);
    CriteriaCollection reference(other.get());
    QVERIFY(reference.Open(QString(), 0));
    double t = 5;
    QString error = "untouched";
    QVERIFY(!reference.ReadTemperature(t, error));
    QCOMPARE(error, QString("untouched"));
    QVERIFY(!reference.SetProbe("PT385", "四线制", 0, 0, 0, 0, 100, 0, 0));
}

void tst_CriteriaReferences::sourceReadingAsReference()
{
    QTemporaryDir dir;
    SimServer sim(createSimInstrument("RMQW-22"));
    // A rate and noise of zero keep the simulated reading at exactly 90.25, so it can be compared
    // with ==.
    SimThermal::Settings still;
    still.ratePerMinute = 0;
    still.noise = 0;
    sim.as<SimSource>()->setThermal(still);
    sim.as<SimSource>()->placeAt(90.25);
    QVERIFY(sim.openPty(dir.filePath("ttyDRY")));
    std::unique_ptr<Field> field(CreateFieldDevice("RMQW-22"));
    QVERIFY(awaitingRealEvent([&] { return field->Open(sim.ptyPath(), 9600); }));

    CriteriaField reference(field.get());
    QVERIFY(reference.Open(QString(), 0));
    // Clearing the requests here means the list checked below holds only what the reference itself
    // caused.
    sim.clearRequests();
    QVERIFY(reference.SetProbe("PT385", "四线制", 1, 2, 3, 4, 100, 5, 6));
    QString id, error;
    QVERIFY(reference.GetIDN(id, error));
    QCOMPARE(id, QString("ORVEL-ELEC,RMQW-22,SIM0021,V1"));
    double t = 0;
    QVERIFY(reference.ReadTemperature(t, error));
    QCOMPARE(t, 90.25);
    // The probe set-up sent nothing to the source.
    QCOMPARE(sim.requests(), (QStringList{"*IDN?", "t"}));

    // When the source replies with something that is not a number, the reference fails with the
    // same read-timeout text as the source driver itself.
    SimFaults f;
    f.nonNumeric = true;
    sim.setFaults(f);
    QVERIFY(!reference.ReadTemperature(t, error));
    QCOMPARE(error, QString("读实时温度超时！"));
    QVERIFY(awaitingRealEvent([&] { return field->Close(); }));
}

QTEST_GUILESS_MAIN(tst_CriteriaReferences)
#include "tst_CriteriaReferences.moc"
