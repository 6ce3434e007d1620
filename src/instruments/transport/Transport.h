#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

// One kind of link (serial port, TCP, Bluetooth LE) behind ToolComm. A
// transport is created by ToolComm in ToolComm's own thread, with ToolComm as
// parent, and its open/write/close are called only from that thread.
//
// received() and linkStateChanged() may be emitted from any thread (the
// Bluetooth LE stack calls back on threads of its own); ToolComm connects to
// them with direct connections and handles them under its mutex / atomic flag.
class Transport : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~Transport() override = default;

    // Blocks until the link is usable or has failed. `value` is the baud
    // rate, the TCP port or unused, depending on the kind.
    virtual bool open(const QString& address, int value) = 0;
    virtual void write(const QByteArray& bytes) = 0;
    virtual void close() = 0;

signals:
    void received(const QByteArray& bytes);
    // The peer dropped the link (false) or, for links that reconnect by
    // themselves, came back (true).
    void linkStateChanged(bool up);
};
