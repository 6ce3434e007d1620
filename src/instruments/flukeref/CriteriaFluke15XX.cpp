#include "flukeref/CriteriaFluke15XX.h"

#include "field/ReplyNumber.h"
#include "flukeref/Fluke15XXReading.h"
#include "transport/TextLineReader.h"
#include "transport/ToolCommHost.h"

CriteriaFluke15XX::CriteriaFluke15XX(const Model& model)
    : m_model(model),
      m_readCommand(model.readCommand),
      m_host(std::make_unique<ToolCommHost>(this)),
      m_reader(std::make_unique<TextLineReader>(*m_host))
{
}

CriteriaFluke15XX::~CriteriaFluke15XX()
{
    m_reader.reset();
    m_host.reset();
}

bool CriteriaFluke15XX::Open(QString port, int baud)
{
    if (m_host->isOpen())
        return false;
    // A new connection may reach another readout: start from the usual query.
    m_readCommand = m_model.readCommand;
    return m_host->openWait(QStringLiteral("串口"), port, baud);
}

bool CriteriaFluke15XX::Close()
{
    m_readCommand = m_model.readCommand;
    return m_host->closeWait();
}

bool CriteriaFluke15XX::ReadData(QString& reply)
{
    // Every reply of a readout is one line to one command: a line after it
    // shows the link out of step, the reply then maybe a stray one.
    return m_reader->readAnswer(reply);
}

bool CriteriaFluke15XX::WriteData(QString command)
{
    return m_reader->writeCommand(command);
}

bool CriteriaFluke15XX::GetIDN(QString& id, QString& error)
{
    if (!WriteData(QStringLiteral("*IDN?\r\n"))) {
        error = CriteriaFluke15XX::tr("写数据失败！");
        return false;
    }
    QString reply;
    if (!ReadData(reply)) {
        error = CriteriaFluke15XX::tr("读数据超时！");
        return false;
    }
    id = reply;
    return true;
}

bool CriteriaFluke15XX::SetProbe(QString, QString, double, double, double, double, double, double, double)
{
    // The readout keeps its own probe settings; only its mode and unit are set.
    bool written = false;
    for (const QString& command : m_model.probeCommands) {
        written = WriteData(command);
        if (!written)
            break;
    }
    return written;
}

bool CriteriaFluke15XX::ParseReading(const QString& line, double& value, QString& error)
{
    switch (Fluke15XXReading::parse(line, QStringLiteral("C"), value)) {
    case Fluke15XXReading::Result::Value:
        return true;
    case Fluke15XXReading::Result::OpenProbe:
        error = CriteriaFluke15XX::tr("探头异常！");
        break;
    case Fluke15XXReading::Result::NoNumber:
        // The readout answered, but not a reading: not the same fault as a
        // silent one.
        error = CriteriaFluke15XX::tr("返回值错误！");
        break;
    case Fluke15XXReading::Result::OtherUnit:
        error = CriteriaFluke15XX::tr("温度单位不符！");
        break;
    }
    return false;
}

bool CriteriaFluke15XX::askFallback(QString& reply, QString& error)
{
    const bool untried = !m_model.fallbackReadCommand.isEmpty() && m_readCommand != m_model.fallbackReadCommand;
    if (!untried) {
        error = CriteriaFluke15XX::tr("读数据超时！");
        return false;
    }
    // A line in answer to the other query may still be the usual query's
    // reply, arrived after its wait. Only a second answer proves the readout
    // knows the other query: a late reply comes once. Without it the line is
    // stale and the usual query stays.
    for (int asked = 0; asked < 2; ++asked) {
        if (!WriteData(m_model.fallbackReadCommand)) {
            error = CriteriaFluke15XX::tr("写数据失败！");
            return false;
        }
        if (!ReadData(reply)) {
            reply.clear();
            error = CriteriaFluke15XX::tr("读数据超时！");
            return false;
        }
    }
    m_readCommand = m_model.fallbackReadCommand;
    return true;
}

bool CriteriaFluke15XX::ReadTemperature(double& value, QString& error)
{
    if (!WriteData(m_readCommand)) {
        error = CriteriaFluke15XX::tr("写数据失败！");
        return false;
    }
    QString reply;
    if (!ReadData(reply)) {
        // The readout answered, out of step: it knows the query, and its
        // line is no reading.
        if (m_reader->lastFailure() == TextLineReader::Failure::OutOfStep) {
            error = TextLineReader::failureText(TextLineReader::Failure::OutOfStep);
            return false;
        }
        if (!askFallback(reply, error))
            return false;
    }
    if (!ParseReading(reply, value, error))
        return false;
    m_lastTicket = m_reader->holdReading();
    return true;
}

quint64 CriteriaFluke15XX::LastReadingTicket() const
{
    return m_lastTicket;
}

ReadingStep CriteriaFluke15XX::ReadingInStep(quint64 ticket) const
{
    return m_reader->stepOf(ticket);
}

bool CriteriaFluke15XX::SettleReadings()
{
    return m_reader->settle(QStringLiteral("*IDN?\r\n"), &ReplyNumber::isIdentity);
}
