// Every text driver's reading through a proxy that sends an earlier reply of
// the instrument's again (a late reply, a line sent twice), just before or
// right after the reading's answer, over TCP and a pty: the reading fails or
// is never kept, so no line the instrument did not send for that question
// becomes a value, and the link opened anew reads the instrument's own
// again. Then every driver against a simulator that answers as a serial
// instrument does (an answer 0-450 ms after its question, bytes at 9600
// baud) and sends a stray line of its own, with reads asked back to back:
// each reading kept is the simulator's answer to that reading's question.
// The same for the Fluke 1586A's read-back of its set-up after a
// reconnection: a stray line never lets it say the set-up holds. And a link
// that drops or falls silent before a reading is proved (a stray line taken
// for the answer, the true one still on its way) never lets it be kept.
#include "UnstarvedWaits.h"
#include "support/StrayReplyProxy.h"
#include "collection/Collection.h"
#include "collection/CreateCollectionDevice.h"
#include "common/Clock.h"
#include "core/SimBlock.h"
#include "core/SimRegistry.h"
#include "core/SimServer.h"
#include "criteria/CreateCriteriaDevice.h"
#include "criteria/Criteria.h"
#include "field/CreateFieldDevice.h"
#include "field/Field.h"
#include "fluke1586a/Sim1586A.h"
#include "flukeref/SimFlukeRef.h"
#include "hm7731scpi/SimScpi7731.h"
#include "support/Channels.h"
#include "support/SimLink.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// One driver of any kind behind the calls the test makes.
class Reader
{
public:
    virtual ~Reader() = default;
    virtual bool open(const SimLink& link) = 0;
    virtual bool close() = 0;
    // A reading as the driver hands it out.
    virtual bool read(QString& value) = 0;
    virtual quint64 ticket() const = 0;
    virtual ReadingStep step(quint64 ticket) const = 0;
    virtual bool settle() = 0;
};

// An acquisition instrument: set up with one thermocouple channel, read by
// one scan.
class CollectionReader : public Reader
{
public:
    CollectionReader(const QString& model, const Collection::Channel& channel)
        : m_driver(CreateCollectionDevice(model)), m_channel(channel) {}
    ~CollectionReader() override
    {
        if (m_driver && m_driver->IsOpen())
            m_driver->Close();
    }
    bool open(const SimLink& link) override
    {
        return m_driver && m_driver->Open(link.mode, link.address, link.parameter)
               && m_driver->SetChannel(m_speed, {m_channel});
    }
    bool close() override { return m_driver->Close(); }
    bool read(QString& value) override
    {
        QStringList values;
        // As a run reads: the confirming question in the same write.
        if (m_withTheRead ? !(m_driver->TriggerAndConfirm() && m_driver->FetchData(values)) : !m_driver->ReadScan(values))
            return false;
        value = values.join(QLatin1Char(','));
        return true;
    }
    quint64 ticket() const override { return m_driver->LastReadingTicket(); }
    ReadingStep step(quint64 ticket) const override { return m_driver->ReadingInStep(ticket); }
    bool settle() override { return m_driver->SettleReadings(); }
    QString m_speed = QStringLiteral("默认");
    bool m_withTheRead = false;

private:
    std::unique_ptr<Collection> m_driver;
    Collection::Channel m_channel;
};

// A temperature source or a reference readout: a temperature.
template <class Driver>
class TemperatureReader : public Reader
{
public:
    explicit TemperatureReader(Driver* driver) : m_driver(driver) {}
    ~TemperatureReader() override
    {
        if (m_driver)
            m_driver->Close();
    }
    bool open(const SimLink& link) override { return m_driver && m_driver->Open(link.address, link.value()); }
    bool close() override { return m_driver->Close(); }
    bool read(QString& value) override
    {
        double t = 0;
        QString error;
        if (!m_driver->ReadTemperature(t, error))
            return false;
        value = QString::number(t, 'g', 12);
        return true;
    }
    quint64 ticket() const override { return m_driver->LastReadingTicket(); }
    ReadingStep step(quint64 ticket) const override { return m_driver->ReadingInStep(ticket); }
    bool settle() override { return m_driver->SettleReadings(); }

private:
    std::unique_ptr<Driver> m_driver;
};

std::unique_ptr<Reader> readerFor(const QString& kind, const QString& model, bool withTheRead = false)
{
    if (kind == QLatin1String("field"))
        return std::make_unique<TemperatureReader<Field>>(CreateFieldDevice(model));
    if (kind == QLatin1String("criteria"))
        return std::make_unique<TemperatureReader<Criteria>>(CreateCriteriaDevice(model));
    Collection::Channel c = model == QLatin1String("Fluke 1586A")
                                ? channel(QStringLiteral("101"), QStringLiteral("热电偶"), QStringLiteral("K"),
                                          QStringLiteral("二线制"), QStringLiteral("℃"))
                                : channel(QStringLiteral("1"), QStringLiteral("热电偶"), QStringLiteral("K"),
                                          QStringLiteral("二线制"), QStringLiteral("℃"));
    c.CompensationMode = QStringLiteral("内部补偿");
    auto reader = std::make_unique<CollectionReader>(model, c);
    reader->m_withTheRead = withTheRead;
    if (model == QLatin1String("Fluke 1586A"))
        reader->m_speed = QStringLiteral("快速");
    return reader;
}

// The first number of a line ("t: 25.00 C", "+2.5004E+01,OL"); NaN for none.
double firstNumber(const QString& line)
{
    static const QRegularExpression number(QStringLiteral("[-+]?[0-9]+(\\.[0-9]*)?([eE][-+]?[0-9]+)?"));
    const QRegularExpressionMatch m = number.match(line);
    return m.hasMatch() ? m.captured().toDouble() : qQNaN();
}

