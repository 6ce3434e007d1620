/*
 * Connects a SimInstrument to a pseudo-terminal in the simulator's thread. Bytes readable on the
 * master go to feed(). Bytes from the instrument's output signal are queued and written as fast as
 * the master takes them. A drop request discards partial input and puts a new pty behind the same
 * link path. open() may be called again; it closes the previous pty first.
 */
#include "core/SimPtyEndpoint.h"

#include "core/SimInstrument.h"

#include <QFile>
#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

SimPtyEndpoint::SimPtyEndpoint(SimInstrument* instrument, QObject* parent)
    : QObject(parent), m_instrument(instrument)
{
    connect(instrument, &SimInstrument::output, this, [this](const QByteArray& bytes) {
        m_pendingOutput += bytes;
        flushOutput();
    });
    connect(instrument, &SimInstrument::dropRequested, this, &SimPtyEndpoint::drop);
    // The probe reports bytes queued but not yet written. Through the QPointer it reports 0 once
    // this endpoint is gone, since the instrument may outlive it.
    instrument->addBacklogProbe([self = QPointer<SimPtyEndpoint>(this)] {
        return self ? qint64(self->m_pendingOutput.size() - self->m_pendingPos) : qint64(0);
    });
}

SimPtyEndpoint::~SimPtyEndpoint()
{
    closePty();
    if (!m_linkPath.isEmpty())
        QFile::remove(m_linkPath);
}

bool SimPtyEndpoint::open(const QString& linkPath)
{
    closePty();
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
        return false;
    termios tio{};
    if (::tcgetattr(m_slave, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::tcsetattr(m_slave, TCSANOW, &tio);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slaveName = QString::fromLocal8Bit(name);
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SimPtyEndpoint::onReadable);
    m_writeNotifier = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier, &QSocketNotifier::activated, this, &SimPtyEndpoint::flushOutput);

    if (!linkPath.isEmpty()) {
        QFile::remove(linkPath);
        if (!QFile::link(m_slaveName, linkPath)) {
            closePty();
            return false;
        }
        m_linkPath = linkPath;
    }
    return true;
}

void SimPtyEndpoint::onReadable()
{
    char buf[4096];
    QByteArray got;
    // The master is non-blocking, so the loop reads until read reports no more data or an error.
    // It then hands everything gathered to feed() in one call.
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, int(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break;
    }
    if (!got.isEmpty())
        m_instrument->feed(got);
}

void SimPtyEndpoint::flushOutput()
{
    // Writing stops when the master takes no more, and the rest waits. The write notifier is
    // enabled only while bytes remain, so it does not fire with nothing to send.
    while (m_master >= 0 && m_pendingPos < m_pendingOutput.size()) {
        const ssize_t n = ::write(m_master, m_pendingOutput.constData() + m_pendingPos,
                                  size_t(m_pendingOutput.size() - m_pendingPos));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        m_pendingPos += n;
    }
    // A closed master counts as done, so its unsent output is discarded.
    const bool done = m_master < 0 || m_pendingPos >= m_pendingOutput.size();
    if (done) {
        m_pendingOutput.clear();
        m_pendingPos = 0;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(!done);
}

void SimPtyEndpoint::closePty()
{
    m_pendingOutput.clear();
    m_pendingPos = 0;
    delete m_writeNotifier;
    m_writeNotifier = nullptr;
    delete m_notifier;
    m_notifier = nullptr;
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
}

void SimPtyEndpoint::drop()
{
    // Partial input is discarded before reopening. The new pty gets a new slave name, and the
    // link, if one was made, is pointed at it.
    m_instrument->resetInput();
    const QString link = m_linkPath;
    open(link);
}
