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

std::shared_ptr<std::atomic<bool>> ToolCommHost::afterRequests() const
{
    // The transport's thread takes what is posted to it in order.
    auto taken = std::make_shared<std::atomic<bool>>(false);
    QMetaObject::invokeMethod(
        m_comm, [taken] { taken->store(true, std::memory_order_release); }, Qt::QueuedConnection);
    return taken;
}

bool ToolCommHost::openWait(const QString& mode, const QString& address, int value)
{
    // A close the transport has not taken yet leaves the open flag up for a
    // link about to go: it tells of the link asked for only once this open
    // has been taken after it. Otherwise the open of a link still up is no
    // change, and the flag tells at once.
    const bool closing = m_closeTaken && !m_closeTaken->load(std::memory_order_acquire);
    QMetaObject::invokeMethod(m_driver, "Open_signals", Qt::DirectConnection,
                              Q_ARG(QString, mode), Q_ARG(QString, address), Q_ARG(int, value));
    const std::shared_ptr<std::atomic<bool>> taken = closing ? afterRequests() : nullptr;
    const auto opened = [&] { return (!taken || taken->load(std::memory_order_acquire)) && isOpen(); };
    Clock& clock = Clock::instance();
    for (int i = 0; i < Timing::OpenPolls && !opened(); ++i)
        clock.sleepMs(Timing::OpenPollMs);
    if (opened())
        return true;
    requestClose();
    return false;
}

void ToolCommHost::requestClose()
{
    QMetaObject::invokeMethod(m_driver, "Close_signals", Qt::DirectConnection);
    m_closeTaken = afterRequests();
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
