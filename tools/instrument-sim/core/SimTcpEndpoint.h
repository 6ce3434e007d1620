#pragma once

#include <QHostAddress>
#include <QObject>

class QTcpServer;
class QTcpSocket;
class SimInstrument;

// Serves one instrument on a TCP port; one client at a time (a new client
// replaces the old one, as a single-socket instrument would).
class SimTcpEndpoint : public QObject
{
    Q_OBJECT
public:
    SimTcpEndpoint(SimInstrument* instrument, QObject* parent = nullptr);
    ~SimTcpEndpoint() override;

    // Port 0 picks a free port; serverPort() tells which.
    bool listen(const QHostAddress& host, quint16 port);
    quint16 serverPort() const;
    QHostAddress serverAddress() const;

private:
    void onNewConnection();
    void drop();

    SimInstrument* m_instrument;
    QTcpServer* m_server;
    QTcpSocket* m_client = nullptr;
};