// What the simulator sent for the last question of `answers` that starts
// with `question`, from entry `from` on; null when none.
QString answerSent(const QList<QPair<QString, QString>>& answers, int from, const QString& question)
{
    for (int i = answers.size() - 1; i >= from; --i)
        if (answers.at(i).first.startsWith(question))
            return answers.at(i).second;
    return QString();
}

// The 7731B and the 15XX readouts read their set temperature unchanged, so a
// driver one answer behind would hand out the very number asked for: in a
// block with noise every answer differs (to the last digit shown, at a
// peak of 2 degrees), and a reading can only match its own question's.
void answerDistinctly(SimInstrument* instrument, const SimBlock& block)
{
    constexpr double kPeak = 2.0;
    if (auto* scpi = qobject_cast<SimScpi7731*>(instrument)) {
        scpi->followBlock(&block, {});
        scpi->setProbeNoise({{1, kPeak}});
    } else if (auto* readout = qobject_cast<SimFlukeRef*>(instrument)) {
        readout->followBlock(&block, kPeak);
    }
}

// A driver reading over a serial line that answers after `answerMs`, from a
// simulator whose every answer differs; each reading is kept with what the
// simulator sent for its question.
struct SerialReads
{
    struct Read
    {
        quint64 ticket;
        QString value;
        QString sent;
    };

    SerialReads(const QString& model, const QString& kind, const QString& link, const QString& question, int answerMs,
                bool withTheRead = false)
        : sim(createSimInstrument(model))
        , instrument(sim.as<SimInstrument>())
        , reader(readerFor(kind, model, withTheRead))
        , m_question(question)
    {
        answerDistinctly(instrument, block);
        serial.serialLine = true;
        serial.answerMinMs = serial.answerMaxMs = answerMs;
        if (dir.isValid())
            at = openSimLink(sim, link, dir);
    }
    // Opens the driver's link, then lets the simulator answer as the serial
    // line does; false where the link could not be made.
    bool open()
    {
        if (at.mode.isEmpty() || !awaitingRealEvent([&] { return reader->open(at); }))
            return false;
        instrument->setFaults(serial);
        return true;
    }
    // One reading; `awaitReal` off runs a read meant to time out at the fast
    // pace (its answer comes within the first of the driver's waits all the
    // same).
    bool read(bool awaitReal = true)
    {
        const int from = instrument->answers().size();
        QString value;
        const auto once = [&] { return reader->read(value); };
        if (!(awaitReal ? awaitingRealEvent(once) : once()))
            return false;
        reads.append({reader->ticket(), value, answerSent(instrument->answers(), from, m_question)});
        return true;
    }
    // What is wrong with the readings as their link left them: one still
    // undecided, or one kept that the simulator did not send for its
    // question. Empty when nothing is.
    QString keptUnsent() const
    {
        for (const Read& r : reads) {
            const ReadingStep step = reader->step(r.ticket);
            if (step == ReadingStep::Pending)
                return QStringLiteral("%1 still undecided").arg(r.value);
            if (step == ReadingStep::Confirmed
                && (r.sent.isNull() || !qFuzzyCompare(firstNumber(r.value), firstNumber(r.sent))))
                return QStringLiteral("kept %1 where %2 was sent").arg(r.value, r.sent);
        }
        return QString();
    }
    // A reading kept that holds the simulator's stray line; empty when none.
    QString strayKept() const
    {
        const QStringList strays = instrument->strays();
        for (const Read& r : reads) {
            for (const QString& stray : strays) {
                if (reader->step(r.ticket) == ReadingStep::Confirmed && qFuzzyCompare(firstNumber(r.value), firstNumber(stray)))
                    return QStringLiteral("kept the stray %1").arg(r.value);
            }
        }
        return QString();
    }

    QTemporaryDir dir;
    const SimBlock block;
    SimServer sim;
    SimInstrument* instrument;
    SimLink at;
    std::unique_ptr<Reader> reader;
    SimFaults serial;
    QList<Read> reads;

private:
    QString m_question;
};

struct Driver
{
    const char* model;
    const char* kind;
    const char* question;
};
const Driver kDrivers[] = {
    {"Fluke 1586A", "collection", "READ?"},
    {"7731B-HT", "collection", "DATA?"},
    {"7731B-VS", "collection", "DATA?"},
    {"FLUKE 1523", "criteria", "READ?"},
    {"FLUKE 1551", "criteria", "FETC?"},
    {"FLUKE 914X", "field", "SOUR:SENS:DAT?"},
    {"FLUKE 917X-P", "field", "READ?"},
    {"FLUKE 7320", "field", "t"},
    {"RMHB-11", "field", "t"},
    {"RMQW-21-R", "field", "READ?"},
};
} // namespace

class tst_StrayReplies : public QObject
{
    Q_OBJECT
private slots:
    void init() { Clock::setInstance(&m_clock); }
    void cleanup() { Clock::setInstance(nullptr); }
    void strayLineFailsTheReading_data();
    void strayLineFailsTheReading();
    void keptReadingsAreTheAnswersSent_data();
    void keptReadingsAreTheAnswersSent();
    void strayLineNeverHoldsTheSetUp_data();
    void strayLineNeverHoldsTheSetUp();
    void linkGoneBeforeTheProof_data();
    void linkGoneBeforeTheProof();
    void answerHeldPastTheAllowance_data();
    void answerHeldPastTheAllowance();
    void answerHeldThenAnsweredInOrder_data();
    void answerHeldThenAnsweredInOrder();
    void confirmingAnswerHeldPastItsWait_data();
    void confirmingAnswerHeldPastItsWait();
    void identityShapedStrayAtTheFirstProof_data();
    void identityShapedStrayAtTheFirstProof();

private:
    FastClock m_clock{10};
};

