#pragma once

#include "common/ReadingStep.h"
#include "transport/EchoQueue.h"
#include "transport/ReadingTickets.h"

#include <QString>

#include <array>
#include <functional>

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
// ever comes on it; only what was learnt of the instrument's answer time
// is kept.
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
        OutOfStep,   // a line came where no answer was due: which line answers which question is unknown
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
    // One line as the whole answer to the command just sent: readLine, and
    // then nothing may follow it (see nothingFollows). An exchange whose
    // command found a line waiting (foundUnread) is in doubt: its answer is
    // taken, so the next exchange starts in step, and refused (OutOfStep).
    bool readAnswer(QString& reply);
    // Whether the line just taken stood alone: nothing but its own line end
    // is already buffered after it. Nothing is waited for: a stray line that
    // came before the answer is caught by the proof of step (see
    // holdReading). False with the failure OutOfStep, the buffer emptied and
    // every Pending reading Refuted.
    bool nothingFollows();
    // The exchange after an answer, made at once, showing that the answer
    // was the instrument's own: `question` finds nothing unread waiting, and
    // the first line after it is one that `isItsAnswer` takes. Instruments
    // answer in order, so a line still owed for an earlier question (the
    // true answer behind a stray one) arrives before this one's answer.
    // Costs one exchange and no waiting beyond it. The answer is waited for
    // `waits` times as readLine waits, as long as the answer before it.
    // False for a line that is not its answer (the failure OutOfStep), for
    // one that breaks, and when nothing comes at all (lastFailure() TimedOut
    // or LinkDown): a link that went or fell silent right after the answer
    // proves nothing, and the true answer behind a stray line taken for it
    // may be what never came.
    bool confirmInStep(const QString& question, const std::function<bool(const QString&)>& isItsAnswer,
                       int waits = 1);
    // Whether the last writeCommand found bytes waiting that no read had
    // taken (an echo or the rest of a line end aside): a line where no
    // answer was due, so the exchange before it was out of step.
    bool foundUnread() const { return m_foundUnread; }
    // Whether the last readLine returned false for an empty line (the end an
    // instrument sends after a log file) rather than for a time-out.
    bool endedByEmptyLine() const { return m_failure == Failure::EmptyLine; }
    Failure lastFailure() const { return m_failure; }

    // Readings and the proof of step. The driver hands out the last answer
    // taken as a reading: a new ticket, Pending. A command that finds a line
    // waiting (or an answer followed by one) refutes every Pending reading.
    // One that finds nothing waiting proves them only when written late
    // enough after the last command that every answer owed had begun to
    // arrive (Timing::StepProofFloorMs, or longer for an instrument seen to
    // answer later): asked sooner, the true answer behind a stray one may
    // still be on its way, to be taken for the next answer, and the driver
    // would stay one exchange behind unseen. Even then they are Confirmed
    // only once that command's answer came alone (nothingFollows) and the
    // next command, as late, finds nothing waiting: an answer held up past
    // the allowance is taken for the next command's, and the true one then
    // waits at the command after. Nothing but a proof confirms. A link that goes (a read finds it down, a new link
    // follows) or falls silent (a read times out and nothing comes before
    // the next command or settle) before the proof refutes them; one
    // already Confirmed stays so.
    quint64 holdReading() { return m_tickets.issue(); }
    quint64 lastTicket() const { return m_tickets.last(); }
    ReadingStep stepOf(quint64 ticket) const { return m_tickets.step(ticket); }
    // Resolves every Pending reading now: by confirmInStep with `question`,
    // or with an empty question by waiting until the last command is old
    // enough (as above) and then finding nothing waiting, which asks the
    // instrument nothing and so cannot tell a link that fell silent from
    // one in step (for set-up read-backs, whose next exchange tells). False
    // only when the link failed (went, fell silent): the Pending readings
    // are then Refuted.
    bool settle(const QString& question = QString(),
                const std::function<bool(const QString&)>& isItsAnswer = nullptr);
    // How long after the last command a quiet command proves step.
    qint64 stepProofMs() const;
    // The user-facing text of a failure; empty for None and EmptyLine.
    static QString failureText(Failure failure);

private:
    // Forgets the old link's cut line, pending CR and echoes once the
    // transport has opened a new one.
    void followLink();
    // Empties the receive buffer, noting how the bytes dropped ended.
    void dropBuffer();
    // Whether the receive buffer holds anything a read has not taken, apart
    // from echoes still due and the LF of a line ended in CR.
    bool unreadWaiting();
    bool fail(Failure failure);
    bool settleQuietly();
    // Refutes every Pending reading, and forgets what was to prove them.
    void refuteAll();
    void learnStart(qint64 ms);

    ReadingTickets m_tickets;
    qint64 m_lastWriteAt = -1;     // Clock::monotonicMs() of the last command on this link
    // When the latest answers began, from their command, on every link.
    std::array<qint64, 8> m_recentStartsMs{};
    size_t m_nextStart = 0;
    // Pending readings up to this ticket wait for the answer to the last
    // command (0: none), and then, once it came clean and alone, for the
    // next quiet command (m_confirmAtQuiet), which confirms them.
    quint64 m_provesUpTo = 0;
    quint64 m_confirmAtQuiet = 0;
    bool m_unanswered = false;     // a read timed out and no line came since
    bool m_startOwed = false;      // the next readLine takes the last command's answer

    ToolCommHost& m_host;
    EchoQueue m_echoes;
    bool m_skipLeadingLf = false;
    bool m_dropRest = false;
    bool m_foundUnread = false;
    Failure m_failure = Failure::None;
    quint64 m_link = 0; // ToolComm::LinkCount() of the link the state above belongs to
};
