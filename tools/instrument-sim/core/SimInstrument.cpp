#include "core/SimInstrument.h"

#include "common/Clock.h"

#include <QMutexLocker>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

SimInstrument::SimInstrument(QObject* parent)
    : QObject(parent)
{
}

SimInstrument::~SimInstrument() = default;

void SimInstrument::feed(const QByteArray& bytes)
{
    QList<QByteArray> out;
    QList<int> pauses;
    SimFaults f;
    QByteArray stray;
    bool partial = false;
    bool streaming = false;
    bool held = false;
    {
        QMutexLocker lock(&m_mutex);
        if (m_linkDown || m_linkSilent)
            return;
        m_active = m_faults;
        f = m_active;
        m_input.append(bytes);
        // Goes at once, with the whole request, where the instrument is not
        // to take it.
        const auto cut = [&](QList<QByteArray> sent) {
            m_cutArmed = false;
            m_cutDone = true;
            m_pending.clear();
            m_pendingPauses.clear();
            m_input.clear();
            m_stream = nullptr;
            const bool down = !m_cut.silent;
            (down ? m_linkDown : m_linkSilent) = true;
            const QList<SimInstrument*> with = m_cut.with;
            lock.unlock();
            for (SimInstrument* other : with)
                down ? other->setLinkDown(true) : other->setLinkSilent(true);
            for (const QByteArray& r : sent)
                emit output(r);
            // Dropped once the answer is on its way: an abort now would
            // reset the connection under it.
            if (down)
                QMetaObject::invokeMethod(this, [this] { emit dropRequested(); }, Qt::QueuedConnection);
        };
        if (m_cutArmed && !m_cut.taken && m_input.endsWith('\n')
            && QString::fromLatin1(m_input).trimmed().startsWith(m_cut.request)) {
            cut({});
            return;
        }
        const int before = m_requests.size();
        m_replyStarts.clear();
        handleInput(m_input);
        // The program waits for the answer to a question: it is the last
        // request of what came, and the answers of this feed end with its.
        if (m_cutArmed && m_requests.size() > before && m_requests.last().startsWith(m_cut.request)) {
            const QByteArray answer = m_pending.isEmpty() ? QByteArray() : m_pending.last();
            const QStringList lines = QString::fromLatin1(answer).trimmed().split(QRegularExpression(QStringLiteral("[\r\n]+")));
            if (m_cut.reply.isNull() || lines.last() == m_cut.reply) {
                QList<QByteArray> sent;
                if (m_cut.answered)
                    sent.swap(m_pending);
                cut(sent);
                return;
            }
        }
        if (f.endlessBytes && m_requests.size() > before) {
            // The answer never ends: a line of digits without its end.
            m_pending.clear();
            m_pendingPauses.clear();
            m_stream = [] { return QByteArray(64 * 1024, '7'); };
        }
        streaming = bool(m_stream);
        partial = !m_input.isEmpty();
        out.swap(m_pending);
        pauses.swap(m_pendingPauses);
        m_pendingPauses.clear();
        const int answeredBefore = m_answered;
        m_answered += m_requests.size() - before;
        held = f.holdAnswerAt > answeredBefore && f.holdAnswerAt <= m_answered;
        if (f.strayAt > answeredBefore && f.strayAt <= m_answered && !out.isEmpty() && !m_lastAnswer.isEmpty()) {
            if (!f.strayText.isEmpty()) {
                stray = f.strayText.toLatin1() + "\r\n";
                m_strays << f.strayText;
            } else {
                for (char& c : m_lastAnswer)
                    if (c >= '0' && c <= '9')
                        c = '7';
                stray = m_lastAnswer + "\r\n";
                m_strays << QString::fromLatin1(m_lastAnswer);
            }
        }
        if (!out.isEmpty()) {
            const QByteArray line = lastLine(out.last());
            if (!line.isEmpty())
                m_lastAnswer = line;
        }
        // Several questions in one write, each answered apart by the model
        // (a reading and the identity asked with it): each its own answer.
        const int asked = m_requests.size() - before;
        if (asked > 1 && m_replyStarts.size() == asked) {
            for (int i = 0; i + 1 < asked; ++i) {
                const int end = m_replyStarts.at(i + 1);
                if (end > m_replyStarts.at(i) && end <= out.size())
                    m_answers.append({m_requests.at(before + i), QString::fromLatin1(lastLine(out.at(end - 1)))});
            }
        }
        if (asked > 0)
            m_answers.append({m_requests.last(), out.isEmpty() ? QString() : QString::fromLatin1(m_lastAnswer)});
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
    if (const int gap = partialRequestGapMs(); gap > 0) {
        if (!m_gapTimer) {
            m_gapTimer = new QTimer(this);
            m_gapTimer->setSingleShot(true);
            connect(m_gapTimer, &QTimer::timeout, this, &SimInstrument::dropPartialRequest);
        }
        if (partial)
            m_gapTimer->start(gap);
        else
            m_gapTimer->stop();
    }
    if (f.silent)
        return;
    if (streaming && (!m_streamTimer || !m_streamTimer->isActive())) {
        if (!m_streamTimer) {
            m_streamTimer = new QTimer(this);
            connect(m_streamTimer, &QTimer::timeout, this, &SimInstrument::streamTick);
        }
        m_streamTimer->start(1);
    }
    if (f.serialLine) {
        sendSerial(out, pauses, stray, f, held);
        return;
    }
    const bool strayBefore = !stray.isEmpty() && f.strayAfterMs < 0;
    if (strayBefore && !f.strayJustBefore)
        sendPiece(stray, f.delayMs);
    // Pieces go out in order: each reply's pieces after the previous reply's.
    int at = f.delayMs;
    for (int i = 0; i < out.size(); ++i) {
        const QByteArray& r = out.at(i);
        at += pauses.value(i);
        if (strayBefore && f.strayJustBefore && i == out.size() - 1)
            sendPiece(stray, at);
        QList<int> cuts;
        int gapMs = 20;
        if (f.holdAfter > 0 && f.holdAfter < r.size()) {
            sendPiece(r.left(f.holdAfter), at);
            QMutexLocker lock(&m_mutex);
            m_held.append(r.mid(f.holdAfter));
            continue;
        }
        if (f.bytewise) {
            for (int i = 1; i < r.size(); ++i)
                cuts << i;
            gapMs = 2;
        } else if (f.splitAt > 0 && f.splitAt < r.size()) {
            cuts << f.splitAt;
        } else if (f.splitReplies && r.size() > 1) {
            cuts << r.size() / 2;
        }
        int from = 0;
        cuts << r.size();
        for (int cut : cuts) {
            sendPiece(r.mid(from, cut - from), at);
            from = cut;
            if (cut < r.size())
                at += gapMs;
        }
    }
    if (!stray.isEmpty() && f.strayAfterMs >= 0)
        sendPiece(stray, at + f.strayAfterMs);
}

void SimInstrument::sendSerial(const QList<QByteArray>& answers, const QList<int>& pauses, const QByteArray& stray,
                               const SimFaults& f, bool held)
{
    const qint64 nowUs = Clock::instance().monotonicMs() * 1000;
    const int low = qMax(0, qMin(f.answerMinMs, f.answerMaxMs));
    const int high = qMax(low, f.answerMaxMs);
    // The same draws every run: a failure can be run again as it was.
    m_answerDraws = m_answerDraws * 1103515245u + 12345u;
    const int answerMs = low + int((m_answerDraws >> 8) % quint32(high - low + 1));
    const int byteUs = qMax(0, f.byteUs);
    qint64 at = nowUs + qint64(answerMs) * 1000;
    // The questions that came while an answer was held are answered in
    // order after it, each heldNextMs after the one before.
    if (held)
        at = nowUs + qint64(f.holdAnswerMs) * 1000;
    else if (f.heldNextMs >= 0 && nowUs < m_heldEndUs)
        at = qMax(at, m_serialFreeUs + qint64(f.heldNextMs) * 1000);
    const bool strayBefore = !stray.isEmpty() && f.strayAfterMs < 0;
    if (strayBefore && !f.strayJustBefore)
        queueSerial(stray, qMax(nowUs, m_serialFreeUs), byteUs);
    qint64 lastEnd = -1;
    for (int i = 0; i < answers.size(); ++i) {
        qint64 due = at + qint64(pauses.value(i)) * 1000;
        // The stray line first, then the answer right behind it.
        if (strayBefore && f.strayJustBefore && i == answers.size() - 1) {
            queueSerial(stray, due, byteUs);
            due = m_serialFreeUs;
        }
        queueSerial(answers.at(i), due, byteUs);
        lastEnd = m_serialFreeUs;
        at = m_serialFreeUs;
    }
    if (held)
        m_heldEndUs = m_serialFreeUs;
    if (!stray.isEmpty() && f.strayAfterMs >= 0)
        queueSerial(stray, (lastEnd < 0 ? nowUs : lastEnd) + qint64(f.strayAfterMs) * 1000, byteUs);
}

void SimInstrument::queueSerial(const QByteArray& bytes, qint64 atUs, int byteUs)
{
    if (bytes.isEmpty())
        return;
    // One byte at a time on the line: after whatever it still carries.
    atUs = qMax(atUs, m_serialFreeUs);
    m_serialOut.append({bytes, atUs, byteUs});
    m_serialFreeUs = atUs + qint64(bytes.size()) * byteUs;
    if (!m_serialTimer) {
        // The installed clock may be a test's fast one, moved on by the
        // driver's polls: it is looked at every millisecond of real time.
        m_serialTimer = new QTimer(this);
        m_serialTimer->setTimerType(Qt::PreciseTimer);
        connect(m_serialTimer, &QTimer::timeout, this, &SimInstrument::drainSerial);
    }
    if (!m_serialTimer->isActive())
        m_serialTimer->start(1);
    drainSerial();
}

void SimInstrument::drainSerial()
{
    // What was on its way when the link went down is lost with it.
    if (linkDown() || linkSilent()) {
        m_serialOut.clear();
        m_serialFreeUs = 0;
    }
    const qint64 nowUs = Clock::instance().monotonicMs() * 1000;
    QByteArray due;
    while (!m_serialOut.isEmpty()) {
        SerialPiece& piece = m_serialOut.first();
        if (piece.atUs > nowUs)
            break;
        const qint64 count = piece.byteUs <= 0 ? piece.bytes.size() : (nowUs - piece.atUs) / piece.byteUs + 1;
        if (count < piece.bytes.size()) {
            due += piece.bytes.left(int(count));
            piece.bytes.remove(0, int(count));
            piece.atUs += count * piece.byteUs;
            break;
        }
        due += piece.bytes;
        m_serialOut.removeFirst();
    }
    if (m_serialOut.isEmpty() && m_serialTimer)
        m_serialTimer->stop();
    if (!due.isEmpty())
        emit output(due);
}

void SimInstrument::dropPartialRequest()
{
    QMutexLocker lock(&m_mutex);
    if (m_input.isEmpty())
        return;
    m_requests.append(QString::fromLatin1(m_input.toHex()));
    m_input.clear();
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
    // What was on its way when the link went down is lost with it.
    if (linkDown() || linkSilent()) {
        m_outbox.clear();
        return;
    }
    const qint64 now = m_sendClock.elapsed();
    while (!m_outbox.isEmpty() && m_outbox.first().at <= now)
        emit output(m_outbox.takeFirst().bytes);
    if (!m_outbox.isEmpty())
        scheduleOutbox();
}

void SimInstrument::setLinkDown(bool down)
{
    {
        QMutexLocker lock(&m_mutex);
        m_linkDown = down;
        if (down) {
            m_input.clear();
            m_stream = nullptr;
        }
    }
    if (down)
        emit dropRequested();
}

bool SimInstrument::linkDown() const
{
    QMutexLocker lock(&m_mutex);
    return m_linkDown;
}

void SimInstrument::setLinkSilent(bool silent)
{
    QMutexLocker lock(&m_mutex);
    m_linkSilent = silent;
    if (silent) {
        m_input.clear();
        m_stream = nullptr;
    }
}

bool SimInstrument::linkSilent() const
{
    QMutexLocker lock(&m_mutex);
    return m_linkSilent;
}

void SimInstrument::cutLinkAt(const LinkCut& cut)
{
    QMutexLocker lock(&m_mutex);
    m_cut = cut;
    m_cutArmed = true;
    m_cutDone = false;
}

bool SimInstrument::linkCut() const
{
    QMutexLocker lock(&m_mutex);
    return m_cutDone;
}

void SimInstrument::resetInput()
{
    QMutexLocker lock(&m_mutex);
    m_input.clear();
    m_stream = nullptr;
}

void SimInstrument::startStream(std::function<QByteArray()> next)
{
    m_stream = std::move(next);
}

void SimInstrument::stopStream()
{
    m_stream = nullptr;
}

void SimInstrument::addBacklogProbe(std::function<qint64()> probe)
{
    m_backlogProbes.append(std::move(probe));
}

qint64 SimInstrument::streamedBytes() const
{
    QMutexLocker lock(&m_mutex);
    return m_streamed;
}

void SimInstrument::streamTick()
{
    qint64 backlog = 0;
    for (const auto& probe : m_backlogProbes)
        backlog += probe();
    QByteArray chunk;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_stream) {
            m_streamTimer->stop();
            return;
        }
        if (backlog > 1024 * 1024)
            return;
        // Up to 1 MiB per millisecond: faster than any instrument link.
        while (chunk.size() < 1024 * 1024)
            chunk += m_stream();
        m_streamed += chunk.size();
    }
    emit output(chunk);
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
    m_stream = nullptr;
    if (!faults.noiseWhileSilent.isEmpty()) {
        const int every = qMax(1, faults.noiseEveryMs);
        QMetaObject::invokeMethod(
            this,
            [this, every] {
                if (!m_noiseTimer) {
                    m_noiseTimer = new QTimer(this);
                    connect(m_noiseTimer, &QTimer::timeout, this, &SimInstrument::noiseTick);
                }
                m_noiseTimer->start(every);
            },
            Qt::QueuedConnection);
    }
}