void tst_StrayReplies::strayLineFailsTheReading_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("kind");     // "collection", "field" or "criteria"
    QTest::addColumn<QString>("question"); // the start of the reading's question
    QTest::addColumn<QString>("link");     // "tcp" or "pty"
    QTest::addColumn<bool>("after");       // the earlier reply right after the answer, else just before it
    for (const Driver& d : kDrivers) {
        // Sources and readouts are on serial lines only.
        const bool tcp = QLatin1String(d.kind) == QLatin1String("collection");
        for (const bool after : {false, true}) {
            const char* when = after ? "right after" : "just before";
            QTest::addRow("%s, pty, %s the answer", d.model, when) << d.model << d.kind << d.question << "pty" << after;
            if (tcp)
                QTest::addRow("%s, TCP, %s the answer", d.model, when)
                    << d.model << d.kind << d.question << "tcp" << after;
        }
    }
}

// The reading before the stray one is the line sent again: it passes for
// the next reading's answer in every way but its place in the stream.
void tst_StrayReplies::strayLineFailsTheReading()
{
    QFETCH(QString, model);
    QFETCH(QString, kind);
    QFETCH(QString, question);
    QFETCH(QString, link);
    QFETCH(bool, after);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SimServer sim(createSimInstrument(model));
    QVERIFY(sim.listenTcp());
    SimServer proxy(new StrayReplyProxy(sim.tcpPort()));
    StrayReplyProxy* strays = proxy.as<StrayReplyProxy>();
    const SimLink at = openSimLink(proxy, link, dir);
    QVERIFY(!at.mode.isEmpty());
    std::unique_ptr<Reader> reader = readerFor(kind, model);
    QVERIFY(awaitingRealEvent([&] { return reader->open(at); }));
    QString value;
    QVERIFY(awaitingRealEvent([&] { return reader->read(value); }));

    strays->arm({question, 0, QString(), QString(), after});
    QString strayed;
    // Under a real event: the answer behind the stray line comes within the
    // driver's wait as it does on a real link.
    sim.clearRequests();
    const bool read = awaitingRealEvent([&] { return reader->read(strayed); });
    QCOMPARE(strays->sent().size(), 1);
    if (read) {
        // Handed out before the link showed itself in step: kept only when it
        // is the answer to the question the reading asked last (one asked
        // again after a refused line).
        const quint64 ticket = reader->ticket();
        QVERIFY(awaitingRealEvent([&] { return reader->settle(); }));
        const QString sent = answerSent(sim.as<SimInstrument>()->answers(), 0, question);
        if (reader->step(ticket) == ReadingStep::Confirmed)
            QCOMPARE(firstNumber(strayed), firstNumber(sent));
        else
            QCOMPARE(int(reader->step(ticket)), int(ReadingStep::Refuted));
    }

    // The reconnection decides: on the link opened anew the instrument's
    // own answers are readings again.
    QVERIFY(awaitingRealEvent([&] { return reader->close(); }));
    QVERIFY(awaitingRealEvent([&] { return reader->open(at); }));
    QVERIFY(awaitingRealEvent([&] { return reader->read(value); }));
    QVERIFY(awaitingRealEvent([&] { return reader->read(value); }));
}

void tst_StrayReplies::keptReadingsAreTheAnswersSent_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("answerMs");    // from a question to its answer's first byte
    QTest::addColumn<int>("strayAfterMs"); // the stray this long after an answer; -1 just before one; -2 none
    struct Timing
    {
        const char* name;
        int answerMs;
        int strayAfterMs;
    };
    const Timing timings[] = {
        {"no stray, answers after 300 ms", 300, -2},
        {"stray before an answer after 0 ms", 0, -1},
        {"stray before an answer after 150 ms", 150, -1},
        {"stray before an answer after 300 ms", 300, -1},
        {"stray before an answer after 450 ms", 450, -1},
        {"stray 120 ms after an answer, answers after 0 ms", 0, 120},
        {"stray 500 ms after an answer, answers after 450 ms", 450, 500},
    };
    for (const Driver& d : kDrivers)
        for (const Timing& t : timings)
            QTest::addRow("%s, %s", d.model, t.name) << d.model << d.kind << d.question << t.answerMs << t.strayAfterMs;
}

