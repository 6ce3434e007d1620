#include "transport/TextLineReader.h"

#include "common/Clock.h"
#include "common/InstrumentLog.h"
#include "common/Timing.h"
#include "transport/LineFraming.h"
#include "transport/ReceiveLimits.h"
#include "transport/ToolComm.h"
#include "transport/ToolCommHost.h"

#include <QCoreApplication>

#include <algorithm>


void TextLineReader::followLink()
{
    const quint64 link = m_host.comm()->LinkCount();
    if (link == m_link)
        return;
    // Left as it was, a line cut when the old link died would make the
    // first whole reply of the new one read as its rest and be dropped: a
    // reconnect whose first exchange (the panel lock) then fails.
    m_link = link;
    m_echoes.clear();
    m_skipLeadingLf = false;
    m_dropRest = false;
    // The proof the old link's readings waited for can no longer come: the
    // true answer behind a stray line taken for one went with that link.
    if (m_tickets.anyPending())
        qCWarning(lcInstruments) << "readings of a link that went refused: it never showed itself in step after them";
    refuteAll();
    m_unanswered = false;
    m_lastWriteAt = -1;
    m_startOwed = false;
    // Another link may reach another instrument.
    m_confirmAnswers.clear();
    m_latestAnswers.clear();
    m_confirmAsked = false;
    m_confirmOwed = false;
    // The answer times learnt stay: the instrument answers as slowly on its new
    // link, and a shorter allowance would take the true answer behind a
    // stray line, still on its way, for the next one's.
}

void TextLineReader::refuteAll()
{
    m_tickets.refutePending();
    m_unknownProofs.clear();
}

void TextLineReader::refuteUnproved()
{
    // An answer that came in step after the readings before it stays their
    // proof, whatever comes later: only the link's identity decides them.
    m_tickets.refuteAfter(provedUpTo());
    // But it is no answer the identity may be learnt from: the line that
    // showed the link out of step may be the true answer behind it, and a
    // twin of that stray coming later would otherwise make two answers
    // alike, setting an identity that refutes every later proof.
    m_latestAnswers.clear();
}

bool TextLineReader::takesAsConfirm(const QString& answer, const std::function<bool(const QString&)>& isItsAnswer)
{
    if (!isItsAnswer(answer))
        return false;
    m_confirmAsked = false;
    // A confirming question went unanswered before: its answer, held up
    // past its wait, comes before this one's and is made exactly like it.
    // It is taken as that one, and proves nothing.
    if (m_confirmOwed) {
        m_confirmOwed = false;
        qCWarning(lcInstruments).noquote() << "confirming answer owed for an earlier question refused:" << answer.left(80);
        return false;
    }
    return true;
}

TextLineReader::Identity TextLineReader::judge(const QString& question, const QString& answer)
{
    // The same question has one answer on a link: a line made like the
    // answer (an earlier one sent again with other digits) is none.
    const QString text = answer.trimmed();
    const auto known = m_confirmAnswers.constFind(question);
    if (known != m_confirmAnswers.constEnd())
        return *known == text ? Identity::Same : Identity::Other;
    // Not known yet: one line alone may be a stray one, the true answer
    // still on its way behind it. Two answers alike, each to a question of
    // its own, are the instrument's.
    const auto latest = m_latestAnswers.constFind(question);
    if (latest != m_latestAnswers.constEnd() && *latest == text) {
        m_confirmAnswers.insert(question, text);
        m_latestAnswers.remove(question);
        decideUnknownProofs();
        return Identity::Same;
    }
    if (latest != m_latestAnswers.constEnd())
        qCWarning(lcInstruments).noquote() << "answers to" << question.trimmed() << "differ:" << latest->left(80) << "then"
                                           << text.left(80) << "- the link's identity is not known yet";
    m_latestAnswers.insert(question, text);
    const quint64 last = m_tickets.last();
    if (last > provedUpTo() && m_tickets.step(last) == ReadingStep::Pending) {
        m_unknownProofs.push_back({question, text, last});
        // Answers that never agree: the oldest readings waiting give up
        // rather than wait for ever.
        while (m_unknownProofs.size() > MostUnknownProofs) {
            m_tickets.refuteUpTo(m_unknownProofs.front().upTo);
            m_unknownProofs.pop_front();
        }
    }
    return Identity::Unknown;
}

