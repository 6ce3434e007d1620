/*
 * Owns a thread, a context object living in it, and one instrument with its endpoints. Setup calls
 * run their work in that thread and block until it returns, so their results can be read straight
 * after. Fault, link and record calls go to the instrument directly from the caller's thread.
 */
#include "core/SimServer.h"

#include "core/SimInstrument.h"
#include "core/SimPtyEndpoint.h"
#include "core/SimTcpEndpoint.h"

#include <QMetaObject>
#include <QThread>

SimServer::SimServer(SimInstrument* instrument)
    : m_thread(new QThread), m_context(new QObject), m_instrument(instrument)
{
    m_instrument->moveToThread(m_thread);
    m_context->moveToThread(m_thread);
    m_thread->start();
}

SimServer::~SimServer()
{
    // Endpoints and instrument live in the simulator's thread: delete them there.
    QMetaObject::invokeMethod(m_context, [this] {
        delete m_tcp;
        delete m_pty;
        delete m_instrument;
    }, Qt::BlockingQueuedConnection);
    // The thread is stopped only after the blocking call has deleted everything that lives in it.
    m_thread->quit();
    m_thread->wait();
    delete m_context;
    delete m_thread;
}

bool SimServer::listenTcp(const QHostAddress& host, quint16 port)
{
    bool ok = false;
    // Capturing by reference is sound only because BlockingQueuedConnection waits for the lambda.
    // For the same reason this must not be called from the simulator's thread, where it would
    // deadlock.
    QMetaObject::invokeMethod(m_context, [&] {
        if (!m_tcp)
            m_tcp = new SimTcpEndpoint(m_instrument);
        ok = m_tcp->listen(host, port);
        m_tcpPort = m_tcp->serverPort();
        m_tcpHost = m_tcp->serverAddress().toString();
    }, Qt::BlockingQueuedConnection);
    return ok;
}

bool SimServer::openPty(const QString& linkPath)
{
    bool ok = false;
    QMetaObject::invokeMethod(m_context, [&] {
        if (!m_pty)
            m_pty = new SimPtyEndpoint(m_instrument);
        ok = m_pty->open(linkPath);
        m_ptyPath = linkPath.isEmpty() ? m_pty->devicePath() : linkPath;
    }, Qt::BlockingQueuedConnection);
    return ok;
}

void SimServer::setFaults(const SimFaults& faults)
{
    m_instrument->setFaults(faults);
}

void SimServer::setLinkDown(bool down)
{
    m_instrument->setLinkDown(down);
}

void SimServer::setLinkSilent(bool silent)
{
    m_instrument->setLinkSilent(silent);
}

QStringList SimServer::requests() const
{
    return m_instrument->requests();
}

void SimServer::clearRequests()
{
    m_instrument->clearRequests();
}

QStringList SimServer::replies() const
{
    return m_instrument->replies();
}
