#pragma once

#include "core/SimInstrument.h"

#include <QPair>
#include <QStringList>

class QTcpSocket;

// Stands between a driver and a simulator: served to the driver by a
// SimServer (over TCP or a pty) like any instrument, it passes every byte on
// to the simulator's TCP port and every byte back as it comes. Once armed,
// it sends the driver an earlier reply of the instrument's again (a late
// reply, a line sent twice) at a chosen question: just after the question,
// so that it arrives before the answer, or right after the answer, in one
// piece with it.
//
//   SimServer sim(new Sim1586A);  sim.listenTcp();
//   SimServer proxy(new StrayReplyProxy(sim.tcpPort()));  proxy.openPty(link);
//   proxy.as<StrayReplyProxy>()->arm({"DATA:READ?", 0, "DATA:POIN?", "0"});
class StrayReplyProxy : public SimInstrument
{
public:
    struct Stray
    {
        QString at;                // the question (its start) that brings it
        int letPass = 0;           // such questions passed on untouched first
        QString earlierTo;         // what is sent: the latest reply to a question starting so (empty: `at`)
        QString earlierText;       // ... that read so (empty: whatever it read)
        bool afterAnswer = false;  // right after the answer instead of before it
    };

    explicit StrayReplyProxy(quint16 simulatorPort);
    QString model() const override { return QStringLiteral("stray reply proxy"); }

    // Callable from any thread; replaces a stray still armed.
    void arm(const Stray& stray);
    // The lines sent again so far, oldest first; any thread.
    QStringList sent() const;

protected:
    void handleInput(QByteArray& buffer) override;

private:
    void fromSimulator();
    // The latest reply that `stray` names; null when there is none yet.
    QString earlier(const Stray& stray) const;

    quint16 m_port;
    QTcpSocket* m_simulator = nullptr;
    QByteArray m_question;      // the question arriving
    QString m_lastQuestion;     // the latest whole one
    QByteArray m_answer;        // the reply line arriving
    bool m_answerEndedInCr = false;
    QList<QPair<QString, QString>> m_replies; // (question, reply line)
    Stray m_stray;
    bool m_armed = false;
    QString m_afterAnswer;      // sent once the next reply line has passed (null: none)
    QStringList m_sent;
};
