#pragma once

#include "common/ReadingStep.h"
#include "transport/EchoQueue.h"
#include "transport/ReadingTickets.h"

#include <QHash>
#include <QString>

#include <array>
#include <deque>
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
    // that the bytes were handed over. With a `confirmQuestion` (the one
    // settle asks), it goes out in the same write: the instrument answers
    // both in order, and confirmAfterAnswer takes the second answer.
    bool writeCommand(const QString& command, const QString& confirmQuestion = QString());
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
    // Only an exchange whose answer no reading can pass for confirms them
    // (settle with a question, confirmAfterAnswer), once that answer came
    // in step after them and is the link's identity: timing proves nothing,
    // for an answer held up for an earlier question passes for the next
    // one's however late the next one is asked. For the same reason a
    // confirming question left unanswered past its wait leaves its answer
    // owed: the next confirming answer is taken for that one and proves
    // nothing. A link that goes (a read finds it down, a new link follows)
    // or falls silent (a read times out and nothing comes before the next
    // command or settle) before the proof refutes them; one already
    // Confirmed stays so.
    //
    // The link's identity is what its instrument answered that question
    // twice in a row, each asked on its own, with no line out of step
    // between them or right after the first: one stray line shaped like the
    // answer comes once, and taken for the identity it would refute every
    // later proof until the link was opened anew. Until the identity is
    // known, the readings an answer came in step after stay Pending, and
    // are Confirmed or Refuted once it is, as that answer equals it or not;
    // a command that finds a line waiting meanwhile refutes only the
    // readings no answer has come after yet.
    quint64 holdReading() { return m_tickets.issue(); }
    quint64 lastTicket() const { return m_tickets.last(); }
    ReadingStep stepOf(quint64 ticket) const { return m_tickets.step(ticket); }
    // Resolves every Pending reading now: by confirmInStep with `question`
    // (asked again while the link's identity is unknown: the link's first
    // settle costs one exchange more, more only after a stray line), or
    // with an empty question by waiting until the last command is old
    // enough (as above) and then finding nothing waiting, which asks the
    // instrument nothing and so cannot tell a link that fell silent from
    // one in step (for set-up read-backs, whose next exchange tells; it
    // leaves readings waiting for the link's identity waiting). False only
    // when the link failed (went, fell silent): the Pending readings are
    // then Refuted.
    bool settle(const QString& question = QString(),
                const std::function<bool(const QString&)>& isItsAnswer = nullptr);
    // After the answer to a command written with a confirming question has
    // been taken: the next line must be that question's answer, and nothing
    // may follow it. Then every Pending reading (one just handed out for
    // that answer included) is Confirmed, or, while the link's identity is
    // unknown, left Pending for the next confirming answer to decide (no
    // exchange more); otherwise they are Refuted and false comes back
    // (lastFailure() OutOfStep, TimedOut or LinkDown).
    bool confirmAfterAnswer(const QString& question, const std::function<bool(const QString&)>& isItsAnswer,
                            int waits = 1);
    // How long after the last command every answer owed has begun (a
    // settle without a question waits for it).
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
    // Every Pending reading Refuted, those waiting for the link's identity
    // included (the link went, or a settle must decide now).
    void refuteAll();
    // The Pending readings that no answer has come in step after Refuted,
    // and the answers towards the link's identity forgotten: two answers
    // alike tell it only with nothing out of step after the first.
    void refuteUnproved();
    quint64 provedUpTo() const { return m_unknownProofs.empty() ? 0 : m_unknownProofs.back().upTo; }
    // Whether `answer` can be a confirming answer to the question just
    // asked: one that `isItsAnswer` takes, and not one owed for an earlier
    // confirming question.
    bool takesAsConfirm(const QString& answer, const std::function<bool(const QString&)>& isItsAnswer);
    // A confirming answer that came in step, against the link's identity.
    enum class Identity { Same, Other, Unknown };
    Identity judge(const QString& question, const QString& answer);
    // Decides the readings waiting for an identity now known.
    void decideUnknownProofs();
    void learnStart(qint64 ms);

    ReadingTickets m_tickets;
    qint64 m_lastWriteAt = -1;     // Clock::monotonicMs() of the last command on this link
    // When the latest answers began, from their command, on every link.
    std::array<qint64, 8> m_recentStartsMs{};
    size_t m_nextStart = 0;
    // The link's identity: the answer each confirming question got twice in
    // a row on this link.
    QHash<QString, QString> m_confirmAnswers;
    // While it is unknown: the latest answer to the question.
    QHash<QString, QString> m_latestAnswers;
    // Readings up to `upTo` that `answer` came in step after, oldest first,
    // waiting for the identity.
    struct UnknownProof
    {
        QString question;
        QString answer;
        quint64 upTo;
    };
    std::deque<UnknownProof> m_unknownProofs;
    // A settle asks at most this often while the identity is not known (a
    // stray line at the first answer costs four, at the second five), and
    // at most this many answers' readings wait for it.
    static constexpr int MostIdentityAsks = 6;
    static constexpr size_t MostUnknownProofs = 4;
    // A confirming question is out whose answer no read has taken; one
    // went unanswered and its answer may still come.
    bool m_confirmAsked = false;
    bool m_confirmOwed = false;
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
