// The factory, the channel record, the reference-thermometer base and what
// every driver does without an instrument.
#include "collection/CreateCollectionDevice.h"
#include "common/Clock.h"
#include "core/SimServer.h"
#include "criteria/Criteria.h"
#include "fluke1586a/Collection1586A.h"
#include "hm7731b/Collection7731B_TC.h"
#include "hm7731scpi/Collection7731B_HT.h"
#include "hm7731scpi/Collection7731B_VS.h"
#include "hm7732b/Collection7732B.h"
#include "hm7732b/Sim7732B.h"

#include <QTest>
#include <memory>

// Drivers sleep and read time through Clock, so every test installs m_clock in init and clears it
// in cleanup. Time then moves only when a driver sleeps, which lets the tests measure waits
// exactly.
class tst_CreateCollectionDevice : public QObject
{
    Q_OBJECT
private slots:
    void init() { Clock::setInstance(&m_clock); }
    void cleanup() { Clock::setInstance(nullptr); }

    void mapping_data();
    void mapping();
    void eachCallBuildsAnIndependentDriver();
    void closedDriverFailsWithoutWaiting_data();
    void closedDriverFailsWithoutWaiting();
    void openThatNeverSucceedsGivesUpAfterFourSeconds();
    void channelDefaultsAndCopies();
    void plainCriteria();

private:
    FastClock m_clock{10};
};

void tst_CreateCollectionDevice::mapping_data()
{
    QTest::addColumn<QString>("model");
    // Rows with an empty className expect the factory to return null. Matching is exact, so a bare
    // "7731B", lower case or a trailing blank all give no driver.
    QTest::addColumn<QString>("className"); // empty: null
    QTest::newRow("Fluke 1586A") << "Fluke 1586A" << "Collection1586A";
    QTest::newRow("7731B-TC") << "7731B-TC" << "Collection7731B"; // the subclass has no meta-object of its own
    QTest::newRow("7732B") << "7732B" << "Collection7732B";
    QTest::newRow("7731B-VS") << "7731B-VS" << "Collection7731B_VS";
    QTest::newRow("7731B-HT") << "7731B-HT" << "Collection7731B_HT";
    QTest::newRow("7731B alone") << "7731B" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("other letter case") << "7731b-vs" << "";
    QTest::newRow("trailing blank") << "7732B " << "";
}

void tst_CreateCollectionDevice::mapping()
{
    QFETCH(QString, model);
    QFETCH(QString, className);
    // The unique_ptr owns and deletes whatever the factory returns, and it holds null for an
    // unknown model.
    std::unique_ptr<Collection> driver(CreateCollectionDevice(model));
    if (className.isEmpty()) {
        QVERIFY(!driver);
        return;
    }
    QVERIFY(driver);
    // className() reports the nearest class that has its own meta-object, so for 7731B-TC it names
    // the base class. The dynamic_cast below confirms the real type.
    QCOMPARE(QString(driver->metaObject()->className()), className);
    if (model == "7731B-TC")
        QVERIFY(dynamic_cast<Collection7731B_TC*>(driver.get()));
    // A driver comes back from the factory unconnected; connecting is always a separate call to
    // Open.
    QVERIFY(!driver->IsOpen());
}

// Two drivers for the same model must share nothing: opening a leaves b closed, closing a leaves b
// open, and each talks only to its own simulator on its own TCP port.
void tst_CreateCollectionDevice::eachCallBuildsAnIndependentDriver()
{
    std::unique_ptr<Collection> a(CreateCollectionDevice("7732B"));
    std::unique_ptr<Collection> b(CreateCollectionDevice("7732B"));
    QVERIFY(a && b && a != b);
    SimServer simA(new Sim7732B(0x01));
    SimServer simB(new Sim7732B(0x02));
    QVERIFY(simA.listenTcp() && simB.listenTcp());
    QVERIFY(awaitingRealEvent([&] { return a->Open("网络", "127.0.0.1", QString::number(simA.tcpPort())); }));
    QVERIFY(!b->IsOpen());
    QVERIFY(awaitingRealEvent([&] { return b->Open("网络", "127.0.0.1", QString::number(simB.tcpPort())); }));
    QVERIFY(awaitingRealEvent([&] { return a->Close(); }));
    QVERIFY(!a->IsOpen());
    QVERIFY(b->IsOpen());
    QString id;
    QVERIFY(b->GetIDN(id));
    // Two requests in all reached simB, from b's Open and its GetIDN. Nothing from a's Open or
    // Close went there.
    QCOMPARE(simB.requests().size(), 2);
}