void TextLineReader::decideUnknownProofs()
{
    while (!m_unknownProofs.empty()) {
        const UnknownProof& proof = m_unknownProofs.front();
        const auto known = m_confirmAnswers.constFind(proof.question);
        if (known == m_confirmAnswers.constEnd())
            return;
        if (*known == proof.answer) {
            m_tickets.confirmUpTo(proof.upTo);
        } else {
            qCWarning(lcInstruments).noquote() << "readings proved by" << proof.answer.left(80)
                                               << "refused: it is not the link's identity";
            m_tickets.refuteUpTo(proof.upTo);
        }
        m_unknownProofs.pop_front();
    }
}

bool TextLineReader::confirmAfterAnswer(const QString& question, const std::function<bool(const QString&)>& isItsAnswer,
                                        int waits)
{
    QString answer;
    const bool cutBefore = m_dropRest;
    for (int wait = 1; !readLine(answer); ++wait) {
        const bool partCame = m_dropRest && !cutBefore;
        if (m_failure == Failure::TimedOut && !partCame && wait < waits)
            continue;
        qCWarning(lcInstruments).noquote() << "no answer to" << question.trimmed() << "after an answer";
        refuteUnproved();
        return false;
    }
    if (!takesAsConfirm(answer, isItsAnswer)) {
        qCWarning(lcInstruments).noquote() << "answer out of step with" << question.trimmed() << "refused:" << answer.left(80);
        dropBuffer();
        refuteUnproved();
        return fail(Failure::OutOfStep);
    }
    // Judged only once it stood alone: a line right behind it may be the
    // true answer, it a stray one.
    if (!nothingFollows())
        return false;
    switch (judge(question, answer)) {
    case Identity::Same:
        m_tickets.confirmAfter(provedUpTo());
        return true;
    case Identity::Unknown:
        // The next confirming answer decides, with the read it rides on.
        return true;
    case Identity::Other:
        break;
    }
    qCWarning(lcInstruments).noquote() << "answer out of step with" << question.trimmed() << "refused:" << answer.left(80);
    refuteUnproved();
    return fail(Failure::OutOfStep);
}

qint64 TextLineReader::stepProofMs() const
{
    const qint64 longest = *std::max_element(m_recentStartsMs.cbegin(), m_recentStartsMs.cend());
    return qBound<qint64>(Timing::StepProofFloorMs, longest * 3 / 2 + 2 * Timing::LinePollMs, Timing::StepProofCapMs);
}

void TextLineReader::learnStart(qint64 ms)
{
    // The slowest of the latest answers: one answer held up once would
    // otherwise keep a quiet settle waiting its longest for the rest of the
    // link's life.
    m_recentStartsMs[m_nextStart] = ms;
    m_nextStart = (m_nextStart + 1) % m_recentStartsMs.size();
}

bool TextLineReader::writeCommand(const QString& command, const QString& confirmQuestion)
{
    followLink();
    const qint64 now = Clock::instance().monotonicMs();
    // Read before the look, as readLine does.
    const bool down = !m_host.comm()->IsOpen();
    m_foundUnread = unreadWaiting();
    if (m_foundUnread || down || m_unanswered) {
        // A line where none was due, a link that went, or a question before
        // that went unanswered: nothing can show the readings in step now.
        refuteUnproved();
    }
    // A confirming question whose answer no read took, nor a look found
    // waiting, may still be answered: that answer would pass for the next
    // confirming question's.
    if (m_confirmAsked && !m_foundUnread)
        m_confirmOwed = true;
    m_confirmAsked = !confirmQuestion.isEmpty();
    m_unanswered = false;
    m_echoes.sent(command);
    if (!confirmQuestion.isEmpty())
        m_echoes.sent(confirmQuestion);
    dropBuffer();
    m_lastWriteAt = now;
    m_startOwed = true;
    return m_host.send((command + confirmQuestion).toLatin1());
}