// Reads asked back to back, the second bringing a stray line (an earlier
// answer, every digit made 7): a reading is kept (Confirmed) only when it is
// what the simulator sent for that read's question, never the stray, never
// the answer before; the readings still Pending are settled at the end. The
// link then reads in step again, and without a stray every reading is kept.
void tst_StrayReplies::keptReadingsAreTheAnswersSent()
{
    QFETCH(QString, model);
    QFETCH(QString, kind);
    QFETCH(QString, question);
    QFETCH(int, answerMs);
    QFETCH(int, strayAfterMs);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    m_clock.setTimeAheadOfSleeps(true);
    const auto inStep = qScopeGuard([&] { m_clock.setTimeAheadOfSleeps(false); });
    const SimBlock block;
    SimServer sim(createSimInstrument(model));
    answerDistinctly(sim.as<SimInstrument>(), block);
    const SimLink at = openSimLink(sim, QStringLiteral("pty"), dir);
    QVERIFY(!at.mode.isEmpty());
    SimFaults serial;
    serial.serialLine = true;
    serial.answerMinMs = serial.answerMaxMs = answerMs;
    sim.as<SimInstrument>()->setFaults(serial);
    std::unique_ptr<Reader> reader = readerFor(kind, model);
    QVERIFY(awaitingRealEvent([&] { return reader->open(at); }));
    QString value;
    QVERIFY(awaitingRealEvent([&] { return reader->read(value); }));

    if (strayAfterMs > -2) {
        SimFaults stray = serial;
        stray.strayAt = 2;
        stray.strayAfterMs = strayAfterMs;
        sim.as<SimInstrument>()->setFaults(stray);
    }
    sim.clearRequests();
    struct Read
    {
        quint64 ticket;
        QString value;
        QString sent;
    };
    QList<Read> reads;
    constexpr int kReads = 4;
    for (int i = 0; i < kReads; ++i) {
        const int from = sim.as<SimInstrument>()->answers().size();
        if (awaitingRealEvent([&] { return reader->read(value); }))
            reads.append({reader->ticket(), value, answerSent(sim.as<SimInstrument>()->answers(), from, question)});
    }
    QVERIFY(awaitingRealEvent([&] { return reader->settle(); }));
    const QStringList strays = sim.as<SimInstrument>()->strays();
    QCOMPARE(strays.size(), strayAfterMs > -2 ? 1 : 0);
    int kept = 0;
    for (const Read& r : qAsConst(reads)) {
        const ReadingStep step = reader->step(r.ticket);
        QVERIFY(step != ReadingStep::Pending);
        if (step != ReadingStep::Confirmed)
            continue;
        ++kept;
        QVERIFY2(!r.sent.isNull(), qPrintable(r.value));
        QVERIFY2(qFuzzyCompare(firstNumber(r.value), firstNumber(r.sent)),
                 qPrintable(QStringLiteral("kept %1 where %2 was sent; strays %3").arg(r.value, r.sent, strays.join('/'))));
    }
    if (strayAfterMs == -2)
        QCOMPARE(kept, kReads);

    // In step again: the next reading, settled, is kept and is the answer.
    // The 1586A fails every read after a line found waiting until a
    // reconnection decides, as a run's does (strayLineFailsTheReading).
    if (model == QLatin1String("Fluke 1586A") && strayAfterMs > -2)
        return;
    const int from = sim.as<SimInstrument>()->answers().size();
    QVERIFY(awaitingRealEvent([&] { return reader->read(value); }));
    const quint64 ticket = reader->ticket();
    QVERIFY(awaitingRealEvent([&] { return reader->settle(); }));
    QCOMPARE(int(reader->step(ticket)), int(ReadingStep::Confirmed));
    QVERIFY(qFuzzyCompare(firstNumber(value), firstNumber(answerSent(sim.as<SimInstrument>()->answers(), from, question))));
}

void tst_StrayReplies::strayLineNeverHoldsTheSetUp_data()
{
    QTest::addColumn<QString>("link");            // "tcp" or "pty"
    QTest::addColumn<bool>("scanHeld");           // a scan in the memory
    QTest::addColumn<QStringList>("changed");     // at the instrument's keys, after a read-back that holds
    QTest::addColumn<QString>("at");              // the question the stray line comes at (empty: none)
    QTest::addColumn<QString>("earlierTo");       // it is the latest answer to this question
    QTest::addColumn<bool>("after");              // right after the answer, else just before it
    QTest::addColumn<int>("check");               // Collection::SetUpCheck
    const int holds = int(Collection::SetUpCheck::Holds);
    const int differs = int(Collection::SetUpCheck::Differs);
    const int noAnswer = int(Collection::SetUpCheck::NoAnswer);
    // The thermocouple is sent without scaling: its state reading back "0"
    // is the read-back's last settings answer.
    const QString state = "CALC:SCAL:STAT?";
    const QStringList scalingOn{"CALC:SCAL:STAT ON,(@101)"};
    struct Row
    {
        const char* name;
        bool scanHeld;
        QStringList changed;
        QString at;
        QString earlierTo;
        bool after;
        int check;
    };
    const Row rows[] = {
        {"as set", false, {}, {}, {}, false, holds},
        {"as set, a scan held", true, {}, {}, {}, false, holds},
        {"scaling on", false, scalingOn, {}, {}, false, differs},
        {"channel 102 added, a scan held", true, {"ROUT:CHAN:STAT ON,(@102)"}, {}, {}, false, differs},
        // The stray "0" answers the state, the true "1" is never read.
        {"scaling on, an earlier 0 before the state's answer", false, scalingOn, state, state, false, noAnswer},
        {"scaling on, an earlier 0 before the state's answer, a scan held", true, scalingOn, state, state, false,
         noAnswer},
        {"as set, an earlier 0 before the state's answer", false, {}, state, state, false, noAnswer},
        {"as set, the type sent again after its answer", false, {}, "TEMP:TC:TYPE?", {}, true, noAnswer},
        {"as set, an earlier 0 after the state's answer", false, {}, state, state, true, noAnswer},
        // Channel 102, beside the run's, is asked after the front channel.
        {"channel 102 added, an earlier 0 before its state's answer", true, {"ROUT:CHAN:STAT ON,(@102)"},
         "ROUT:CHAN:STAT? (@102)", "ROUT:CHAN:STAT? (@001)", false, noAnswer},
        {"as set, an earlier 0 after channel 102's state answer", true, {}, "ROUT:CHAN:STAT? (@102)",
         "ROUT:CHAN:STAT? (@001)", true, noAnswer},
    };
    for (const char* link : {"tcp", "pty"}) {
        for (const Row& r : rows)
            QTest::addRow("%s, %s", link, r.name)
                << link << r.scanHeld << r.changed << r.at << r.earlierTo << r.after << r.check;
    }
}

