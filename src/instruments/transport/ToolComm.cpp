#include "transport/ToolComm.h"

#include "common/InstrumentLog.h"
#include "transport/SerialTransport.h"
#include "transport/TcpTransport.h"
#include "transport/Transport.h"
#ifdef HM_WITH_BLE
#include "transport/BleSeam.h"
#endif

#include <QMutexLocker>

// Constructing a transport leaves the process-wide Bluetooth state alone:
// every driver owns a ToolComm, and resetting that state here would break an
// open 3950B link whenever any other driver is created. Only a scan and an
// open start it afresh.
ToolComm::ToolComm(QObject* parent)
    : QObject(parent)
{
}

ToolComm::~ToolComm()
{
    freeTransport();
}

#ifdef HM_WITH_BLE
QStringList ToolComm::BleDeviceNames()
{
    return BleSeam::deviceNames();
}
#endif

QByteArray ToolComm::GetData() const
{
    QMutexLocker lock(&DataMutex);
    return DataHead == 0 ? DataBuffer : DataBuffer.mid(DataHead);
}

QByteArray ToolComm::PeekData(int maxBytes) const
{
    QMutexLocker lock(&DataMutex);
    return DataBuffer.mid(DataHead, maxBytes);
}

void ToolComm::ClearData()
{
    QMutexLocker lock(&DataMutex);
    DataBuffer.clear();
    DataHead = 0;
}

QByteArray ToolComm::TakeData(int count)
{
    QMutexLocker lock(&DataMutex);
    QByteArray head = DataBuffer.mid(DataHead, count);
    DataHead += head.size();
    if (DataHead >= DataBuffer.size()) {
        DataBuffer.clear();
        DataHead = 0;
    } else if (DataHead > 65536 && DataHead * 2 > DataBuffer.size()) {
        DataBuffer.remove(0, DataHead);
        DataHead = 0;
    }
    return head;
}

void ToolComm::Open_slots(const QString& type, const QString& address, int value)
{
    if (IsOpen())
        return;
    // A link the peer dropped is still held; a new open replaces it.
    freeTransport();
    CommType.store(None, std::memory_order_release);

    Transport* t = nullptr;
    int kind = None;
    if (type == QStringLiteral("串口")) {
        t = new SerialTransport(this);
        kind = Serial;
    } else if (type == QStringLiteral("网络")) {
        t = new TcpTransport(this);
        kind = Tcp;
    }
#ifdef HM_WITH_BLE
    else if (type == QStringLiteral("蓝牙")) {
        t = BleSeam::createTransport(this);
        kind = Ble;
    }
#endif
    if (!t)
        return;

    connect(t, &Transport::received, this, &ToolComm::deliver, Qt::DirectConnection);
    connect(t, &Transport::linkStateChanged, this, &ToolComm::linkState, Qt::DirectConnection);
    if (!t->open(address, value)) {
        delete t;
        return;
    }
    m_transport = t;
    CommType.store(kind, std::memory_order_release);
    OpenState.store(true, std::memory_order_release);
    qCDebug(lcInstruments) << "opened" << type << address << value;
}

void ToolComm::Write_slots(const QByteArray& bytes)
{
    if (!IsOpen() || !m_transport)
        return;
    qCDebug(lcInstrumentWire).noquote() << "tx" << bytes.toHex(' ');
    m_transport->write(bytes);
}

void ToolComm::Close_slots()
{
    freeTransport();
    CommType.store(None, std::memory_order_release);
    OpenState.store(false, std::memory_order_release);
}

void ToolComm::deliver(const QByteArray& bytes)
{
    qCDebug(lcInstrumentWire).noquote() << "rx" << bytes.toHex(' ');
    if (EmitMode.load(std::memory_order_acquire)) {
        emit Read_signals(bytes);
        return;
    }
    QMutexLocker lock(&DataMutex);
    DataBuffer.append(bytes);
}

void ToolComm::linkState(bool up)
{
    OpenState.store(up, std::memory_order_release);
}

void ToolComm::freeTransport()
{
    if (!m_transport)
        return;
    Transport* t = m_transport;
    m_transport = nullptr;
    t->disconnect(this);
    t->close();
    delete t;
}
