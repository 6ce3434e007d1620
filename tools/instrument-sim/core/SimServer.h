#pragma once

#include "core/SimFaults.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

class QObject;
class QThread;
class SimInstrument;
class SimTcpEndpoint;
class SimPtyEndpoint;

// Runs one simulated instrument and its endpoints in a thread of its own, so
// that a driver may block the test thread while the simulator answers.
//
//   SimServer sim(createSimInstrument("7731B-VS"));
//   sim.listenTcp();                 // 127.0.0.1, free port: sim.tcpPort()
//   sim.openPty(dir + "/ttySIM");    // sim.ptyPath() is the link
//   sim.instrument()->setFaults(...);
class SimServer
{
public:
    explicit SimServer(SimInstrument* instrument); // takes ownership
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    bool listenTcp(const QHostAddress& host = QHostAddress::LocalHost, quint16 port = 0);
    quint16 tcpPort() const { return m_tcpPort; }
    QString tcpHost() const { return m_tcpHost; }

    bool openPty(const QString& linkPath = QString());
    // The link when one was asked for, else the slave device.
    QString ptyPath() const { return m_ptyPath; }

    SimInstrument* instrument() const { return m_instrument; }
    template <class T> T* as() const { return static_cast<T*>(m_instrument); }

    void setFaults(const SimFaults& faults);
    // See SimInstrument::setLinkDown.
    void setLinkDown(bool down);
    // See SimInstrument::setLinkSilent.
    void setLinkSilent(bool silent);
    QStringList requests() const;
    QStringList replies() const;
    void clearRequests();

private:
    QThread* m_thread;
    QObject* m_context; // lives in m_thread; target of the calls made there
    SimInstrument* m_instrument;
    SimTcpEndpoint* m_tcp = nullptr;
    SimPtyEndpoint* m_pty = nullptr;
    quint16 m_tcpPort = 0;
    QString m_tcpHost;
    QString m_ptyPath;
};
