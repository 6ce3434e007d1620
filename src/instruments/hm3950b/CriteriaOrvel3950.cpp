/*
 * Drives the streaming thermometer through a ToolCommHost. The host's read signal feeds
 * ReadData_slots, which parses frames out of FrameBuffer into Readings, while ReadTemperature
 * polls Readings from a worker thread. Both sides take FrameMutex, which guards the buffer and the
 * list. Commands are hex text turned into bytes.
 */
#include "hm3950b/CriteriaOrvel3950.h"

#include "common/Clock.h"
#include "common/InstrumentLog.h"
#include "hm3950b/Hm3950bProtocol.h"
#include "transport/ToolComm.h"

#include <QMutexLocker>

CriteriaOrvel3950::CriteriaOrvel3950()
    : m_host(this)
{
    m_host.comm()->SetEmitMode(true);
    connect(m_host.comm(), &ToolComm::Read_signals, this, &CriteriaOrvel3950::ReadData_slots);
}

CriteriaOrvel3950::~CriteriaOrvel3950() = default;

bool CriteriaOrvel3950::Open(QString port, int baud)
{
    DeviceName = port;
    if (m_host.isOpen())
        return false;
    return m_host.openWait(QStringLiteral("蓝牙"), port, baud);
}

bool CriteriaOrvel3950::Close()
{
    if (!WriteData(Hm3950bProtocol::ClosingFrame()))
        qCDebug(lcInstruments) << "写入数据失败";
    Clock::instance().sleepMs(CommandPauseMs);
    return m_host.closeWait();
}

bool CriteriaOrvel3950::WriteData(QString command)
{
    {
        // Unparsed bytes are dropped before each command, but readings already parsed stay in
        // Readings.
        QMutexLocker lock(&FrameMutex);
        FrameBuffer.clear();
    }
    return m_host.send(QByteArray::fromHex(command.toLatin1()));
}

bool CriteriaOrvel3950::GetIDN(QString& id, QString&)
{
    id = DeviceName;
    return true;
}

bool CriteriaOrvel3950::SetProbe(QString, QString, double, double, double, double, double, double, double)
{
    Clock::instance().sleepMs(CommandPauseMs);
    return WriteData(Hm3950bProtocol::ProbeFrame());
}

bool CriteriaOrvel3950::ReadTemperature(double& value, QString& error)
{
    Clock& clock = Clock::instance();
    // Polls up to 1000 times at 10 ms, about 10 s, before the call fails.
    for (int i = 0; i < ReadPolls; ++i) {
        clock.sleepMs(ReadPollMs);
        QMutexLocker lock(&FrameMutex);
        if (!Readings.isEmpty()) {
            value = Readings.last();
            Readings.clear();
            return true;
        }
    }
    error = tr("3950通讯失败！");
    return false;
}

void CriteriaOrvel3950::ReadData_slots(QByteArray bytes)
{
    QMutexLocker lock(&FrameMutex);
    FrameBuffer.append(bytes);
    for (double reading : Hm3950bProtocol::TakeReadings(FrameBuffer)) {
        Readings << reading;
        // The 11th untaken reading empties the list, so a take right after that waits for the next
        // frame.
        if (Readings.size() > MaxReadings)
            Readings.clear();
    }
}
