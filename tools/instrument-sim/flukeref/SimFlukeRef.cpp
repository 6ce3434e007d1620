/*
 * Simulates the Fluke thermometer readouts. command accepts only the read query the model family
 * answers; replyChannel picks the reading source, converts it into the current unit, lets a fault
 * replace the number and formats the line. Readings come from a followed block if one is set, else
 * from the profile, else from the per-channel temperatures. The setters lock the instance mutex.
 */
#include "flukeref/SimFlukeRef.h"

#include "core/SimBlock.h"
#include "common/Clock.h"
#include "profile/SimProfile.h"

#include <QMutexLocker>

SimFlukeRef::SimFlukeRef(const QString& model)
    : m_model(model), m_modelNumber(model.mid(6, 4)), m_channels(m_modelNumber == QLatin1String("1524") ? 2 : 1)
{
    // The defaults differ per channel (21.0 and 22.0), so a reading taken from the wrong channel
    // shows.
    for (int c = 1; c <= m_channels; ++c)
        m_temperature[c] = 20.0 + c;
}

void SimFlukeRef::setTemperature(int channel, double celsius)
{
    QMutexLocker lock(&mutex());
    // Any channel number is accepted and becomes readable, including numbers beyond m_channels.
    m_temperature[channel] = celsius;
}

void SimFlukeRef::setProfile(std::shared_ptr<SimProfile> profile)
{
    QMutexLocker lock(&mutex());
    m_cycle = std::move(profile);
}

void SimFlukeRef::setForm(Form form)
{
    QMutexLocker lock(&mutex());
    m_form = form;
}

void SimFlukeRef::setFetchOnly(bool on)
{
    QMutexLocker lock(&mutex());
    m_fetchOnly = on;
}

void SimFlukeRef::setUnit(const QString& unit)
{
    QMutexLocker lock(&mutex());
    m_unit = unit;
}

QString SimFlukeRef::unit() const
{
    QMutexLocker lock(&mutex());
    return m_unit;
}

void SimFlukeRef::followBlock(const SimBlock* block, double noise)
{
    QMutexLocker lock(&mutex());
    m_block = block;
    m_blockNoise = noise;
}

void SimFlukeRef::replyChannel(int channel)
{
    // A channel with no temperature entry gets no reply; "READ?" with no argument asks for channel
    // 0 and so stays silent.
    if (!m_temperature.contains(channel))
        return;
    // A followed block gives the same reading on every channel.
    const double celsius = m_block ? m_block->reading(m_blockNoise)
                           : m_cycle ? m_cycle->reading(channel)
                                     : m_temperature.value(channel);
    double shown = celsius;
    // 21.5 °C reads 70.7 in "F" and 294.65 in "K"; any other unit leaves the value in Celsius.
    if (m_unit == QLatin1String("F"))
        shown = celsius * 1.8 + 32.0;
    else if (m_unit == QLatin1String("K"))
        shown = celsius + 273.15;
    QString number = QString::number(shown, 'f', 4);
    // When both faults are active, overload wins; either one replaces the number in every form.
    if (activeFaults().overload)
        number = QStringLiteral("OL");
    else if (activeFaults().nonNumeric)
        number = QStringLiteral("--.--");
    switch (m_form) {
    case Form::Plain:
        replyLine(number);
        break;
    case Form::WithUnit:
        replyLine(number + QLatin1Char(' ') + m_unit);
        break;
    case Form::Labelled: {
        const QString label = channel == 1 ? QStringLiteral("t") : QStringLiteral("t%1").arg(channel);
        replyLine(label + QStringLiteral(": ") + number + QLatin1Char(' ') + m_unit);
        break;
    }
    case Form::Stamped:
        // The number, unit, channel and the time of Clock's now, separated by commas.
        replyLine(QStringLiteral("%1,%2,%3,%4")
                      .arg(number, m_unit, QString::number(channel),
                           Clock::instance().now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        break;
    }
}

void SimFlukeRef::command(const QString& line)
{
    // The 1551/1552 readouts answer only "FETC?"; other models answer only "READ?" unless
    // fetch-only is set.
    const bool readout155X = m_modelNumber.startsWith(QLatin1String("155"));
    const QString head = line.section(QLatin1Char(' '), 0, 0).toUpper();
    const QString arg = line.section(QLatin1Char(' '), 1).trimmed();
    if (head == QLatin1String("*IDN?"))
        replyLine(QStringLiteral("FLUKE,%1,SIM%1,2.00").arg(m_modelNumber));
    else if (head == QLatin1String("READ?") && !readout155X && !m_fetchOnly)
        replyChannel(arg.toInt());
    else if (head == QLatin1String("FETC?") && (readout155X || m_fetchOnly))
        replyChannel(arg.isEmpty() ? 1 : arg.toInt());
    else if (head == QLatin1String("UNIT:TEMP") && QStringList{"C", "F", "K"}.contains(arg.toUpper()))
        m_unit = arg.toUpper();
    // "CAL:DEV:AUTO OFF" changes nothing visible.
}