bool TextLineReader::unreadWaiting()
{
    ToolComm* comm = m_host.comm();
    if (comm->LostBytes() > 0)
        return true;
    // Whole lines are looked at as a read would take them; they are dropped
    // all the same.
    QByteArray unread;
    LineCut cut;
    QByteArray rest;
    // The link's thread goes on filling the buffer: a line that became
    // whole after the last look for whole lines (an echo's end and the
    // next echo's start) is looked at as a line, not as a rest that no
    // echo can be. A few looks: a link that keeps sending is in doubt.
    for (int look = 0; look < 3; ++look) {
        while (comm->TakeLine(m_skipLeadingLf, cut)) {
            m_skipLeadingLf = cut.endedWithBareCr;
            if (m_dropRest) {
                m_dropRest = false;
                continue;
            }
            if (!m_echoes.isEcho(QString::fromUtf8(cut.line)))
                unread += cut.line + '\n';
        }
        rest = comm->GetData();
        if (m_skipLeadingLf && rest.startsWith('\n'))
            rest.remove(0, 1);
        if (cut.tooLong || (!rest.contains('\n') && !rest.contains('\r')))
            break;
    }
    if (cut.tooLong || (!rest.isEmpty() && !m_echoes.mayBeEcho(QString::fromUtf8(rest))))
        unread += rest.isEmpty() ? QByteArray("?") : rest;
    if (unread.isEmpty())
        return false;
    // Its answer may have been among the lines dropped.
    m_confirmAsked = false;
    qCWarning(lcInstruments).noquote() << "line where no answer was due dropped before a command:"
                                       << QString::fromUtf8(ReceiveLimits::logHead(unread));
    return true;
}

bool TextLineReader::readAnswer(QString& reply)
{
    const bool inDoubt = m_foundUnread;
    if (!readLine(reply) || !nothingFollows())
        return false;
    if (inDoubt) {
        qCWarning(lcInstruments).noquote() << "answer after a line where none was due refused:" << reply.left(80);
        return fail(Failure::OutOfStep);
    }
    return true;
}

bool TextLineReader::nothingFollows()
{
    ToolComm* comm = m_host.comm();
    // Looked at once: the link's thread goes on filling the buffer, and the
    // LF of an answer cut after its CR, arriving between two looks, would
    // be found following the answer as a line of its own.
    QByteArray after = comm->GetData();
    if (m_skipLeadingLf && after.startsWith('\n')) {
        comm->TakeData(1);
        after.remove(0, 1);
        m_skipLeadingLf = false;
    }
    if (after.isEmpty() && comm->LostBytes() == 0)
        return true;
    qCWarning(lcInstruments).noquote() << "answer followed by more refused:" << QString::fromUtf8(ReceiveLimits::logHead(after));
    dropBuffer();
    refuteUnproved();
    return fail(Failure::OutOfStep);
}

bool TextLineReader::settle(const QString& question, const std::function<bool(const QString&)>& isItsAnswer)
{
    followLink();
    if (!m_tickets.anyPending())
        return true;
    // A link that went, or fell silent after the readings, never showed
    // them in step.
    if (!m_host.comm()->IsOpen() || m_unanswered) {
        refuteAll();
        return false;
    }
    if (question.isEmpty())
        return settleQuietly();
    // Asked again while the link's identity is not known: twice where no
    // stray line comes, a few times more where one does.
    for (int asked = 1;; ++asked) {
        Identity identity = Identity::Other;
        const auto inStep = [&](const QString& line) {
            if (!takesAsConfirm(line, isItsAnswer))
                return false;
            identity = judge(question, line);
            return identity != Identity::Other;
        };
        if (confirmInStep(question, inStep)) {
            if (identity == Identity::Same) {
                m_tickets.confirmAfter(provedUpTo());
                return true;
            }
        } else {
            refuteUnproved();
            if (m_failure == Failure::TimedOut || m_failure == Failure::LinkDown) {
                refuteAll();
                return false;
            }
            // The question's own answer is still owed, behind the line taken
            // for it: the link is left in step for the next exchange.
            if (!settleQuietly()) {
                refuteAll();
                return false;
            }
            if (m_confirmAnswers.contains(question))
                return true;
        }
        if (asked >= MostIdentityAsks) {
            qCWarning(lcInstruments).noquote() << "no two answers to" << question.trimmed()
                                               << "alike: readings waiting for the link's identity refused";
            refuteAll();
            return true;
        }
    }
}

