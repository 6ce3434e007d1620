#pragma once

#include "core/SimFaults.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QStringList>

#include <functional>

// A simulated instrument: bytes in, bytes out. An endpoint (SimTcpEndpoint,
// SimPtyEndpoint) feeds it what the program sent and writes out what it emits
// through output(). Subclasses implement handleInput(): consume whole requests
// from the front of the buffer, change their state and answer with reply().
//
// SimServer runs instrument and endpoint in a thread of their own, so tests
// may call the locked accessors below from the test thread.
class SimInstrument : public QObject
{
    Q_OBJECT
public:
    explicit SimInstrument(QObject* parent = nullptr);
    ~SimInstrument() override;

    virtual QString model() const = 0;

    // Called by the endpoint in the simulator's thread.
    void feed(const QByteArray& bytes);
    // The link went away (client closed); partial requests are discarded.
    void resetInput();

    SimFaults faults() const;
    void setFaults(const SimFaults& faults);
    // Requests as the model recorded them (command lines, or hex frames in
    // lowercase), oldest first.
    QStringList requests() const;
    void clearRequests();
    // Every reply the model queued, as lowercase hex, before it is split or
    // delayed on the link;
    // oldest first (cleared with the requests). A reply longer than
    // RecordedReplyBytes (a whole log file) is recorded by its head and its
    // size: a hex copy of tens of megabytes would hold the reply back for
    // seconds, past the time a driver waits for its first line.
    QStringList replies() const;
    // Each request with the last line of the answer queued for it (null:
    // none), oldest first (cleared with the requests): what the instrument
    // sent for each question, whatever came around it.
    QList<QPair<QString, QString>> answers() const;
    // The stray lines sent (SimFaults::strayAt), as text, oldest first.
    QStringList strays() const;
    static constexpr int RecordedReplyBytes = 64 * 1024;
    // Sends what the fault holdAfter kept back; callable from any thread.
    void releaseHeld();
    // The link to the program goes down (a cable pulled, a network switch
    // restarted) or comes back; callable from any thread. Going down drops
    // the connection; while down nothing sent reaches the instrument and
    // nothing comes back, and a TCP client that connects is dropped at once.
    // The instrument keeps its state and goes on meanwhile (its timed scans
    // are taken), unlike one switched off and on: a new simulator.
    void setLinkDown(bool down);
    bool linkDown() const;
    // The link stays up but carries nothing (a serial line with its cable
    // out, a network-to-serial converter whose serial side is gone, a peer
    // slow to drop a dead connection); callable from any thread. The port
    // still opens and a TCP client is still accepted; what the program
    // sends is discarded before the instrument sees it, and nothing comes
    // back, what was on its way included. The instrument goes on (its timed
    // scans are taken).
    void setLinkSilent(bool silent);
    bool linkSilent() const;
    // Where the link goes by itself, once: at the first request whose line
    // starts with `request` (and, with `reply` set, whose answer trimmed is
    // `reply`). The instrument takes that request; its answer goes out first
    // when `answered`, else it is lost with the link. The link then goes
    // down (setLinkDown) or, with `silent`, falls silent (setLinkSilent),
    // until the test brings it back; so do the links of the instruments in
    // `with`, at the same moment. Without `taken` the link goes as the
    // request arrives, before the instrument takes it (nothing is answered,
    // and `reply` is not looked at).
    struct LinkCut
    {
        QString request;
        QString reply;
        bool answered = false;
        bool silent = false;
        QList<SimInstrument*> with;
        bool taken = true;
    };
    void cutLinkAt(const LinkCut& cut);
    // The cut set by cutLinkAt has happened.
    bool linkCut() const;
    // Endpoints tell how many bytes they hold that the link has not taken
    // yet; a stream waits while they hold much, so a simulator that never
    // stops talking still runs in bounded memory. Simulator thread only.
    void addBacklogProbe(std::function<qint64()> probe);
    // Bytes streamed so far (see startStream); callable from any thread.
    qint64 streamedBytes() const;

signals:
    void output(const QByteArray& bytes);
    void dropRequested();

protected:
    // Framed models: bytes of an unfinished request still waiting when the
    // line has been quiet this long are recorded as one (malformed) request
    // and dropped, as a bus device resynchronises on silence. 0: wait forever.
    virtual int partialRequestGapMs() const { return 0; }
    // Consumes whole requests from the front of `buffer`; runs under mutex().
    virtual void handleInput(QByteArray& buffer) = 0;
    // Queues an answer; sent after handleInput returns, with the faults applied.
    void reply(const QByteArray& bytes);
    // The same, its bytes going out `pauseMs` (real time) after those queued
    // before them.
    void replyAfter(const QByteArray& bytes, int pauseMs);
    // Notes a request for requests(); call from handleInput.
    void recordRequest(const QString& request);
    // Sends what `next` returns, chunk after chunk, until the link goes or
    // the faults are set again: a device that never stops talking. Call from
    // handleInput; `next` runs in the simulator's thread under mutex().
    void startStream(std::function<QByteArray()> next);
    // The faults as they were when the current request arrived.
    const SimFaults& activeFaults() const { return m_active; }
    QMutex& mutex() const { return m_mutex; }

private:
    void sendPiece(const QByteArray& bytes, int delayMs);
    // SimFaults::serialLine: the answers of one feed on the installed clock.
    void sendSerial(const QList<QByteArray>& answers, const QList<int>& pauses, const QByteArray& stray,
                    const SimFaults& f, bool held);
    void queueSerial(const QByteArray& bytes, qint64 atUs, int byteUs);
    void drainSerial();
    void scheduleOutbox();
    void drainOutbox();
    void dropPartialRequest();
    void streamTick();
    void stopStream();
    void noiseTick();

