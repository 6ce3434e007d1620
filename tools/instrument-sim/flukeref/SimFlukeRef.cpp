#include "flukeref/SimFlukeRef.h"

#include "core/SimBlock.h"

#include <QMutexLocker>

SimFlukeRef::SimFlukeRef(const QString& model)
    : m_model(model), m_modelNumber(model.mid(6, 4)), m_channels(m_modelNumber == QLatin1String("1524") ? 2 : 1)
{
    for (int c = 1; c <= m_channels; ++c)
        m_temperature[c] = 20.0 + c;
}

void SimFlukeRef::setTemperature(int channel, double celsius)
{
    QMutexLocker lock(&mutex());
    m_temperature[channel] = celsius;
}

void SimFlukeRef::setUnitInReplies(bool on)
{
    QMutexLocker lock(&mutex());
    m_unitInReplies = on;
}

void SimFlukeRef::followBlock(const SimBlock* block, double noise)
{
    QMutexLocker lock(&mutex());
    m_block = block;
    m_blockNoise = noise;
}

void SimFlukeRef::replyChannel(int channel)
{
    if (!m_temperature.contains(channel))
        return;
    const double celsius = m_block ? m_block->reading(m_blockNoise) : m_temperature.value(channel);
    const QString text = QString::number(celsius, 'f', 4);
    replyReading(m_unitInReplies ? text + QStringLiteral(" C") : text);
}

void SimFlukeRef::command(const QString& line)
{
    const bool readout155X = m_modelNumber.startsWith(QLatin1String("155"));
    const QString head = line.section(QLatin1Char(' '), 0, 0).toUpper();
    if (head == QLatin1String("*IDN?"))
        replyLine(QStringLiteral("FLUKE,%1,SIM%1,2.00").arg(m_modelNumber));
    else if (head == QLatin1String("READ?") && !readout155X)
        replyChannel(line.section(QLatin1Char(' '), 1).trimmed().toInt());
    else if (head == QLatin1String("FETC?") && readout155X)
        replyChannel(1);
    // "CAL:DEV:AUTO OFF" and "UNIT:TEMP C" change nothing visible.
}
