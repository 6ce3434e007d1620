#include "support/SourceBench.h"

#include "common/Clock.h"
#include "core/SimRegistry.h"
#include "field/CreateFieldDevice.h"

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