bool TextLineReader::settleQuietly()
{
    ToolComm* comm = m_host.comm();
    Clock& clock = Clock::instance();
    for (;;) {
        // Read before the look, as readLine does.
        const bool down = !comm->IsOpen();
        // Whatever comes until every answer owed has begun is dropped, so
        // the next exchange starts in step.
        if (unreadWaiting()) {
            dropBuffer();
            refuteUnproved();
        }
        if (down) {
            refuteAll();
            return false;
        }
        // Readings an answer came in step after wait for the link's
        // identity: no quiet wait decides them.
        if (m_lastWriteAt < 0 || clock.monotonicMs() - m_lastWriteAt >= stepProofMs()) {
            m_tickets.confirmAfter(provedUpTo());
            return true;
        }
        clock.sleepMs(Timing::LinePollMs);
    }
}

bool TextLineReader::confirmInStep(const QString& question, const std::function<bool(const QString&)>& isItsAnswer,
                                   int waits)
{
    const bool sent = writeCommand(question);
    m_confirmAsked = sent;
    if (m_foundUnread)
        return fail(Failure::OutOfStep);
    if (!sent) {
        qCWarning(lcInstruments).noquote() << "link closed after an answer, before" << question.trimmed();
        return fail(Failure::LinkDown);
    }
    QString answer;
    const bool cutBefore = m_dropRest;
    for (int wait = 1; !readLine(answer); ++wait) {
        // Part of a line came and was dropped at the time-out: something
        // followed the answer.
        const bool partCame = m_dropRest && !cutBefore;
        if (m_failure == Failure::TimedOut && !partCame && wait < waits)
            continue;
        // Nothing came after the answer before the link went or fell
        // silent: nothing shows it in step either, and the true answer
        // behind a stray line may be what never came.
        if ((m_failure == Failure::TimedOut && !partCame) || m_failure == Failure::LinkDown)
            qCWarning(lcInstruments).noquote() << "no answer to" << question.trimmed() << "after an answer";
        return false;
    }
    m_failure = Failure::None;
    if (!isItsAnswer(answer)) {
        qCWarning(lcInstruments).noquote() << "answer out of step with" << question.trimmed() << "refused:" << answer.left(80);
        return fail(Failure::OutOfStep);
    }
    m_confirmAsked = false;
    return true;
}

void TextLineReader::dropBuffer()
{
    // The last byte lost decides: after an overflow the last one dropped at
    // the limit, not the buffer's.
    char last = 0;
    if (!m_host.comm()->DropAll(last))
        return;
    m_skipLeadingLf = last == '\r';
    // The buffer was emptied in the middle of a line (an echo or a late reply
    // still arriving). The rest of it, when it comes, would read as a line of
    // its own, and "56" cut off "23.456" is no reply to anything sent later.
    m_dropRest = last != '\r' && last != '\n';
}

QString TextLineReader::failureText(Failure failure)
{
    switch (failure) {
    case Failure::TimedOut:
        return QCoreApplication::translate("TextLineReader", "仪器应答超时！");
    case Failure::LineTooLong:
        return QCoreApplication::translate("TextLineReader", "仪器发送的一行过长，已拒绝！");
    case Failure::Overflow:
        return QCoreApplication::translate("TextLineReader", "仪器发送的数据超出接收缓冲区，已拒绝！");
    case Failure::LinkDown:
        return QCoreApplication::translate("TextLineReader", "仪器连接已断开！");
    case Failure::Broken:
        return QCoreApplication::translate("TextLineReader", "仪器应答中途停顿后续传，已拒绝！");
    case Failure::OutOfStep:
        return QCoreApplication::translate("TextLineReader", "仪器应答与所发命令错位，已拒绝！");
    case Failure::None:
    case Failure::EmptyLine:
        break;
    }
    return QString();
}

bool TextLineReader::fail(Failure failure)
{
    m_failure = failure;
    return false;
}

