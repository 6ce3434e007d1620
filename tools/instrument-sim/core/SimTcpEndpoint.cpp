/*
 * Accepts TCP clients for one instrument and keeps at most one. Each accepted socket replaces the
 * previous client; its reads go to feed() and the instrument's output is written to it. While the
 * link is down, new connections are aborted at once.
 */
#include "core/SimTcpEndpoint.h"

#include "core/SimInstrument.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

SimTcpEndpoint::SimTcpEndpoint(SimInstrument* instrument, QObject* parent)
    : QObject(parent), m_instrument(instrument), m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &SimTcpEndpoint::onNewConnection);
    // Output that arrives while no client is connected is discarded.
    connect(instrument, &SimInstrument::output, this, [this](const QByteArray& bytes) {
        if (m_client) {
            m_client->write(bytes);
            m_client->flush();
        }
    });
    connect(instrument, &SimInstrument::dropRequested, this, &SimTcpEndpoint::drop);
    instrument->addBacklogProbe([self = QPointer<SimTcpEndpoint>(this)] {
        return self && self->m_client ? self->m_client->bytesToWrite() : qint64(0);
    });
}

SimTcpEndpoint::~SimTcpEndpoint() = default;

bool SimTcpEndpoint::listen(const QHostAddress& host, quint16 port)
{
    return m_server->listen(host, port);
}

quint16 SimTcpEndpoint::serverPort() const
{
    return m_server->serverPort();
}

QHostAddress SimTcpEndpoint::serverAddress() const
{
    return m_server->serverAddress();
}

void SimTcpEndpoint::onNewConnection()
{
    while (QTcpSocket* s = m_server->nextPendingConnection()) {
        // Nothing gets through a link that is down.
        if (m_instrument->linkDown()) {
            s->abort();
            s->deleteLater();
            continue;
        }
        drop();
        m_client = s;
        // The guard ignores signals from a socket that has already been replaced or dropped.
        connect(s, &QTcpSocket::readyRead, this, [this, s] {
            if (s == m_client)
                m_instrument->feed(s->readAll());
        });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            if (s == m_client) {
                m_client = nullptr;
                m_instrument->resetInput();
            }
            s->deleteLater();
        });
    }
}

void SimTcpEndpoint::drop()
{
    if (!m_client)
        return;
    // m_client is cleared before abort. If abort raises disconnected, that handler finds s no
    // longer the client and does not reset the input a second time.
    QTcpSocket* s = m_client;
    m_client = nullptr;
    m_instrument->resetInput();
    s->abort();
    s->deleteLater();
}
