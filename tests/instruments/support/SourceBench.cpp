#include "UnstarvedWaits.h"
#include "support/SourceBench.h"

#include "common/Clock.h"
#include "core/SimRegistry.h"
#include "field/CreateFieldDevice.h"

#include <QTest>

SimThermal::Settings SourceBench::still()
{
    SimThermal::Settings s;
    s.ratePerMinute = 0;
    s.noise = 0;
    return s;
}

SimThermal::Settings SourceBench::settled()
{
    SimThermal::Settings s = still();
    s.holdMs = 0;
    return s;
}

bool SourceBench::start(const QString& model, const SimThermal::Settings& thermal)
{
    stop();
    SimInstrument* instrument = createSimInstrument(model);
    if (!instrument)
        return false;
    m_server = std::make_unique<SimServer>(instrument);
    sim()->setThermal(thermal);
    if (!m_server->openPty(m_dir.filePath(QStringLiteral("ttySRC%1").arg(++m_links))))
        return false;
    m_field.reset(CreateFieldDevice(model));
    AwaitRealEvent opening;
    return m_field && m_field->Open(m_server->ptyPath(), 9600);
}

void SourceBench::stop()
{
    if (m_field)
        m_field->Close();
    m_field.reset();
    m_server.reset();
}

void SourceBench::exerciseOperations(const QString& id, const QStringList& unit, const QStringList& set,
                                     const QString& read, const QStringList& stop, double reading,
                                     qint64* unitMs)
{
    // Every exchange is meant to succeed at once: on a loaded machine a reply
    // that crosses the simulator's thread late must not run out the fast
    // clock's polls, fail the call or show up as a second request.
    AwaitRealEvent realReplies;
    QString got, error;
    QVERIFY(m_field->GetIDN(got, error));
    QCOMPARE(got, id);

    server()->clearRequests();
    const qint64 before = Clock::instance().monotonicMs();
    QVERIFY(m_field->SetUnit("F", error));
    *unitMs = Clock::instance().monotonicMs() - before;
    QTRY_COMPARE(server()->requests(), unit);
    QTRY_COMPARE(sim()->unit(), QString("F"));
    QVERIFY(m_field->SetUnit("C", error));
    QTRY_COMPARE(sim()->unit(), QString("C"));

    // Sent with two decimals and confirmed against what was sent.
    server()->clearRequests();
    QVERIFY(m_field->SetTemperature(37.456, error));
    QTRY_COMPARE(server()->requests(), set);
    QCOMPARE(sim()->setpointCelsius(), 37.46);

    sim()->placeAt(reading);
    server()->clearRequests();
    double t = 0;
    QVERIFY(m_field->ReadTemperature(t, error));
    QCOMPARE(t, reading);
    QCOMPARE(server()->requests(), QStringList{read});

    server()->clearRequests();
    QVERIFY(m_field->StopControl(error));
    QTRY_COMPARE(server()->requests(), stop);
    QCOMPARE(sim()->controlOn(), stop.isEmpty());
}

void SourceBench::dialogue(const QString& id)
{
    // Every exchange succeeds, however late the simulator's thread answers.
    AwaitRealEvent realReplies;
    QString got, error;
    QVERIFY2(m_field->GetIDN(got, error), qPrintable(error));
    QCOMPARE(got, id);

    sim()->placeAt(30.25);
    QVERIFY2(m_field->SetUnit("C", error), qPrintable(error));
    double t = 0;
    QVERIFY2(m_field->ReadTemperature(t, error), qPrintable(error));
    QCOMPARE(t, 30.25);

    QVERIFY2(m_field->SetTemperature(37.5, error), qPrintable(error));
    QCOMPARE(sim()->setpointCelsius(), 37.5);

    sim()->placeAt(37.5);
    bool stable = false;
    // A source that judges itself answers at once; one judged by the driver
    // needs one reading more than the window.
    for (int i = 0; i < 4 && !stable; ++i)
        QVERIFY2(m_field->GetStability(stable, t, 3, 0.05, error), qPrintable(error));
    QVERIFY(stable);
    QCOMPARE(t, 37.5);

    for (double celsius : {36.25, 36.75}) {
        sim()->placeAt(celsius);
        QVERIFY2(m_field->ReadTemperature(t, error), qPrintable(error));
        QCOMPARE(t, celsius);
    }
}