void SimInstrument::noiseTick()
{
    QByteArray line;
    {
        QMutexLocker lock(&m_mutex);
        if (m_faults.noiseWhileSilent.isEmpty()) {
            m_noiseTimer->stop();
            return;
        }
        // Noise only where nothing else comes: a link that carries the
        // instrument's answers would mix it into them at random.
        if (!m_linkSilent || m_linkDown)
            return;
        line = m_faults.noiseWhileSilent.at(m_noiseNext++ % m_faults.noiseWhileSilent.size()).toUtf8() + "\r\n";
    }
    emit output(line);
}

namespace {
// A list shared with the caller's thread would be grown in place here as
// soon as the caller let go of it; Qt tells that a list is no longer shared
// by a relaxed read of its count, which orders nothing. So the caller gets a
// list of its own, copied under the lock.
QStringList unshared(const QStringList& list)
{
    QStringList copy = list;
    copy.detach();
    return copy;
}
} // namespace

QList<QPair<QString, QString>> SimInstrument::answers() const
{
    QMutexLocker lock(&m_mutex);
    QList<QPair<QString, QString>> copy = m_answers;
    copy.detach();
    return copy;
}

QStringList SimInstrument::strays() const
{
    QMutexLocker lock(&m_mutex);
    return unshared(m_strays);
}