// A stray line taken for a read-back's answer shifts every later answer by
// one: one that happens to match what was set would let a changed set-up
// read back as the run's. The read-back made first, clean, holds and leaves
// the answers the proxy sends again; once the link is opened anew, the
// set-up reads back as it is.
void tst_StrayReplies::strayLineNeverHoldsTheSetUp()
{
    QFETCH(QString, link);
    QFETCH(bool, scanHeld);
    QFETCH(QStringList, changed);
    QFETCH(QString, at);
    QFETCH(QString, earlierTo);
    QFETCH(bool, after);
    QFETCH(int, check);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    SimServer sim(new Sim1586A);
    QVERIFY(sim.listenTcp());
    SimServer proxy(new StrayReplyProxy(sim.tcpPort()));
    StrayReplyProxy* strays = proxy.as<StrayReplyProxy>();
    const SimLink path = openSimLink(proxy, link, dir);
    QVERIFY(!path.mode.isEmpty());
    std::unique_ptr<Collection> driver(CreateCollectionDevice(QStringLiteral("Fluke 1586A")));
    const auto closing = qScopeGuard([&] { driver->Close(); });
    Collection::Channel tc = channel(QStringLiteral("101"), QStringLiteral("热电偶"), QStringLiteral("K"),
                                     QStringLiteral("二线制"), QStringLiteral("℃"), Collection::NoScaling);
    tc.CompensationMode = QStringLiteral("内部补偿");
    const QString speed = QStringLiteral("中速");
    const auto open = [&] { return driver->Open(path.mode, path.address, path.parameter); };
    QVERIFY(awaitingRealEvent(open));
    QVERIFY(awaitingRealEvent([&] { return driver->SetChannel(speed, {tc}); }));
    int held = 0;
    if (scanHeld) {
        QVERIFY(driver->SetScan(1, 0));
        QVERIFY(driver->Start());
        QTRY_VERIFY_WITH_TIMEOUT((m_clock.sleepMs(500), awaitingRealEvent([&] { return driver->GetPointCount(held); })
                                  && held >= 1), 10000);
    }
    const auto readBack = [&] { return int(awaitingRealEvent([&] { return driver->CheckSetUp(speed, {tc}, held); })); };
    QCOMPARE(readBack(), int(Collection::SetUpCheck::Holds));

    for (const QString& command : changed)
        sim.as<Sim1586A>()->atPanel(command);
    if (!at.isEmpty())
        strays->arm({at, 0, earlierTo, QString(), after});
    QCOMPARE(readBack(), check);
    QCOMPARE(strays->sent().size(), at.isEmpty() ? 0 : 1);

    // A reconnection asks again, as a run's does: the scan state, then the
    // set-up. An answer still owed on the old link may come on the new one
    // (a pty keeps what came while it was closed) and fail a try, as it
    // fails a run's reconnection, which is then tried again; a try that
    // decides tells the set-up as it is.
    QVERIFY(awaitingRealEvent([&] { return driver->Close(); }));
    QVERIFY(awaitingRealEvent(open));
    int again = int(Collection::SetUpCheck::NoAnswer);
    for (int i = 0; i < 3 && again == int(Collection::SetUpCheck::NoAnswer); ++i) {
        Collection::ScanState state;
        if (awaitingRealEvent([&] { return driver->GetScanState(state); })) {
            held = state.held;
            again = readBack();
        }
    }
    QCOMPARE(again, int(changed.isEmpty() ? Collection::SetUpCheck::Holds : Collection::SetUpCheck::Differs));
}

void tst_StrayReplies::linkGoneBeforeTheProof_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("stray");  // a stray line just before the reading's answer
    QTest::addColumn<bool>("silent"); // the link falls silent, else it drops
    QTest::addColumn<QString>("cutAt"); // the link goes at this request of the read; empty: after the read
    for (const Driver& d : kDrivers) {
        const bool is1586A = QLatin1String(d.model) == QLatin1String("Fluke 1586A");
        // The 1586A proves a reading by the count it asks within the read:
        // its link goes at that count. A stray line never passes for its
        // reading (strayLineFailsTheReading).
        const QString cutAt = is1586A ? QStringLiteral("DATA:POIN?") : QString();
        QStringList links{QStringLiteral("pty")};
        if (QLatin1String(d.kind) == QLatin1String("collection"))
            links << QStringLiteral("tcp");
        for (const QString& link : qAsConst(links)) {
            for (const bool stray : {true, false}) {
                if (stray && is1586A)
                    continue;
                for (const bool silent : {false, true})
                    QTest::addRow("%s, %s, %s, then the link %s", d.model, qPrintable(link),
                                  stray ? "a stray line before an answer after 300 ms" : "a reading",
                                  silent ? "falls silent" : "drops")
                        << d.model << d.kind << d.question << link << stray << silent << cutAt;
            }
        }
    }
}

