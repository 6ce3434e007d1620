#include "transport/ToolCommHost.h"

#include "common/Clock.h"
#include "common/Timing.h"
#include "transport/ToolComm.h"

#include <QMetaObject>
#include <QThread>

ToolCommHost::ToolCommHost(QObject* driver)
    : m_driver(driver), m_comm(new ToolComm), m_thread(new QThread)
{
    m_comm->moveToThread(m_thread);
    QObject::connect(driver, SIGNAL(Open_signals(QString, QString, int)),
                     m_comm, SLOT(Open_slots(QString, QString, int)));
    QObject::connect(driver, SIGNAL(Write_signals(QByteArray)), m_comm, SLOT(Write_slots(QByteArray)));
    QObject::connect(driver, SIGNAL(Close_signals()), m_comm, SLOT(Close_slots()));
    QObject::connect(m_thread, &QThread::finished, m_comm, &QObject::deleteLater);
    m_thread->start(QThread::InheritPriority);
}

ToolCommHost::~ToolCommHost()
{
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

bool ToolCommHost::isOpen() const
{
    return m_comm->IsOpen();
}

bool ToolCommHost::openWait(const QString& mode, const QString& address, int value)
{
    QMetaObject::invokeMethod(m_driver, "Open_signals", Qt::DirectConnection,
                              Q_ARG(QString, mode), Q_ARG(QString, address), Q_ARG(int, value));
    Clock& clock = Clock::instance();
    for (int i = 0; i < Timing::OpenPolls && !isOpen(); ++i)
        clock.sleepMs(Timing::OpenPollMs);
    if (isOpen())
        return true;
    requestClose();
    return false;
}

void ToolCommHost::requestClose()
{
    QMetaObject::invokeMethod(m_driver, "Close_signals", Qt::DirectConnection);
}

bool ToolCommHost::closeWait()
{
    requestClose();
    Clock& clock = Clock::instance();
    for (int i = 0; i < Timing::OpenPolls && isOpen(); ++i)
        clock.sleepMs(Timing::OpenPollMs);
    return !isOpen();
}

bool ToolCommHost::send(const QByteArray& bytes)
{
    m_comm->ClearData();
    if (!isOpen())
        return false;
    QMetaObject::invokeMethod(m_driver, "Write_signals", Qt::DirectConnection, Q_ARG(QByteArray, bytes));
    return true;
}
