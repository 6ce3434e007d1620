#include "StrayReplyProxy.h"

#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpSocket>

namespace {
// Replies remembered for sending again: the latest of each kind is enough.
constexpr int kRemembered = 200;
}

StrayReplyProxy::StrayReplyProxy(quint16 simulatorPort) : m_port(simulatorPort) {}

void StrayReplyProxy::arm(const Stray& stray)
{
    QMutexLocker lock(&mutex());
    m_stray = stray;
    m_armed = true;
}

QStringList StrayReplyProxy::sent() const
{
    QMutexLocker lock(&mutex());
    return m_sent;
}

QString StrayReplyProxy::earlier(const Stray& stray) const
{
    const QString to = stray.earlierTo.isEmpty() ? stray.at : stray.earlierTo;
    for (int i = m_replies.size() - 1; i >= 0; --i) {
        const QPair<QString, QString>& r = m_replies.at(i);
        if (r.first.startsWith(to) && (stray.earlierText.isNull() || r.second == stray.earlierText))
            return r.second;
    }
    return QString();
}

void StrayReplyProxy::handleInput(QByteArray& buffer)
{
    // In the simulator's thread, under mutex(): the link to the simulator
    // is made there, at the driver's first bytes.
    if (!m_simulator) {
        m_simulator = new QTcpSocket(this);
        connect(m_simulator, &QTcpSocket::readyRead, this, &StrayReplyProxy::fromSimulator);
        m_simulator->connectToHost(QHostAddress::LocalHost, m_port);
        m_simulator->waitForConnected(5000);
    }
    m_simulator->write(buffer);
    m_simulator->flush();
    for (const char c : qAsConst(buffer)) {
        if (c != '\n' && c != '\r') {
            m_question.append(c);
            continue;
        }
        const QString line = QString::fromLatin1(m_question).trimmed();
        m_question.clear();
        if (line.isEmpty())
            continue;
        recordRequest(line);
        m_lastQuestion = line;
        if (!m_armed || !line.startsWith(m_stray.at))
            continue;
        if (m_stray.letPass > 0) {
            --m_stray.letPass;
            continue;
        }
        const QString again = earlier(m_stray);
        if (again.isNull())
            continue;
        m_armed = false;
        m_sent << again;
        if (m_stray.afterAnswer)
            m_afterAnswer = again;
        else
            // Goes out as this call returns: before the simulator's answer,
            // which comes back through this thread's event loop.
            reply(again.toLatin1() + "\r\n");
    }
    buffer.clear();
}

void StrayReplyProxy::fromSimulator()
{
    const QByteArray bytes = m_simulator->readAll();
    QByteArray out;
    {
        QMutexLocker lock(&mutex());
        for (const char c : bytes) {
            out.append(c);
            const bool end = c == '\r' || (c == '\n' && !m_answerEndedInCr);
            const bool lfOfCrLf = c == '\n' && m_answerEndedInCr;
            m_answerEndedInCr = c == '\r';
            if (lfOfCrLf) {
                if (!m_afterAnswer.isNull()) {
                    out.append(m_afterAnswer.toLatin1() + "\r\n");
                    m_afterAnswer = QString();
                }
                continue;
            }
            if (!end) {
                m_answer.append(c);
                continue;
            }
            m_replies.append({m_lastQuestion, QString::fromLatin1(m_answer)});
            if (m_replies.size() > kRemembered)
                m_replies.removeFirst();
            m_answer.clear();
            // A line ended in LF alone: the stray follows at once; one ended
            // in CR waits for its LF, which may come in the next piece.
            if (c == '\n' && !m_afterAnswer.isNull()) {
                out.append(m_afterAnswer.toLatin1() + "\r\n");
                m_afterAnswer = QString();
            }
        }
    }
    if (!out.isEmpty())
        emit output(out);
}
