// hm-instrument-sim playing a job: a calibration bench whose source heats the
// block that the reference and the probes read, and logs dated before the
// start or kept while the simulator runs. Talked to over real sockets with
// raw commands, as the instrument manuals give them.
#include "UnstarvedWaits.h"
#include "common/Clock.h"
#include "core/SimServer.h"
#include "hm7731scpi/SimScpi7731.h"
#include "play/SimPlay.h"

#include <QAtomicInteger>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

namespace {
// Instrument time that moves only when the test says so.
class ManualClock : public Clock
{
public:
    explicit ManualClock(const QDateTime& start) : m_start(start) {}
    void sleepMs(int ms) override { m_ms.fetchAndAddOrdered(ms); }
    qint64 monotonicMs() const override { return m_ms.loadAcquire(); }
    QDateTime now() const override { return m_start.addMSecs(m_ms.loadAcquire()); }
    void advance(qint64 ms) { m_ms.fetchAndAddOrdered(ms); }

private:
    QDateTime m_start;
    QAtomicInteger<qint64> m_ms{0};
};

struct ClockInstalled
{
    explicit ClockInstalled(Clock* c) { Clock::setInstance(c); }
    ~ClockInstalled() { Clock::setInstance(nullptr); }
};

std::unique_ptr<SimPlay> play(const QStringList& args, QString* parseError = nullptr)
{
    QCommandLineParser parser;
    SimPlay::addOptions(parser);
    if (!parser.parse(QStringList{"hm-instrument-sim"} + args) && parseError)
        *parseError = parser.errorText();
    return std::make_unique<SimPlay>(parser);
}

// Sends one command line; returns the reply line (without its end), or an
// empty text when none came within five seconds the simulator could run.
QString ask(QTcpSocket& s, const QByteArray& command, bool expectReply = true)
{
    s.write(command + "\r\n");
    s.waitForBytesWritten(1000);
    if (!expectReply)
        return QString();
    QByteArray got;
    for (UnstarvedClock waited; !got.endsWith("\r\n") && waited.elapsedMs() < 5000;) {
        s.waitForReadyRead(20);
        got += s.readAll();
    }
    return QString::fromLatin1(got).trimmed();
}

bool connectTo(QTcpSocket& s, const QString& line)
{
    const QString hp = line.section(QLatin1Char(' '), -1);
    s.connectToHost(hp.section(QLatin1Char(':'), 0, 0), quint16(hp.section(QLatin1Char(':'), 1).toUInt()));
    return s.waitForConnected(5000);
}
} // namespace

class tst_SimPlay : public QObject
{
    Q_OBJECT
private slots:
    void sourceHeatingMovesProbesAndReferenceTogether();
    void badSettingsAreRefused_data();
    void badSettingsAreRefused();
    void historyEndsWhenTheSimulatorStarts();
    void loggingWhileRunningKeepsAFileOfItsOwn();
};