void tst_CreateCollectionDevice::closedDriverFailsWithoutWaiting_data()
{
    QTest::addColumn<QString>("model");
    QTest::newRow("7731B-VS") << "7731B-VS";
    QTest::newRow("7731B-HT") << "7731B-HT";
    QTest::newRow("7731B-TC") << "7731B-TC";
    QTest::newRow("7732B") << "7732B";
}

void tst_CreateCollectionDevice::closedDriverFailsWithoutWaiting()
{
    QFETCH(QString, model);
    std::unique_ptr<Collection> driver(CreateCollectionDevice(model));
    // The clock advances only while a driver sleeps through it. An unchanged reading after all
    // four calls therefore shows that none of them polled for a reply.
    const qint64 before = m_clock.monotonicMs();
    QString id;
    QVERIFY(!driver->GetIDN(id));
    QVERIFY(!driver->SetTime(QDateTime::currentDateTime()));
    QStringList values;
    QVERIFY(!driver->ReadScan(values));
    QVERIFY(!driver->WriteData("x"));
    QCOMPARE(m_clock.monotonicMs(), before); // no reply was waited for
}

// The open keeps retrying until its budget runs out: Timing::OpenPolls is 40 and
// Timing::OpenPollMs is 100, so 40 × 100 ms gives the 4000 ms checked below.
void tst_CreateCollectionDevice::openThatNeverSucceedsGivesUpAfterFourSeconds()
{
    std::unique_ptr<Collection> driver(CreateCollectionDevice("7731B-HT"));
    const qint64 before = m_clock.monotonicMs();
    QVERIFY(!driver->Open("串口", "COM3", "9600"));
    QCOMPARE(m_clock.monotonicMs() - before, qint64(4000));
}

void tst_CreateCollectionDevice::channelDefaultsAndCopies()
{
    // A default Channel has MX_B_M 1.0, MX_B_B 0.0 and empty text fields. Changing a copy must
    // leave the original as it was.
    const Collection::Channel fresh;
    QCOMPARE(fresh.MX_B_M, 1.0f);
    QCOMPARE(fresh.MX_B_B, 0.0f);
    QVERIFY(fresh.Number.isEmpty() && fresh.CompensationValue.isEmpty() && fresh.B4_C6.isEmpty());
    Collection::Channel original;
    original.Number = "101";
    original.A_C0 = "0.0039083";
    original.MX_B_M = 2.0f;
    Collection::Channel copy = original;
    copy.Number = "102";
    copy.A_C0 = "1";
    copy.MX_B_M = 3.0f;
    QCOMPARE(original.Number, QString("101"));
    QCOMPARE(original.A_C0, QString("0.0039083"));
    QCOMPARE(original.MX_B_M, 2.0f);
}

void tst_CreateCollectionDevice::plainCriteria()
{
    // On the base Criteria, Open and Close succeed and every other operation fails. The failing
    // calls leave both the error text and the value untouched, as the "kept" and -1 checks show.
    Criteria plain;
    QCOMPARE(plain.GetSourceMode(), 0);
    QVERIFY(plain.Open("COM1", 9600));
    QString id = "kept", error = "kept", reply;
    double value = -1;
    QVERIFY(!plain.GetIDN(id, error));
    QCOMPARE(error, QString("kept"));
    QVERIFY(!plain.ReadTemperature(value, error));
    QCOMPARE(error, QString("kept"));
    QCOMPARE(value, -1.0);
    QVERIFY(!plain.SetProbe("PT385", "四线制", 1, 2, 3, 4, 5, 6, 7));
    QVERIFY(!plain.ReadData(reply));
    QVERIFY(!plain.WriteData("x"));
    QVERIFY(plain.Close());
}

QTEST_GUILESS_MAIN(tst_CreateCollectionDevice)
#include "tst_CreateCollectionDevice.moc"
