#include "core/SimInstrument.h"

#include <QMutexLocker>
#include <QPointer>
#include <QTimer>

SimInstrument::SimInstrument(QObject* parent)
    : QObject(parent)
{
}

SimInstrument::~SimInstrument() = default;

void SimInstrument::feed(const QByteArray& bytes)
{
    QList<QByteArray> out;
    SimFaults f;
    {
        QMutexLocker lock(&m_mutex);
        m_active = m_faults;
        f = m_active;
        m_input.append(bytes);
        const int before = m_requests.size();
        handleInput(m_input);
        out.swap(m_pending);
        m_answered += m_requests.size() - before;
        if (f.answerLimit >= 0 && m_answered > f.answerLimit)
            f.silent = true;
        if (f.dropConnection && m_requests.size() > before) {
            m_faults.dropConnection = false;
            m_input.clear();
            lock.unlock();
            emit dropRequested();
            return;
        }
    }
    if (f.silent)
        return;
    for (const QByteArray& r : out) {
        if (f.splitReplies && r.size() > 1) {
            const int half = r.size() / 2;
            sendPiece(r.left(half), f.delayMs);
            sendPiece(r.mid(half), f.delayMs + 20);
        } else {
            sendPiece(r, f.delayMs);
        }
    }
}

void SimInstrument::sendPiece(const QByteArray& bytes, int delayMs)
{
    // Pieces leave in the order they were made, as on a wire: a reply never
    // overtakes the held-back half of an earlier one.
    if (!m_sendClock.isValid())
        m_sendClock.start();
    const qint64 now = m_sendClock.elapsed();
    const qint64 at = qMax(now + qMax(delayMs, 0), m_lastSendAt);
    m_lastSendAt = at;
    if (m_outbox.isEmpty() && at <= now) {
        emit output(bytes);
        return;
    }
    m_outbox.append({bytes, at});
    if (m_outbox.size() == 1)
        scheduleOutbox();
}

void SimInstrument::scheduleOutbox()
{
    QPointer<SimInstrument> self(this);
    const qint64 wait = qMax<qint64>(0, m_outbox.first().at - m_sendClock.elapsed());
    QTimer::singleShot(int(wait), Qt::PreciseTimer, this, [self] {
        if (self)
            self->drainOutbox();
    });
}

void SimInstrument::drainOutbox()
{
    const qint64 now = m_sendClock.elapsed();
    while (!m_outbox.isEmpty() && m_outbox.first().at <= now)
        emit output(m_outbox.takeFirst().bytes);
    if (!m_outbox.isEmpty())
        scheduleOutbox();
}

void SimInstrument::resetInput()
{
    QMutexLocker lock(&m_mutex);
    m_input.clear();
}

SimFaults SimInstrument::faults() const
{
    QMutexLocker lock(&m_mutex);
    return m_faults;
}

void SimInstrument::setFaults(const SimFaults& faults)
{
    QMutexLocker lock(&m_mutex);
    m_faults = faults;
    m_answered = 0;
}

QStringList SimInstrument::requests() const
{
    QMutexLocker lock(&m_mutex);
    return m_requests;
}

void SimInstrument::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
}

void SimInstrument::reply(const QByteArray& bytes)
{
    m_pending.append(bytes);
}

void SimInstrument::recordRequest(const QString& request)
{
    m_requests.append(request);
}
