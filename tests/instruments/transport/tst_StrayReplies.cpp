// Every text driver's reading through a proxy that sends an earlier reply of
// the instrument's again (a late reply, a line sent twice), just before or
// right after the reading's answer, over TCP and a pty: the reading fails,
// so no line the instrument did not send for that question becomes a value,
// and the link opened anew reads the instrument's own again.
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
#include "support/Channels.h"
#include "support/SimLink.h"

#include <QRegularExpression>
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

QTEST_GUILESS_MAIN(tst_StrayReplies)
#include "tst_StrayReplies.moc"