void tst_SimPlay::sourceHeatingMovesProbesAndReferenceTogether()
{
    ManualClock clock(QDateTime(QDate(2026, 12, 13), QTime(9, 0)));
    ClockInstalled installed(&clock);
    auto bench = play({"--instrument", "FLUKE 914X=tcp:127.0.0.1:0", "--instrument", "FLUKE 1523=tcp:127.0.0.1:0",
                       "--instrument", "7731B-VS=tcp:127.0.0.1:0", "--bias", "2=0.5", "--source-rate", "60"});
    QVERIFY2(bench->ok(), qPrintable(bench->error()));
    QString printed;
    QTextStream out(&printed);
    QVERIFY2(bench->startBench(SimFaults{}, out), qPrintable(bench->error()));
    const QStringList lines = printed.split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines[0].startsWith("FLUKE 914X tcp 127.0.0.1:"));
    QVERIFY(lines[1].startsWith("FLUKE 1523 tcp 127.0.0.1:"));
    QVERIFY(lines[2].startsWith("7731B-VS tcp 127.0.0.1:"));
    QTcpSocket well, ref, probes;
    QVERIFY(connectTo(well, lines[0]) && connectTo(ref, lines[1]) && connectTo(probes, lines[2]));
    QCOMPARE(ask(probes, "ROUT:CHAN:STAT 1,1,(@1,2)"), QString("SET OK"));

    // Readings: the block plus the probe's bias (channel 1 by default
    // 0.2·(2·0.381966 − 1) rounded: −0.047; channel 2 as set: +0.5), probe
    // noise within 0.01, reference noise within 0.003.
    auto check = [&](double block) {
        const QStringList p = ask(probes, "DATA?").split(',');
        const double r = ask(ref, "READ? 1").toDouble();
        return p.size() == 2 && std::fabs(p[0].toDouble() - (block - 0.047)) <= 0.0105
               && std::fabs(p[1].toDouble() - (block + 0.5)) <= 0.0105 && std::fabs(r - block) <= 0.0035;
    };
    QVERIFY(check(25.0));

    ask(well, "SOUR:SPO 55", false);
    ask(well, "OUTP:STAT 1", false);
    QCOMPARE(ask(well, "SOUR:SPO?"), QString("55.00"));
    // 60 ℃ a minute: 15 s later the block is 15 ℃ warmer, half a minute on at 55.
    clock.advance(15000);
    QVERIFY(check(40.0));
    clock.advance(15000);
    QVERIFY(check(55.0));
    clock.advance(60000);
    QVERIFY(check(55.0));
    QCOMPARE(ask(well, "SOUR:STAB:TEST?"), QString("1"));
}

void tst_SimPlay::badSettingsAreRefused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error"); // a pattern
    QTest::newRow("unknown profile") << QStringList{"--profile", "ramp"} << "constant or cycle";
    QTest::newRow("setting without number") << QStringList{"--profile", "cycle:hold=hot"} << "'hold=hot' needs a number";
    QTest::newRow("unknown setting") << QStringList{"--profile", "cycle:peak=130"} << "unknown setting 'peak'";
    QTest::newRow("time scale out of range") << QStringList{"--profile", "cycle:time-scale=0"} << "time-scale lies within";
    QTest::newRow("history beyond a day") << QStringList{"--history", "1441"} << "0 to 1440 minutes";
    QTest::newRow("bias without channel") << QStringList{"--bias", "0.5"} << "CHANNEL=DEGREES";
    QTest::newRow("absurd bias") << QStringList{"--bias", "3=500"} << "CHANNEL=DEGREES";
    QTest::newRow("source rate zero") << QStringList{"--source-rate", "0"} << "above 0";
}

void tst_SimPlay::badSettingsAreRefused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    auto p = play(args);
    QVERIFY(!p->ok());
    QVERIFY2(p->error().contains(error), qPrintable(p->error()));
}

