#include "field/Field.h"

#include "common/Clock.h"
#include "transport/TextLineReader.h"
#include "transport/ToolCommHost.h"

Field::Field()
    : QObject(nullptr),
      WriteFailedText(tr("写数据失败！")),
      m_host(std::make_unique<ToolCommHost>(this)),
      m_reader(std::make_unique<TextLineReader>(*m_host))
{
}

Field::~Field()
{
    m_reader.reset();
    m_host.reset();
}

bool Field::Open(QString port, int baud)
{
    return m_host->openWait(QStringLiteral("串口"), port, baud);
}

bool Field::Close()
{
    return m_host->closeWait();
}

bool Field::ReadData(QString& reply)
{
    // Every reply of a source is one line to one command: a line after it
    // shows the link out of step, the reply then maybe a stray one.
    return m_reader->readAnswer(reply);
}

quint64 Field::LastReadingTicket() const
{
    return m_lastTicket;
}

ReadingStep Field::ReadingInStep(quint64 ticket) const
{
    return m_reader->stepOf(ticket);
}

bool Field::SettleReadings()
{
    const QString question = ConfirmQuestion();
    return m_reader->settle(question, [this](const QString& line) { return IsConfirmAnswer(line); });
}

void Field::holdReading()
{
    m_lastTicket = m_reader->holdReading();
}

bool Field::answersInStep()
{
    // Proved without a question of its own: a set-up step is rare, and a
    // quiet wait then costs less than teaching every source's set-up a new
    // exchange.
    const quint64 ticket = m_reader->holdReading();
    m_reader->settle();
    return m_reader->stepOf(ticket) == ReadingStep::Confirmed;
}

QString Field::ConfirmQuestion() const
{
    return QString();
}

bool Field::IsConfirmAnswer(const QString&) const
{
    return false;
}

bool Field::WriteData(QString command)
{
    return m_reader->writeCommand(command);
}

QString Field::SetpointText(double setpoint)
{
    return QString::number(setpoint, 'f', 2);
}

void Field::Sleep(int ms)
{
    Clock::instance().sleepMs(ms);
}