QStringList SimInstrument::requests() const
{
    QMutexLocker lock(&m_mutex);
    return unshared(m_requests);
}

void SimInstrument::clearRequests()
{
    QMutexLocker lock(&m_mutex);
    m_requests.clear();
    m_replies.clear();
    m_strays.clear();
    m_answers.clear();
}

void SimInstrument::releaseHeld()
{
    QByteArray held;
    {
        QMutexLocker lock(&m_mutex);
        held.swap(m_held);
    }
    if (!held.isEmpty())
        emit output(held);
}

QStringList SimInstrument::replies() const
{
    QMutexLocker lock(&m_mutex);
    return unshared(m_replies);
}

void SimInstrument::replyAfter(const QByteArray& bytes, int pauseMs)
{
    reply(bytes);
    m_pendingPauses.last() = qMax(0, pauseMs);
}

void SimInstrument::reply(const QByteArray& bytes)
{
    m_pending.append(bytes);
    m_pendingPauses.append(0);
    if (bytes.size() <= RecordedReplyBytes)
        m_replies.append(QString::fromLatin1(bytes.toHex()));
    else
        m_replies.append(QString::fromLatin1(bytes.left(RecordedReplyBytes).toHex())
                         + QStringLiteral("... (%1 bytes)").arg(bytes.size()));
}

void SimInstrument::recordRequest(const QString& request)
{
    m_requests.append(request);
    m_replyStarts.append(m_pending.size());
}

QByteArray SimInstrument::lastLine(const QByteArray& reply)
{
    const QList<QByteArray> lines = reply.split('\n');
    for (int i = lines.size() - 1; i >= 0; --i) {
        const QByteArray line = lines.at(i).trimmed();
        if (!line.isEmpty())
            return line;
    }
    return QByteArray();
}
