#pragma once

#include "transport/Transport.h"

class QSerialPort;

// Serial port at the given baud rate, 8 data bits, no parity, 1 stop bit, no
// flow control. On Linux the address is a device path (/dev/ttyUSB0,
// /dev/pts/N or a link to one); a Windows name such as "COM3" fails to open.
class SerialTransport : public Transport
{
    Q_OBJECT
public:
    using Transport::Transport;
    ~SerialTransport() override;

    bool open(const QString& address, int baud) override;
    void write(const QByteArray& bytes) override;
    void close() override;

private:
    QSerialPort* m_port = nullptr;
};
