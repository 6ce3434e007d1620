// Every text driver's reading through a proxy that sends an earlier reply of
// the instrument's again (a late reply, a line sent twice), just before or
// right after the reading's answer, over TCP and a pty: the reading fails,
// so no line the instrument did not send for that question becomes a value,
// and the link opened anew reads the instrument's own again. The same for
// the Fluke 1586A's read-back of its set-up after a reconnection: a stray
// line never lets it say the set-up holds.
#include "UnstarvedWaits.h"
#include "support/StrayReplyProxy.h"
#include "collection/Collection.h"
#include "collection/CreateCollectionDevice.h"
#include "common/Clock.h"
#include "core/SimRegistry.h"
#include "core/SimServer.h"
#include "criteria/CreateCriteriaDevice.h"
#include "criteria/Criteria.h"
#include "field/CreateFieldDevice.h"
#include "field/Field.h"
#include "fluke1586a/Sim1586A.h"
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
        if (!m_driver->ReadScan(values))
            return false;
        value = values.join(QLatin1Char(','));
        return true;
    }
    QString m_speed = QStringLiteral("默认");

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
        value = QString::number(t);
        return true;
    }

private:
    std::unique_ptr<Driver> m_driver;
};

std::unique_ptr<Reader> readerFor(const QString& kind, const QString& model)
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
    if (model == QLatin1String("Fluke 1586A"))
        reader->m_speed = QStringLiteral("快速");
    return reader;
}
} // namespace

class tst_StrayReplies : public QObject
{
    Q_OBJECT
private slots:
    void init() { Clock::setInstance(&m_clock); }
    void cleanup() { Clock::setInstance(nullptr); }
    void strayLineFailsTheReading_data();
    void strayLineFailsTheReading();
    void strayLineNeverHoldsTheSetUp_data();
    void strayLineNeverHoldsTheSetUp();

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
    QTest::addColumn<bool>("asksAgain");   // the driver asks once more after a failed reading
    struct Driver
    {
        const char* model;
        const char* kind;
        const char* question;
        bool tcp; // sources and readouts are on serial lines only
        bool asksAgain;
    };
    const Driver drivers[] = {
        {"Fluke 1586A", "collection", "READ?", true, false},
        {"7731B-HT", "collection", "DATA?", true, false},
        {"7731B-VS", "collection", "DATA?", true, false},
        {"FLUKE 1523", "criteria", "READ?", false, false},
        {"FLUKE 1551", "criteria", "FETC?", false, false},
        {"FLUKE 914X", "field", "SOUR:SENS:DAT?", false, false},
        {"FLUKE 917X-P", "field", "READ?", false, false},
        {"FLUKE 7320", "field", "t", false, false},
        {"RMHB-11", "field", "t", false, true},
        {"RMQW-21-R", "field", "READ?", false, false},
    };
    for (const Driver& d : drivers) {
        for (const bool after : {false, true}) {
            const char* when = after ? "right after" : "just before";
            QTest::addRow("%s, pty, %s the answer", d.model, when)
                << d.model << d.kind << d.question << "pty" << after << d.asksAgain;
            if (d.tcp)
                QTest::addRow("%s, TCP, %s the answer", d.model, when)
                    << d.model << d.kind << d.question << "tcp" << after << d.asksAgain;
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
    QFETCH(bool, asksAgain);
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
    proxy.clearRequests();
    const bool read = awaitingRealEvent([&] { return reader->read(strayed); });
    QCOMPARE(strays->sent().size(), 1);
    const int asked = proxy.requests().filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(question))).size();
    if (asksAgain) {
        // Its reading is the answer to the question asked again.
        QVERIFY2(read, qPrintable(proxy.requests().join(QLatin1Char('/'))));
        QCOMPARE(asked, 2);
    } else {
        QVERIFY2(!read, qPrintable(strayed));
        QCOMPARE(asked, 1);
    }

    // The reconnection decides: on the link opened anew the instrument's
    // own answers are readings again.
    QVERIFY(awaitingRealEvent([&] { return reader->close(); }));
    QVERIFY(awaitingRealEvent([&] { return reader->open(at); }));
    QVERIFY(awaitingRealEvent([&] { return reader->read(value); }));
    QVERIFY(awaitingRealEvent([&] { return reader->read(value); }));
}

void tst_StrayReplies::strayLineNeverHoldsTheSetUp_data()
{
    QTest::addColumn<QString>("link");            // "tcp" or "pty"
    QTest::addColumn<bool>("scanHeld");           // a scan in the memory, read back as the scan list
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
        {"as set, an earlier scan before the scan's answer", true, {}, "DATA?", {}, false, noAnswer},
        {"as set, an earlier scan after the scan's answer", true, {}, "DATA?", {}, true, noAnswer},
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

QTEST_GUILESS_MAIN(tst_StrayReplies)
#include "tst_StrayReplies.moc"
