#pragma once

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>
#include <atomic>

#include "transport/LineFraming.h"

class Transport;

// The byte pipe between one instrument driver and one instrument. It lives in
// a QThread of its own (see ToolCommHost); the driver reaches the three slots
// only through queued signals, reads the open flag and the kind without
// locking (both are atomic: the transport's thread writes them) and takes
// received bytes out of the buffer under the mutex. It knows no protocol.
//
// Kinds are named by the stored transport words: "串口" (serial port,
// SerialTransport), "网络" (TCP, TcpTransport) and "蓝牙" (Bluetooth LE,
// created through BleSeam::createTransport when built with HM_WITH_BLE; without
// it the port stays closed).
class ToolComm : public QObject
{
    Q_OBJECT
public:
    enum Kind { None = 0, Serial = 1, Tcp = 2, Ble = 3 };

    explicit ToolComm(QObject* parent = nullptr);
    ~ToolComm() override;

    bool IsOpen() const { return OpenState.load(std::memory_order_acquire); }
    int GetCommType() const { return CommType.load(std::memory_order_acquire); }

    QByteArray GetData() const;
    void ClearData();
    // Removes and returns the first `count` bytes of the receive buffer, so a
    // reader can take one reply and leave what follows it for the next read.
    QByteArray TakeData(int count);
    // Takes one text line (see cutLine) off the front of the receive buffer;
    // false, leaving the buffer alone, while no line end has arrived. Costs
    // the length of the line, not of the buffer, so a log that arrives in
    // one piece is taken apart line by line in linear time.
    // Looks at most ReceiveLimits::MaxLineBytes ahead: a longer line comes
    // back with `cut.tooLong`, its head taken off the buffer. A line whose
    // bytes stopped and went on comes back with `cut.stalled`.
    bool TakeLine(bool skipLeadingLf, LineCut& cut);
    // Whether bytes were dropped because the buffer held its limit
    // (ReceiveLimits::MaxBufferBytes) since the last call; clears the mark.
    // Once the limit is reached everything that arrives is dropped until the
    // mark is taken (or the buffer emptied), so the buffer never holds bytes
    // from both sides of a gap.
    bool TakeOverflow();
    // Bytes dropped at the limit since the mark was last cleared.
    qint64 LostBytes() const;
    // Empties the buffer and clears the overflow mark. False when nothing was
    // there to drop; else `last` is the latest byte lost: after an overflow
    // the last one dropped at the limit, otherwise the buffer's last.
    bool DropAll(char& last);
    void SetEmitMode(bool on) { EmitMode.store(on, std::memory_order_release); }
    // Counts the opens that replaced the link (an open of a link still up
    // changes nothing and is not counted). A reader that finds it changed
    // knows that whatever it remembers of the byte stream (a line cut in
    // two, echoes still to come) belongs to a link that is gone.
    quint64 LinkCount() const { return Links.load(std::memory_order_acquire); }

#ifdef HM_WITH_BLE
    static QStringList BleDeviceNames();
#endif

signals:
    void Read_signals(const QByteArray& bytes);

public slots:
    void Open_slots(const QString& type, const QString& address, int value);
    void Write_slots(const QByteArray& bytes);
    void Close_slots();

private:
    void deliver(const QByteArray& bytes);
    void linkState(bool up);
    void freeTransport();
    // Called with DataMutex held after bytes were taken.
    void dropTaken();
    // Called with DataMutex held: whether a stall lies inside the `count`
    // bytes from ReadPos on, forgetting those up to their end.
    bool takeStalls(int count);
    // Called with DataMutex held when the buffer is emptied.
    void forgetStalls();

    std::atomic<bool> OpenState{false};
    std::atomic<bool> EmitMode{false};
    std::atomic<int> CommType{None};
    std::atomic<quint64> Links{0};
    Transport* m_transport = nullptr;
    // Bytes before ReadPos were taken already. They are dropped in one move
    // once they make up half the buffer, instead of moving the rest of the
    // buffer for every reply taken.
    QByteArray DataBuffer;
    int ReadPos = 0;
    bool Overflowed = false;
    qint64 Lost = 0;
    char LastLost = 0;
    // Where bytes went on after stopping inside a line, as positions in the
    // stream of bytes appended (StreamEnd counts them), and, while the last
    // chunk left a line open, this thread's idle time (ThreadIdle) when it
    // was appended, else -1: the pause is one of the wire, which neither
    // the driver's clock (made fast in tests) nor a busy thread measures.
    // Only this thread touches OpenLineIdleNs.
    QVector<qint64> Stalls;
    qint64 StreamEnd = 0;
    qint64 OpenLineIdleNs = -1;
    mutable QMutex DataMutex;
};