// A reading read over a serial line answering after 300 ms, then the link
// drops or falls silent before anything proves it: the true answer behind a
// stray line never comes. No reading is kept that the simulator did not send
// for its question, and the last one (the stray, or a true answer nothing
// proved) is a failed read. The link opened anew reads in step again.
void tst_StrayReplies::linkGoneBeforeTheProof()
{
    QFETCH(QString, model);
    QFETCH(QString, kind);
    QFETCH(QString, question);
    QFETCH(QString, link);
    QFETCH(bool, stray);
    QFETCH(bool, silent);
    QFETCH(QString, cutAt);
    m_clock.setTimeAheadOfSleeps(true);
    const auto inStep = qScopeGuard([&] { m_clock.setTimeAheadOfSleeps(false); });
    SerialReads f(model, kind, link, question, 300);
    QVERIFY(f.open());
    SimInstrument* instrument = f.instrument;
    QList<SerialReads::Read>& reads = f.reads;
    QVERIFY(f.read());

    if (stray) {
        SimFaults strayed = f.serial;
        strayed.strayAt = 1;
        instrument->setFaults(strayed);
    }
    if (!cutAt.isEmpty())
        instrument->cutLinkAt({cutAt, QString(), false, silent, {}});
    const int readsBefore = reads.size();
    const bool read = f.read(cutAt.isEmpty() || !silent);
    // The true answer behind a stray line is due 300 ms after its question;
    // the fast clock has not moved on since the read, so it is still on its
    // way. A reading with no stray waits past the allowance instead, so the
    // next command finds nothing owed: only an answer to it may prove the
    // reading.
    if (!stray && cutAt.isEmpty())
        m_clock.sleepMs(1000);
    if (cutAt.isEmpty())
        silent ? instrument->setLinkSilent(true) : instrument->setLinkDown(true);
    else
        QVERIFY(instrument->linkCut());
    f.reader->settle();
    QCOMPARE(instrument->strays().size(), stray ? 1 : 0);
    if (stray && read)
        QCOMPARE(firstNumber(reads.last().value), firstNumber(instrument->strays().first()));
    QVERIFY2(f.keptUnsent().isEmpty(), qPrintable(f.keptUnsent()));
    // The reading the link went after is never kept.
    if (read)
        QCOMPARE(int(f.reader->step(reads.last().ticket)), int(ReadingStep::Refuted));
    QCOMPARE(reads.size(), readsBefore + (read ? 1 : 0));

    QVERIFY(awaitingRealEvent([&] { return f.reader->close(); }));
    silent ? instrument->setLinkSilent(false) : instrument->setLinkDown(false);
    instrument->setFaults(SimFaults());
    // A dropped pty is made anew under the same name: an open that comes
    // while the name still leads to the old one fails, as a reconnection
    // may, and is tried again.
    bool opened = false;
    for (int i = 0; i < 3 && !opened; ++i) {
        if (i > 0)
            QVERIFY(awaitingRealEvent([&] { return f.reader->close(); }));
        opened = awaitingRealEvent([&] { return f.reader->open(f.at); });
    }
    QVERIFY(opened);
    bool again = false;
    for (int i = 0; i < 3 && !again; ++i)
        again = f.read();
    QVERIFY(again);
    QVERIFY(awaitingRealEvent([&] { return f.reader->settle(); }));
    QCOMPARE(int(f.reader->step(reads.last().ticket)), int(ReadingStep::Confirmed));
    QVERIFY(qFuzzyCompare(firstNumber(reads.last().value), firstNumber(reads.last().sent)));
}

void tst_StrayReplies::answerHeldPastTheAllowance_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("heldMs"); // from the question to its answer, a stray line just before it
    QTest::addColumn<int>("nextMs"); // from that question to the next exchange
    QTest::addColumn<bool>("settle"); // the next exchange is a settle's, else a reading's
    struct Timing
    {
        const char* name;
        int heldMs;
        int nextMs;
        bool settle;
    };
    // The held answer comes after the next question was asked: it passes
    // for that question's answer, and a quiet next command after it once
    // proved the stray.
    const Timing late[] = {
        {"answer held 1500 ms, next read 1 s later", 1500, 1000, false},
        {"answer held 700 ms, next read 550 ms later", 700, 550, false},
        {"answer held 1500 ms, settle 1 s later", 1500, 1000, true},
    };
    // The held answer is found waiting at the next command, or the settle
    // asks while it is still owed.
    const Timing inTime[] = {
        {"answer held 600 ms, next read 1 s later", 600, 1000, false},
        {"answer held 1500 ms, settle at once", 1500, 0, true},
    };
    for (const Driver& d : kDrivers) {
        // The 1586A proves a reading by a count asked within the read.
        if (QLatin1String(d.model) == QLatin1String("Fluke 1586A"))
            continue;
        for (const Timing& t : late)
            QTest::addRow("%s, %s", d.model, t.name) << d.model << d.kind << d.question << t.heldMs << t.nextMs << t.settle;
        if (QLatin1String(d.model) == QLatin1String("7731B-VS") || QLatin1String(d.model) == QLatin1String("FLUKE 1523"))
            for (const Timing& t : inTime)
                QTest::addRow("%s, %s", d.model, t.name)
                    << d.model << d.kind << d.question << t.heldMs << t.nextMs << t.settle;
    }
}

// A serial line answering after 300 ms; one question's answer is held up
// past the link's allowance with a stray line (an earlier answer, every
// digit made 7) before it. The stray is taken for that question's answer;
// the true one, arriving late, must not pass for the next exchange's and
// leave the link looking in step. Every reading kept is what the simulator
// sent for its own question, and the stray is never kept.
void tst_StrayReplies::answerHeldPastTheAllowance()
{
    QFETCH(QString, model);
    QFETCH(QString, kind);
    QFETCH(QString, question);
    QFETCH(int, heldMs);
    QFETCH(int, nextMs);
    QFETCH(bool, settle);
    m_clock.setTimeAheadOfSleeps(true);
    const auto inStep = qScopeGuard([&] { m_clock.setTimeAheadOfSleeps(false); });
    SerialReads f(model, kind, QStringLiteral("pty"), question, 300);
    QVERIFY(f.open());
    QVERIFY(f.read());
    m_clock.sleepMs(1000);

    SimFaults held = f.serial;
    held.answerMinMs = held.answerMaxMs = heldMs;
    held.strayAt = 1;
    f.instrument->setFaults(held);
    const qint64 asked = Clock::instance().monotonicMs();
    f.read();
    f.instrument->setFaults(f.serial);
    const qint64 wait = asked + nextMs - Clock::instance().monotonicMs();
    if (wait > 0)
        m_clock.sleepMs(int(wait));
    if (settle)
        awaitingRealEvent([&] { return f.reader->settle(); });
    else
        f.read();
    // Past every answer still owed: the last settle finds the link quiet.
    m_clock.sleepMs(2000);
    QVERIFY(awaitingRealEvent([&] { return f.reader->settle(); }));

    QCOMPARE(f.instrument->strays().size(), 1);
    QVERIFY2(f.strayKept().isEmpty(), qPrintable(f.strayKept()));
    QVERIFY2(f.keptUnsent().isEmpty(), qPrintable(f.keptUnsent()));
}

