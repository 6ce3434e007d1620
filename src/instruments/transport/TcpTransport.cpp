/*
 * Opens a TCP client to an IPv4 instrument. It first tries each local address that shares the
 * instrument's first three dotted parts, then tries once without binding. Each attempt is a
 * blocking connect with its own wait. The first socket that connects is kept, and its readyRead
 * and disconnected signals become received and linkStateChanged(false). close() detaches these
 * signals before tearing the socket down.
 */
#include "transport/TcpTransport.h"

#include "common/InstrumentLog.h"
#include "common/Timing.h"

#include <QNetworkInterface>
#include <QTcpSocket>

TcpTransport::~TcpTransport()
{
    close();
}

static bool firstThreeParts(const QString& ip, int out[3])
{
    const QStringList parts = ip.split('.');
    if (parts.size() != 4)
        return false;
    // Only the first three parts are compared, and the fourth is not read. A part that is not a
    // number becomes 0.
    for (int i = 0; i < 3; ++i)
        out[i] = parts[i].toInt();
    return true;
}

QList<QHostAddress> TcpTransport::bindCandidates(const QString& ip,
                                                 const QList<QHostAddress>& localAddresses)
{
    int want[3];
    if (!firstThreeParts(ip, want))
        return {};
    QList<QHostAddress> out;
    for (const QHostAddress& a : localAddresses) {
        int have[3];
        if (a.protocol() == QAbstractSocket::IPv4Protocol && firstThreeParts(a.toString(), have)
            && have[0] == want[0] && have[1] == want[1] && have[2] == want[2])
            out << a;
    }
    // The unbound attempt always comes last, after every local address in the same /24, so an
    // instrument reached through a router is still tried.
    out << QHostAddress();
    return out;
}

bool TcpTransport::open(const QString& address, int port)
{
    // Any earlier socket is closed first, so at most one socket is held at a time.
    close();
    // quint16(port) would wrap a wrong port around to another one (70000
    // gives 4464) and reach whatever listens there.
    if (port < 1 || port > 65535)
        return false;
    QList<QHostAddress> local;
    for (const QNetworkInterface& nif : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& e : nif.addressEntries())
            local << e.ip();
    const QList<QHostAddress> candidates = bindCandidates(address, local);
    if (candidates.isEmpty())
        return false;
    qCDebug(lcInstruments) << "TCP candidates:" << candidates.size();

    for (const QHostAddress& bindTo : candidates) {
        auto* socket = new QTcpSocket(this);
        if (!bindTo.isNull()) {
            qCDebug(lcInstruments) << "TCP bind:" << bindTo.toString();
            // Port 0 lets the system choose the local port; only the local address is fixed.
            socket->bind(bindTo, 0);
        }
        socket->connectToHost(address, quint16(port), QIODevice::ReadWrite, QAbstractSocket::AnyIPProtocol);
        // The thread blocks here for up to Timing::TcpConnectMs on each candidate, so the longest
        // possible wait grows with the number of candidates.
        if (socket->waitForConnected(Timing::TcpConnectMs)) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { emit received(socket->readAll()); });
            connect(socket, &QTcpSocket::disconnected, this, [this] { emit linkStateChanged(false); });
            m_socket = socket;
            return true;
        }
        // The socket that failed is deleted before the next candidate is tried. When every
        // candidate fails, m_socket stays null and write() does nothing.
        delete socket;
    }
    return false;
}

void TcpTransport::write(const QByteArray& bytes)
{
    if (!m_socket)
        return;
    m_socket->write(bytes);
    m_socket->flush();
}

void TcpTransport::close()
{
    if (!m_socket)
        return;
    QTcpSocket* socket = m_socket;
    m_socket = nullptr;
    // The signals are detached first, so that disconnectFromHost below does not report the link as
    // lost for a close the program asked for.
    socket->disconnect(this);
    socket->disconnectFromHost();
    socket->close();
    delete socket;
}