void tst_SimPlay::historyEndsWhenTheSimulatorStarts()
{
    ManualClock clock(QDateTime(QDate(2026, 12, 13), QTime(10, 0, 0, 250)));
    ClockInstalled installed(&clock);
    QTemporaryDir dir;
    // 20 minutes of history; the 35-minute cycle at time scale 5 takes 7
    // minutes and ends 10 minutes before the start: it runs 09:43:00 to 09:50:00.
    auto p = play({"--profile", "cycle:hold=122,spread=0,noise=0,time-scale=5", "--history", "20", "--log-dir",
                   dir.path()});
    QVERIFY(p->ok());
    auto* vs = new SimScpi7731(SimScpi7731::vs());
    SimServer server(vs);
    QVERIFY(p->prepare(vs));
    QCOMPARE(vs->logNames(), QStringList{"LOG0001_20261213_094000-095959"});
    QCOMPARE(p->report().value(0), QString("log LOG0001_20261213_094000-095959: 2026-12-13 09:40:00 to 09:59:59, "
                                           "1200 rows one second apart; its cycle runs 09:43:00 to 09:50:00"));

    QFile file(dir.filePath("LOG0001_20261213_094000-095959.csv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 1202); // header, 1200 rows, nothing after the last line end
    QVERIFY(lines[0].startsWith("Record,Time,CH1(C),CH2(C),"));
    QVERIFY(lines[1].startsWith("1,2026-12-13 09:40:00.000,25.000,"));
    QVERIFY(lines[1200].startsWith("1200,2026-12-13 09:59:59.000,25.000,"));
    // Ramp of 2 min (10 process minutes) from 09:43:00, hold of 3 min from 09:45:00.
    QVERIFY(lines[1 + 181].startsWith("182,2026-12-13 09:43:01.000,25.808,")); // 1/120 of 97 ℃ up
    QVERIFY(lines[1 + 300].startsWith("301,2026-12-13 09:45:00.000,122.000,"));
    QVERIFY(lines[1 + 480].startsWith("481,2026-12-13 09:48:00.000,122.000,"));
    QVERIFY(lines[1 + 481].startsWith("482,2026-12-13 09:48:01.000,121.192,")); // 1/120 of 97 ℃ down
    // The VS checks its rows: each ends in two lowercase hex digits.
    QVERIFY(QRegularExpression(",[0-9a-f]{2}\\r$").match(QString::fromLatin1(lines[1])).hasMatch());
}

void tst_SimPlay::loggingWhileRunningKeepsAFileOfItsOwn()
{
    ManualClock clock(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    ClockInstalled installed(&clock);
    auto p = play({"--profile", "cycle:hold=122,spread=0,noise=0,ramp=1,time-scale=1", "--history", "1"});
    QVERIFY(p->ok());
    auto* ht = new SimScpi7731(SimScpi7731::ht());
    SimServer server(ht);
    QVERIFY(p->prepare(ht));
    QVERIFY(server.listenTcp());
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, server.tcpPort());
    QVERIFY(s.waitForConnected(5000));
    QCOMPARE(ask(s, "ROUT:CHAN:STAT 1,1,(@2,5)"), QString("SET OK"));
    QCOMPARE(ask(s, "DATA?"), QString("25.000,25.000")); // the first reading starts the cycle
    QCOMPARE(ask(s, "DATA:LOG:AUTO 1"), QString("SET OK"));
    QCOMPARE(ask(s, "MEM:LOG:NFIL?"), QString("2"));
    QCOMPARE(ask(s, "MEM:LOG:NAME? 2"), QString("LOG0002_20261213_100000-"));
    // Half way up the one-minute ramp: 25 + 97/2 = 73.5 ℃; the row at 10 s
    // reads 25 + 97/6 = 41.167.
    clock.advance(30000);
    QCOMPARE(ask(s, "DATA?"), QString("73.500,73.500"));
    QCOMPARE(ask(s, "DATA:LOG:AUTO 0"), QString("SET OK"));
    clock.advance(5000);
    QCOMPARE(ask(s, "MEM:LOG:NAME? 2"), QString("LOG0002_20261213_100000-100030"));

    s.write("MEM:LOG:READ? \"LOG0002_20261213_100000-100030\"\r\n");
    QByteArray file;
    for (UnstarvedClock waited; !file.endsWith("\r\n\r\n") && waited.elapsedMs() < 10000;) {
        s.waitForReadyRead(20);
        file += s.readAll();
    }
    const QList<QByteArray> lines = file.split('\n');
    // Header, rows at 10:00:00 … 10:00:30, the HT's Max row, the empty end line.
    QCOMPARE(lines.size(), 1 + 31 + 1 + 2);
    QCOMPARE(lines[0], QByteArray("Record,Time,CH2(℃),CH5(℃),Status\r"));
    QCOMPARE(lines[1], QByteArray("1,2026-12-13 10:00:00,25.000,25.000,0\r"));
    QCOMPARE(lines[11], QByteArray("11,2026-12-13 10:00:10,41.167,41.167,0\r"));
    QCOMPARE(lines[31], QByteArray("31,2026-12-13 10:00:30,73.500,73.500,0\r"));
    QCOMPARE(lines[32], QByteArray("Max,,73.500,73.500,0\r"));
}

QTEST_GUILESS_MAIN(tst_SimPlay)
#include "tst_SimPlay.moc"
