#include "transport/ToolComm.h"

#include "common/InstrumentLog.h"
#include "transport/ReceiveLimits.h"
#include "transport/SerialTransport.h"
#include "transport/TcpTransport.h"
#include "transport/ThreadIdle.h"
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
    return ReadPos == 0 ? DataBuffer : DataBuffer.mid(ReadPos);
}

void ToolComm::ClearData()
{
    QMutexLocker lock(&DataMutex);
    DataBuffer.clear();
    ReadPos = 0;
    Overflowed = false;
    Lost = 0;
    forgetStalls();
}

qint64 ToolComm::LostBytes() const
{
    QMutexLocker lock(&DataMutex);
    return Lost;
}

bool ToolComm::DropAll(char& last)
{
    QMutexLocker lock(&DataMutex);
    const bool any = Overflowed || ReadPos < DataBuffer.size();
    if (Overflowed)
        last = LastLost;
    else if (any)
        last = DataBuffer.back();
    DataBuffer.clear();
    ReadPos = 0;
    Overflowed = false;
    Lost = 0;
    forgetStalls();
    return any;
}

QByteArray ToolComm::TakeData(int count)
{
    QMutexLocker lock(&DataMutex);
    const int n = qBound(0, count, DataBuffer.size() - ReadPos);
    QByteArray head = DataBuffer.mid(ReadPos, n);
    takeStalls(n);
    ReadPos += n;
    dropTaken();
    return head;
}

bool ToolComm::TakeLine(bool skipLeadingLf, LineCut& cut)
{
    QMutexLocker lock(&DataMutex);
    cut = cutLine(DataBuffer.constData() + ReadPos, DataBuffer.size() - ReadPos, skipLeadingLf,
                  ReceiveLimits::MaxLineBytes);
    if (!cut.complete) {
        if (cut.tooLong) {
            takeStalls(cut.consumed);
            ReadPos += cut.consumed;
            dropTaken();
        }
        return false;
    }
    cut.stalled = takeStalls(cut.consumed);
    ReadPos += cut.consumed;
    dropTaken();
    return true;
}

bool ToolComm::TakeOverflow()
{
    QMutexLocker lock(&DataMutex);
    const bool was = Overflowed;
    Overflowed = false;
    Lost = 0;
    return was;
}

bool ToolComm::takeStalls(int count)
{
    if (Stalls.isEmpty())
        return false;
    const qint64 from = StreamEnd - (DataBuffer.size() - ReadPos);
    const qint64 to = from + count;
    bool inside = false;
    int forget = 0;
    for (; forget < Stalls.size() && Stalls.at(forget) < to; ++forget)
        inside = inside || Stalls.at(forget) > from;
    Stalls.remove(0, forget);
    return inside;
}

void ToolComm::forgetStalls()
{
    Stalls.clear();
}

void ToolComm::dropTaken()
{
    if (ReadPos >= DataBuffer.size()) {
        DataBuffer.clear();
        ReadPos = 0;
    } else if (ReadPos > 4096 && ReadPos * 2 > DataBuffer.size()) {
        DataBuffer.remove(0, ReadPos);
        ReadPos = 0;
    }
}

void ToolComm::Open_slots(const QString& type, const QString& address, int value)
{
    if (IsOpen())
        return;
    // A link the peer dropped is still held; a new open replaces it.
    freeTransport();
    CommType.store(None, std::memory_order_release);
    // What the old link left in the buffer (the head of a reply it never
    // finished) is no part of what the new one will send.
    {
        QMutexLocker lock(&DataMutex);
        DataBuffer.clear();
        ReadPos = 0;
        Overflowed = false;
        Lost = 0;
        Links.fetch_add(1, std::memory_order_acq_rel);
    }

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
    // Read first: this delivery's own work is no pause of the link.
    const qint64 idleNs = OpenLineIdleNs >= 0 ? ThreadIdle::nowNs() : -1;
    qCDebug(lcInstrumentWire).noquote() << "rx" << ReceiveLimits::logHead(bytes).toHex(' ');
    if (EmitMode.load(std::memory_order_acquire)) {
        emit Read_signals(bytes);
        return;
    }
    QMutexLocker lock(&DataMutex);
    if (bytes.isEmpty())
        return;
    if (Overflowed || DataBuffer.size() - ReadPos + qint64(bytes.size()) > ReceiveLimits::MaxBufferBytes) {
        if (!Overflowed)
            qCWarning(lcInstruments) << "receive buffer full, dropping what arrives:" << bytes.size() << "bytes";
        Overflowed = true;
        Lost += bytes.size();
        LastLost = bytes.back();
        return;
    }
    if (ReadPos > 0 && ReadPos * 2 > DataBuffer.size()) {
        DataBuffer.remove(0, ReadPos);
        ReadPos = 0;
    }
    // A line still open in the buffer whose bytes stopped for longer than
    // any link holds them up: what goes on now is no part of one reply.
    // Only the time this thread stood idle counts: bytes that came while it
    // was busy or waited for a processor came in one go with the rest.
    if (ReadPos < DataBuffer.size() && idleNs >= 0
        && idleNs - OpenLineIdleNs > qint64(ReceiveLimits::MaxLineStallMs) * 1000000) {
        const char last = DataBuffer.back();
        if (last != '\n' && last != '\r')
            Stalls.append(StreamEnd);
    }
    DataBuffer.append(bytes);
    StreamEnd += bytes.size();
    const char end = DataBuffer.back();
    const bool lineOpen = end != '\n' && end != '\r';
    lock.unlock();
    OpenLineIdleNs = lineOpen ? ThreadIdle::nowNs() : -1;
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
