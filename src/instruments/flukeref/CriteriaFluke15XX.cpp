#include "flukeref/CriteriaFluke15XX.h"

#include "field/ReplyNumber.h"
#include "transport/TextLineReader.h"
#include "transport/ToolCommHost.h"

CriteriaFluke15XX::CriteriaFluke15XX(const Model& model)
    : m_model(model),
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
    return m_host->openWait(QStringLiteral("串口"), port, baud);
}

bool CriteriaFluke15XX::Close()
{
    return m_host->closeWait();
}

bool CriteriaFluke15XX::ReadData(QString& reply)
{
    return m_reader->readLine(reply);
}

bool CriteriaFluke15XX::WriteData(QString command)
{
    m_reader->setLastCommand(command);
    return m_host->send(command.toLatin1());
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
    if (line.trimmed().endsWith(QLatin1String("OL"))) {
        error = CriteriaFluke15XX::tr("探头异常！");
        return false;
    }
    if (!ReplyNumber::parse(line, value)) {
        error = CriteriaFluke15XX::tr("读数据超时！");
        return false;
    }
    return true;
}

bool CriteriaFluke15XX::ReadTemperature(double& value, QString& error)
{
    if (!WriteData(m_model.readCommand)) {
        error = CriteriaFluke15XX::tr("写数据失败！");
        return false;
    }
    QString reply;
    if (!ReadData(reply)) {
        error = CriteriaFluke15XX::tr("读数据超时！");
        return false;
    }
    return ParseReading(reply, value, error);
}
