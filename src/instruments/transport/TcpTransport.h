#pragma once

#include "transport/Transport.h"

#include <QHostAddress>
#include <QList>

class QTcpSocket;

// IPv4 TCP client. Labs put instruments on a subnet of their own, so the
// first attempts bind to the local addresses on the instrument's /24 before
// one unbound attempt; each attempt waits up to Timing::TcpConnectMs.
class TcpTransport : public Transport
{
    Q_OBJECT
public:
    using Transport::Transport;
    ~TcpTransport() override;

    bool open(const QString& address, int port) override;
    void write(const QByteArray& bytes) override;
    void close() override;

    // Local addresses to bind to, in order, for a dotted IPv4 text; the last
    // entry is always a null address (no binding). Empty when the text does
    // not have four parts.
    static QList<QHostAddress> bindCandidates(const QString& ip,
                                              const QList<QHostAddress>& localAddresses);

private:
    QTcpSocket* m_socket = nullptr;
};