void tst_StrayReplies::answerHeldThenAnsweredInOrder_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("heldMs");     // from the question to its answer, a stray line right after the question
    QTest::addColumn<int>("nextGapMs");  // the answers owed meanwhile, each this long after the one before; -1: as nextMs says
    QTest::addColumn<int>("nextMs");     // with nextGapMs -1: every later answer this long after its own question
    struct Timing
    {
        const char* name;
        int heldMs;
        int nextGapMs;
        int nextMs;
    };
    // An instrument busy in order: each answer owed begins 400 or 450 ms
    // after the one before ends, so the commands a second apart find the
    // line quiet and the held answer passes for the next question's.
    const Timing timings[] = {
        {"held 1600 ms, next 400 ms after it", 1600, 400, 300},
        {"held 1650 ms, next 450 ms after it", 1650, 450, 300},
        {"held 1300 ms, next after 1100 ms", 1300, -1, 1100},
        {"held 1600 ms, next after 1300 ms", 1600, -1, 1300},
    };
    for (const Driver& d : kDrivers)
        for (const Timing& t : timings)
            QTest::addRow("%s, %s", d.model, t.name)
                << d.model << d.kind << d.question << t.heldMs << t.nextGapMs << t.nextMs;
}

// Reads a second apart over a serial line answering after 300 ms; one
// question gets a stray line (an earlier answer, every digit made 7) right
// after it, and its own answer is held up past the next question, which it
// then passes for. Every reading kept is what the simulator sent for its
// own question: a quiet line and a late enough command prove nothing. Once
// the link is in step again, a reading is proved and kept.
void tst_StrayReplies::answerHeldThenAnsweredInOrder()
{
    QFETCH(QString, model);
    QFETCH(QString, kind);
    QFETCH(QString, question);
    QFETCH(int, heldMs);
    QFETCH(int, nextGapMs);
    QFETCH(int, nextMs);
    m_clock.setTimeAheadOfSleeps(true);
    const auto inStep = qScopeGuard([&] { m_clock.setTimeAheadOfSleeps(false); });
    SerialReads f(model, kind, QStringLiteral("pty"), question, 300);
    QVERIFY(f.open());
    QVERIFY(f.read());
    m_clock.sleepMs(1000);

    SimFaults held = f.serial;
    held.strayAt = 1;
    held.holdAnswerAt = 1;
    held.holdAnswerMs = heldMs;
    held.heldNextMs = nextGapMs;
    if (nextGapMs < 0)
        held.answerMinMs = held.answerMaxMs = nextMs;
    f.instrument->setFaults(held);
    constexpr int kReads = 4;
    for (int i = 0; i < kReads; ++i) {
        const qint64 asked = Clock::instance().monotonicMs();
        f.read();
        const qint64 wait = asked + 1000 - Clock::instance().monotonicMs();
        if (wait > 0)
            m_clock.sleepMs(int(wait));
    }
    // Past every answer still owed.
    m_clock.sleepMs(2500);
    awaitingRealEvent([&] { return f.reader->settle(); });

    QCOMPARE(f.instrument->strays().size(), 1);
    QVERIFY2(f.strayKept().isEmpty(), qPrintable(f.strayKept()));
    QVERIFY2(f.keptUnsent().isEmpty(), qPrintable(f.keptUnsent()));

    // The 1586A fails every read after a line found waiting until a
    // reconnection decides (strayLineFailsTheReading).
    if (model == QLatin1String("Fluke 1586A"))
        return;
    // The settle's own question may still have been owed (asked after a
    // line found waiting, its answer slow): the next read finds it and
    // fails, in step again after it.
    f.instrument->setFaults(f.serial);
    m_clock.sleepMs(2500);
    if (!f.read())
        m_clock.sleepMs(1000);
    QVERIFY(f.read());
    QVERIFY(awaitingRealEvent([&] { return f.reader->settle(); }));
    QCOMPARE(int(f.reader->step(f.reads.last().ticket)), int(ReadingStep::Confirmed));
    QVERIFY(qFuzzyCompare(firstNumber(f.reads.last().value), firstNumber(f.reads.last().sent)));
}

void tst_StrayReplies::confirmingAnswerHeldPastItsWait_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("question");
    for (const Driver& d : kDrivers) {
        // The 1586A proves a reading by a count asked within the read.
        if (QLatin1String(d.model) != QLatin1String("Fluke 1586A"))
            QTest::addRow("%s", d.model) << d.model << d.kind << d.question;
    }
}

