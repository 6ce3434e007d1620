#pragma once

#include "transport/EchoQueue.h"

#include <QString>

class ToolCommHost;

// The text-line dialogue of a driver with its instrument: commands go out
// through writeCommand, replies come back one line per readLine (500 polls of
// 10 ms, and never longer than those 5 s of clock time, however much keeps
// arriving; at once when the link is known to be down, for nothing more
// comes on it), and what follows a line stays in the buffer for the next call,
// so a log download never merges lines. A line that repeats a command sent
// since the last reply was taken is the echo of an instrument in full-duplex
// mode and is skipped (see EchoQueue). Emptying the buffer before a command
// (or after a time-out) can cut a line in two; the rest of such a line is
// skipped as well. All of this holds for one link: a link opened anew (a
// reconnect) starts the reader afresh, for no rest or echo of the old link
// ever comes on it.
class TextLineReader
{
public:
    // Why the last readLine returned false.
    enum class Failure {
        None,
        EmptyLine,   // the instrument sent an empty line (the end of a log file)
        TimedOut,    // no whole line within the deadline
        LineTooLong, // a line longer than ReceiveLimits::MaxLineBytes
        Overflow,    // more arrived than the receive buffer holds
        LinkDown,    // the link is down and no whole line is left of it
        Broken,      // the line's bytes stopped and went on: no reply sent in one piece
    };

    explicit TextLineReader(ToolCommHost& host) : m_host(host) {}

    // Empties the receive buffer and hands the command to the transport when
    // it is open (the command write every text driver uses). True says only
    // that the bytes were handed over.
    bool writeCommand(const QString& command);
    // False for an empty line and on time-out (after the debug line
    // "读取失败：" with the head of the buffer, which is then emptied), for
    // a line too long or a full buffer, and for a line whose bytes stopped
    // inside it and went on (see ReceiveLimits::MaxLineStallMs): a reply cut
    // and finished by a line end, a digit or another line's tail would
    // otherwise pass for a reading. A line already received is taken
    // at once; the polls only wait for one still to come.
    bool readLine(QString& reply);
    // Whether the last readLine returned false for an empty line (the end an
    // instrument sends after a log file) rather than for a time-out.
    bool endedByEmptyLine() const { return m_failure == Failure::EmptyLine; }
    Failure lastFailure() const { return m_failure; }
    // The user-facing text of a failure; empty for None and EmptyLine.
    static QString failureText(Failure failure);

private:
    // Forgets the old link's cut line, pending CR and echoes once the
    // transport has opened a new one.
    void followLink();
    // Empties the receive buffer, noting how the bytes dropped ended.
    void dropBuffer();
    bool fail(Failure failure);

    ToolCommHost& m_host;
    EchoQueue m_echoes;
    bool m_skipLeadingLf = false;
    bool m_dropRest = false;
    Failure m_failure = Failure::None;
    quint64 m_link = 0; // ToolComm::LinkCount() of the link the state above belongs to
};
