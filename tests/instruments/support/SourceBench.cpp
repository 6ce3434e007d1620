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