// The confirming question's answer held up past the settle's whole wait:
// it is still owed when the next reading is asked, and a stray line taken
// for that reading is followed by a line made exactly like the confirming
// answer the link gave before. The next settle must not take the owed
// answer for its own and keep the stray.
void tst_StrayReplies::confirmingAnswerHeldPastItsWait()
{
    QFETCH(QString, model);
    QFETCH(QString, kind);
    QFETCH(QString, question);
    m_clock.setTimeAheadOfSleeps(true);
    const auto inStep = qScopeGuard([&] { m_clock.setTimeAheadOfSleeps(false); });
    SerialReads f(model, kind, QStringLiteral("pty"), question, 300);
    QVERIFY(f.open());
    // The link's confirming answer, learnt on a settle that proves a reading.
    QVERIFY(f.read());
    QVERIFY(awaitingRealEvent([&] { return f.reader->settle(); }));
    QCOMPARE(int(f.reader->step(f.reads.last().ticket)), int(ReadingStep::Confirmed));
    m_clock.sleepMs(1000);

    // Two reads answered as usual, a stray line (the first one's answer,
    // every digit made 7) 5,400 ms after the second's. The settle's answer
    // is held 5,600 ms, past its 5 s wait; what is asked meanwhile is
    // answered in order after it.
    SimFaults held = f.serial;
    held.strayAt = 2;
    held.strayAfterMs = 5400;
    held.holdAnswerAt = 3;
    held.holdAnswerMs = 5600;
    held.heldNextMs = 300;
    f.instrument->setFaults(held);
    QVERIFY(f.read());
    QVERIFY(f.read());
    QVERIFY(!awaitingRealEvent([&] { return f.reader->settle(); }));
    QCOMPARE(int(f.reader->step(f.reads.last().ticket)), int(ReadingStep::Refuted));
    // Asked before the stray line comes: it is taken for this reading.
    f.read();
    awaitingRealEvent([&] { return f.reader->settle(); });
    // Past every answer still owed.
    m_clock.sleepMs(2500);
    awaitingRealEvent([&] { return f.reader->settle(); });

    QCOMPARE(f.instrument->strays().size(), 1);
    QVERIFY2(f.strayKept().isEmpty(), qPrintable(f.strayKept()));
    QVERIFY2(f.keptUnsent().isEmpty(), qPrintable(f.keptUnsent()));

    // The owed answer cost one proof: the link proves readings again (the
    // first read may find the last answers waiting, and fail).
    f.instrument->setFaults(f.serial);
    if (!f.read())
        m_clock.sleepMs(1000);
    QVERIFY(f.read());
    QVERIFY(awaitingRealEvent([&] { return f.reader->settle(); }));
    QCOMPARE(int(f.reader->step(f.reads.last().ticket)), int(ReadingStep::Confirmed));
    QVERIFY(qFuzzyCompare(firstNumber(f.reads.last().value), firstNumber(f.reads.last().sent)));
}

void tst_StrayReplies::identityShapedStrayAtTheFirstProof_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("withTheRead"); // the proof rides on the reads, as a run's does; else settled after each
    for (const Driver& d : kDrivers) {
        // The 1586A proves a reading by a count asked within the read.
        if (QLatin1String(d.model) == QLatin1String("Fluke 1586A"))
            continue;
        QTest::addRow("%s, settled after each read", d.model) << d.model << d.kind << d.question << false;
        // A run's read asks for the scan with "DATA:OFFS?".
        if (QLatin1String(d.kind) == QLatin1String("collection"))
            QTest::addRow("%s, proved with the reads", d.model) << d.model << d.kind << "DATA:OFFS?" << true;
    }
}

// A link opened anew (a reconnection) answers its first confirming question
// with a stray line made like the instrument's identity (every digit made
// 7) just before the true answer. The readings that proof touched may be
// lost; the stray must not become what the link's later answers are held
// against: the six readings after are kept, each the simulator's answer to
// its own question.
void tst_StrayReplies::identityShapedStrayAtTheFirstProof()
{
    QFETCH(QString, model);
    QFETCH(QString, kind);
    QFETCH(QString, question);
    QFETCH(bool, withTheRead);
    m_clock.setTimeAheadOfSleeps(true);
    const auto inStep = qScopeGuard([&] { m_clock.setTimeAheadOfSleeps(false); });
    SerialReads f(model, kind, QStringLiteral("pty"), question, 300, withTheRead);
    QVERIFY(f.open());
    QVERIFY(f.read());
    QVERIFY(awaitingRealEvent([&] { return f.reader->settle(); }));
    QCOMPARE(int(f.reader->step(f.reads.last().ticket)), int(ReadingStep::Confirmed));
    // The identity as the simulator sent it for the last question asked.
    const QString identity = f.instrument->answers().last().second;
    QString stray = identity;
    stray.replace(QRegularExpression(QStringLiteral("[0-9]")), QStringLiteral("7"));
    QVERIFY2(stray != identity, qPrintable(identity));

    QVERIFY(awaitingRealEvent([&] { return f.reader->close(); }));
    QVERIFY(awaitingRealEvent([&] { return f.reader->open(f.at); }));
    SimFaults strayed = f.serial;
    strayed.strayText = stray;
    strayed.strayJustBefore = true;
    if (withTheRead) {
        // The read's second question is the confirming one.
        strayed.strayAt = 2;
        f.instrument->setFaults(strayed);
        f.read();
    } else {
        QVERIFY(f.read());
        strayed.strayAt = 1;
        f.instrument->setFaults(strayed);
        awaitingRealEvent([&] { return f.reader->settle(); });
    }
    QCOMPARE(f.instrument->strays(), QStringList{stray});
    f.instrument->setFaults(f.serial);

    constexpr int kReads = 6;
    const int touched = f.reads.size();
    for (int i = 0; i < kReads; ++i) {
        f.read();
        if (!withTheRead)
            awaitingRealEvent([&] { return f.reader->settle(); });
    }
    awaitingRealEvent([&] { return f.reader->settle(); });
    QVERIFY2(f.keptUnsent().isEmpty(), qPrintable(f.keptUnsent()));
    int kept = 0;
    for (int i = touched; i < f.reads.size(); ++i)
        kept += f.reader->step(f.reads.at(i).ticket) == ReadingStep::Confirmed ? 1 : 0;
    int touchedKept = 0;
    for (int i = 0; i < touched; ++i)
        touchedKept += f.reader->step(f.reads.at(i).ticket) == ReadingStep::Confirmed ? 1 : 0;
    qInfo().noquote() << QStringLiteral("%1: kept %2 of %3 after the stray; of the stray's exchange %4 of %5")
                             .arg(QTest::currentDataTag()).arg(kept).arg(kReads).arg(touchedKept).arg(touched);
    QCOMPARE(kept, kReads);
}

QTEST_GUILESS_MAIN(tst_StrayReplies)
#include "tst_StrayReplies.moc"