bool TextLineReader::readLine(QString& reply)
{
    followLink();
    ToolComm* comm = m_host.comm();
    Clock& clock = Clock::instance();
    m_failure = Failure::None;
    // Each poll costs at most one line's worth of looking (the line limit),
    // and lines that are skipped (echoes, rests of cut lines) count against
    // the clock and against the buffer's size: a device that keeps sending
    // them cannot hold the exchange open past its time.
    const qint64 deadline = clock.monotonicMs() + qint64(Timing::LinePolls) * Timing::LinePollMs;
    qint64 skippedBytes = 0;
    bool overdue = false;
    // When the answer to the last command began to arrive: the first bytes
    // seen after whatever was skipped (an echo comes at once).
    const bool measure = m_startOwed;
    m_startOwed = false;
    qint64 startedAt = -1;
    bool startKnown = true;
    // Looks before each of the 500 sleeps and once after the last, so the
    // whole wait stays 500 x 10 ms while a line that is already there costs
    // no sleep at all.
    for (int poll = 0; !overdue; ++poll) {
        // Read before the look: what a link delivered before it went down is
        // in the buffer once its fall is seen.
        const bool down = !comm->IsOpen();
        LineCut cut;
        while (comm->TakeLine(m_skipLeadingLf, cut)) {
            m_skipLeadingLf = cut.endedWithBareCr;
            if (m_dropRest) {
                m_dropRest = false;
            } else {
                const QString text = QString::fromUtf8(cut.line);
                if (!m_echoes.isEcho(text)) {
                    if (cut.stalled) {
                        qCWarning(lcInstruments).noquote()
                            << "line that stopped and went on refused:" << QString::fromUtf8(ReceiveLimits::logHead(cut.line));
                        return fail(Failure::Broken);
                    }
                    if (text.isEmpty())
                        return fail(Failure::EmptyLine);
                    m_echoes.clear();
                    reply = text;
                    // A line already whole at the first look came at some
                    // time since the command (a fetch after the other
                    // instruments' reads): counting it as coming now would
                    // make the link's answer time grow with the work done
                    // between, until no later command could prove the link
                    // and every reading stayed held.
                    if (measure && startKnown && m_lastWriteAt >= 0 && (startedAt >= 0 || poll > 0)) {
                        const qint64 start = (startedAt < 0 ? clock.monotonicMs() : startedAt) - m_lastWriteAt;
                        learnStart(start);
                    }
                    // The link carries answers: not silent.
                    m_unanswered = false;
                    return true;
                }
            }
            startedAt = -1;
            skippedBytes += cut.consumed;
            if (skippedBytes > ReceiveLimits::MaxBufferBytes || clock.monotonicMs() > deadline) {
                overdue = true;
                break;
            }
        }
        // Bytes were lost: nothing in the buffer can be trusted. What comes
        // next is the rest of a line only when the lost bytes ended inside
        // one; when they ended at a line end, the next line is whole.
        if (comm->LostBytes() > 0) {
            dropBuffer();
            return fail(Failure::Overflow);
        }
        if (cut.tooLong) {
            // Its head is gone; the rest, up to its end, goes too.
            m_dropRest = true;
            m_skipLeadingLf = false;
            qCWarning(lcInstruments) << "line longer than" << ReceiveLimits::MaxLineBytes << "bytes refused";
            return fail(Failure::LineTooLong);
        }
        if (overdue || poll == Timing::LinePolls)
            break;
        if (startedAt < 0 && !comm->GetData().isEmpty()) {
            startedAt = clock.monotonicMs();
            // Part of the answer there at the first look began at some
            // time since the command, as a whole one did: its start tells
            // only a bound, which would make the allowance grow with the
            // other instruments' reads before this one.
            if (poll == 0)
                startKnown = false;
        }
        // A link that is down brings nothing more, and what it delivered
        // before it went was looked through above.
        if (down) {
            dropBuffer();
            refuteUnproved();
            return fail(Failure::LinkDown);
        }
        clock.sleepMs(Timing::LinePollMs);
    }
    qCDebug(lcInstruments).noquote() << QStringLiteral("读取失败：")
                                            + QString::fromUtf8(ReceiveLimits::logHead(comm->GetData()));
    dropBuffer();
    // Silent so far: a driver that reads again may still get the answer
    // (its time then learnt as well), else the next command or settle
    // finds the question unanswered.
    m_unanswered = true;
    m_startOwed = measure;
    return fail(Failure::TimedOut);
}
