#include "transport/SerialTransport.h"

#include "common/InstrumentLog.h"
#include "common/Timing.h"

#include <QSerialPort>

SerialTransport::~SerialTransport()
{
    close();
}

bool SerialTransport::open(const QString& address, int baud)
{
    close();
    auto* port = new QSerialPort(this);
    port->setPortName(address);
    if (!port->open(QIODevice::ReadWrite)) {
        delete port;
        return false;
    }
    port->setBaudRate(baud, QSerialPort::AllDirections);
    port->setDataBits(QSerialPort::Data8);
    port->setFlowControl(QSerialPort::NoFlowControl);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    connect(port, &QSerialPort::readyRead, this, [this, port] { emit received(port->readAll()); });
    // An adapter pulled out, or a pseudo-terminal whose other side went away,
    // cannot come back by itself: the link is down. The port is closed so its
    // notifier stops reporting the hang-up over and over.
    connect(port, &QSerialPort::errorOccurred, this, [this, port](QSerialPort::SerialPortError e) {
        if (e != QSerialPort::ResourceError && e != QSerialPort::ReadError)
            return;
        qCDebug(lcInstruments) << "serial link lost:" << e;
        emit linkStateChanged(false);
        QMetaObject::invokeMethod(port, [port] { port->close(); }, Qt::QueuedConnection);
    });
    m_port = port;
    return true;
}

void SerialTransport::write(const QByteArray& bytes)
{
    if (m_port) {
        m_port->write(bytes);
        m_port->flush();
    }
}

void SerialTransport::close()
{
    if (!m_port)
        return;
    QSerialPort* port = m_port;
    m_port = nullptr;
    port->disconnect(this);
    // The last command before a close is often the one that matters most
    // ("stop heating"): it leaves the port, and what the driver of the port
    // still holds of it is not flushed away; only unread input is dropped.
    if (port->bytesToWrite() > 0)
        port->waitForBytesWritten(Timing::SerialDrainMs);
    port->clear(QSerialPort::Input);
    port->close();
    delete port;
}