    mutable QMutex m_mutex;
    SimFaults m_faults;
    SimFaults m_active;
    QByteArray m_input;
    QList<QByteArray> m_pending;
    QList<int> m_pendingPauses; // of each pending answer
    class QTimer* m_noiseTimer = nullptr;
    int m_noiseNext = 0;
    QStringList m_requests;
    int m_answered = 0; // requests seen since the faults were set
    // Pieces waiting for their time, oldest first (the simulator's thread only).
    struct Piece
    {
        QByteArray bytes;
        qint64 at; // m_sendClock time
    };
    QList<Piece> m_outbox;
    QElapsedTimer m_sendClock;
    qint64 m_lastSendAt = 0;
    QStringList m_replies;
    QStringList m_strays;
    QList<QPair<QString, QString>> m_answers;
    QByteArray m_lastAnswer;   // the last answer line queued, for a stray line
    QList<int> m_replyStarts;  // of the requests of the current feed: the replies queued before each
    static QByteArray lastLine(const QByteArray& reply);
    // Bytes on the serial line's way (the simulator's thread only): each
    // piece's first byte at `atUs` of the installed clock, the next byteUs on.
    struct SerialPiece
    {
        QByteArray bytes;
        qint64 atUs;
        int byteUs;
    };
    QList<SerialPiece> m_serialOut;
    qint64 m_serialFreeUs = 0; // when the line has sent all it was given
    qint64 m_heldEndUs = 0;    // when the last answer held up (SimFaults::holdAnswerAt) ends
    class QTimer* m_serialTimer = nullptr;
    quint32 m_answerDraws = 76;
    QByteArray m_held;
    class QTimer* m_gapTimer = nullptr;
    std::function<QByteArray()> m_stream;
    class QTimer* m_streamTimer = nullptr;
    QList<std::function<qint64()>> m_backlogProbes;
    qint64 m_streamed = 0;
    bool m_linkDown = false;
    bool m_linkSilent = false;
    LinkCut m_cut;
    bool m_cutArmed = false;
    bool m_cutDone = false;
};
