// The line dialogue every text driver uses, over a pseudo-terminal to an
// instrument that answers each command line with fixed bytes: which line is
// the reply when echoes, line ends and a buffer emptied mid-line get in the
// way.
#include "UnstarvedWaits.h"
#include "support/LineDriver.h"
#include "common/Clock.h"
#include "core/SimInstrument.h"
#include "core/SimServer.h"
#include "common/Timing.h"
#include "transport/ReadingTickets.h"
#include "transport/ReceiveLimits.h"
#include "transport/TextLineReader.h"
#include "transport/ToolComm.h"

#include <QElapsedTimer>
#include "transport/ToolCommHost.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

namespace {
// Takes what the driver sends line by line and answers each command line.
class CommandLines : public SimInstrument
{
protected:
    virtual void answer(const QString& line) = 0;

    void handleInput(QByteArray& buffer) override
    {
        for (int end; (end = buffer.indexOf('\n')) >= 0;) {
            const QString line = QString::fromLatin1(buffer.left(end)).trimmed();
            buffer.remove(0, end + 1);
            recordRequest(line);
            answer(line);
        }
    }
};

// Answers a command line with the bytes scripted for it, nothing else.
class ScriptedLines : public CommandLines
{
public:
    explicit ScriptedLines(const QMap<QString, QByteArray>& script) : m_script(script) {}
    QString model() const override { return QStringLiteral("scripted"); }

protected:
    void answer(const QString& line) override
    {
        if (m_script.contains(line))
            reply(m_script.value(line));
    }

private:
    QMap<QString, QByteArray> m_script;
};

// Answers "Q?" with `head`, then `pauseMs` (real time) later with `tail`;
// "R?" with a whole line.
class PausedLine : public CommandLines
{
public:
    PausedLine(const QByteArray& head, const QByteArray& tail, int pauseMs)
        : m_head(head), m_tail(tail), m_pauseMs(pauseMs) {}
    QString model() const override { return QStringLiteral("paused"); }

protected:
    void answer(const QString& line) override
    {
        if (line == QLatin1String("Q?")) {
            reply(m_head);
            replyAfter(m_tail, m_pauseMs);
        } else if (line == QLatin1String("R?")) {
            reply("22.05\r\n");
        }
    }

private:
    QByteArray m_head;
    QByteArray m_tail;
    int m_pauseMs;
};

// Answers the first "R?" with one line and the later ones with `reading`
// (one line, or a stray one before it), and "*IDN?" with the next of
// `identities` (one line, or a stray one before it), the last one again
// once all went.
class Identities : public CommandLines
{
public:
    Identities(const QByteArray& reading, const QStringList& identities)
        : m_reading(reading), m_identities(identities) {}
    QString model() const override { return QStringLiteral("identities"); }

protected:
    void answer(const QString& line) override
    {
        if (line == QLatin1String("R?"))
            reply(m_read++ == 0 ? QByteArray("21.50\r\n") : m_reading);
        else if (line == QLatin1String("*IDN?"))
            reply(m_identities.value(qMin(m_asked++, m_identities.size() - 1)).toLatin1() + "\r\n");
    }

private:
    QByteArray m_reading;
    QStringList m_identities;
    int m_asked = 0;
    int m_read = 0;
};

// The bytes each command line is answered with, from a script of
// "command", then its bytes, pair after pair.
QMap<QString, QByteArray> answersOf(const QStringList& script)
{
    QMap<QString, QByteArray> answers;
    for (int i = 0; i + 1 < script.size(); i += 2)
        answers.insert(script[i], script[i + 1].toLatin1());
    return answers;
}

// Where the host finds the simulator, over "tcp" or a pty.
struct Endpoint
{
    QString mode;
    QString address;
    int value = 0;
};

// A reader on a host whose link leads to a simulated instrument, as every
// test here talks to one.
struct Wire
{
    explicit Wire(SimInstrument* instrument)
        : sim(instrument)
    {
    }
    // The simulator's end of a "tcp" or "pty" link.
    bool listen(const QString& link)
    {
        if (link == "tcp") {
            at = {"网络", "127.0.0.1", 0};
            if (!sim.listenTcp())
                return false;
            at.value = sim.tcpPort();
            return true;
        }
        at = {"串口", QString(), 9600};
        if (!sim.openPty(dir.filePath("ttyLINE")))
            return false;
        at.address = sim.ptyPath();
        return true;
    }
    // The host's end, as the driver opens it.
    bool open() { return host.openWait(at.mode, at.address, at.value); }

    QTemporaryDir dir;
    SimServer sim;
    Endpoint at;
    LineDriver driver;
    ToolCommHost host{&driver};
    TextLineReader reader{host};
};
} // namespace

// The time thread `tid` of this process has stood ready to run without a
// processor (the kernel's run delay), in ms; -1 where it keeps no count.
qint64 runDelayMs(pid_t tid)
{
    QFile counts(QStringLiteral("/proc/self/task/%1/schedstat").arg(tid));
    if (!counts.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = counts.readAll().simplified().split(' ');
    bool ok = false;
    const qint64 ns = fields.value(1).toLongLong(&ok);
    return ok ? ns / 1000000 : -1;
}

// Keeps the calling thread on processor `cpu` alone.
void pinTo(int cpu)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cpu, &one);
    pthread_setaffinity_np(pthread_self(), sizeof one, &one);
}

class tst_TextLineReader : public QObject
{
    Q_OBJECT
private slots:
    // Each function on the fast clock: those that run on the real one
    // install it for their own scope.
    void init() { Clock::setInstance(&m_clock); }
    void cleanup() { Clock::setInstance(nullptr); }
    void reply_data();
    void reply();
    void lineAfterAnOverflow_data();
    void lineAfterAnOverflow();
    void firstReplyAfterAReopen_data();
    void firstReplyAfterAReopen();
    void readOnADroppedLink_data();
    void readOnADroppedLink();
    void lineThatStopsAndGoesOn_data();
    void lineThatStopsAndGoesOn();
    void unreadBytesAtACommand_data();
    void unreadBytesAtACommand();
    void lineWhileTheLinkThreadIsBusy_data();
    void lineWhileTheLinkThreadIsBusy();
    void lineWhileTheLinkThreadWaitsForAProcessor_data();
    void lineWhileTheLinkThreadWaitsForAProcessor();
    void ticketsKeptWhilePending();
    void answerTimeLearnt_data();
    void answerTimeLearnt();
    void answerPartlyThereTellsNoAnswerTime();
    void confirmingAnswer_data();
    void confirmingAnswer();
    void identityLearnt_data();
    void identityLearnt();

private:
    FastClock m_clock{20};
};

void tst_TextLineReader::reply_data()
{
    QTest::addColumn<QStringList>("commands"); // written in order ("<read>": a line read), then one line is read
    QTest::addColumn<QStringList>("script");   // "command" then the bytes it is answered with
    QTest::addColumn<QString>("reply");        // empty: the read fails
    QTest::newRow("echoes of every command since the last reply")
        << QStringList{"u=c", "lf=on", "t"} << QStringList{"t", "u=c\r\nlf=on\r\nt\r\nt: 25.0\r\n"} << "t: 25.0";
    QTest::newRow("echo and reply ended in CR alone")
        << QStringList{"s=37.50", "s"} << QStringList{"s", "s=37.50\rs\rset: 37.50\r"} << "set: 37.50";
    QTest::newRow("a reply that repeats a command answered before is a reply")
        << QStringList{"X?", "<read>", "Y?"} << QStringList{"X?", "1\r\n", "Y?", "X?\r\n"} << "X?";
    QTest::newRow("the rest of a line cut by emptying the buffer")
        << QStringList{"P", "Q?"} << QStringList{"P", "23.4", "Q?", "56\r\n21.5\r\n"} << "21.5";
    QTest::newRow("an empty line fails the read") << QStringList{"Q?"} << QStringList{"Q?", "\r\n21.5\r\n"} << "";
    QTest::newRow("only echoes: no reply") << QStringList{"u=c", "Q?"} << QStringList{"Q?", "u=c\r\nQ?\r\n"} << "";
}

void tst_TextLineReader::reply()
{
    QFETCH(QStringList, commands);
    QFETCH(QStringList, script);
    QFETCH(QString, reply);
    const QMap<QString, QByteArray> answers = answersOf(script);
    Wire wire(new ScriptedLines(answers));
    QVERIFY(wire.listen("pty"));
    QVERIFY(awaitingRealEvent([&] { return wire.open(); }));

    QString got;
    for (int i = 0; i < commands.size(); ++i) {
        if (commands[i] == "<read>") {
            QVERIFY(awaitingRealEvent([&] { return wire.reader.readLine(got); }));
            continue;
        }
        QVERIFY(wire.reader.writeCommand(commands[i] + "\r\n"));
        // What a command answers before the next one goes out is in the
        // buffer when that is written.
        const QByteArray early = answers.value(commands[i]);
        if (i + 1 < commands.size() && commands[i + 1] != "<read>" && !early.isEmpty())
            QTRY_COMPARE(wire.host.comm()->GetData(), early);
    }
    commands.removeAll("<read>");
    QTRY_COMPARE(wire.sim.requests(), commands);
    got.clear();
    const bool ok =
        reply.isEmpty() ? wire.reader.readLine(got) : awaitingRealEvent([&] { return wire.reader.readLine(got); });
    QCOMPARE(ok, !reply.isEmpty());
    QCOMPARE(got, reply);
    QVERIFY(awaitingRealEvent([&] { return wire.host.closeWait(); }));
}

void tst_TextLineReader::lineAfterAnOverflow_data()
{
    QTest::addColumn<QByteArray>("lost");  // what arrives while the buffer is full
    QTest::addColumn<QByteArray>("after"); // what the instrument sends next
    QTest::addColumn<QString>("reply");    // the next line read
    QTest::newRow("lost bytes ended with CR LF") << QByteArray("12.5\r\n") << QByteArray("21.5\r\n") << "21.5";
    QTest::newRow("lost bytes ended with LF") << QByteArray("12.5\n") << QByteArray("21.5\n") << "21.5";
    QTest::newRow("lost bytes ended with CR, its LF follows")
        << QByteArray("12.5\r") << QByteArray("\n21.5\r\n") << "21.5";
    QTest::newRow("lost bytes ended with a bare CR") << QByteArray("12.5\r") << QByteArray("21.5\r") << "21.5";
    QTest::newRow("lost bytes ended inside a line") << QByteArray("12.") << QByteArray("5\r\n21.5\r\n") << "21.5";
    QTest::newRow("lost bytes ended inside the next line")
        << QByteArray("12.5\r\n2") << QByteArray("1.5\r\n33.5\r\n") << "33.5";
}

// When the receive buffer is full what arrives is lost and, once the lines
// before it are read, the read fails; the rest of a line cut by the loss is skipped, but a line that begins
// after the lost bytes is whole and must be read.
void tst_TextLineReader::lineAfterAnOverflow()
{
    QFETCH(QByteArray, lost);
    QFETCH(QByteArray, after);
    QFETCH(QString, reply);
    // Lines that fill the buffer to its limit exactly.
    const QByteArray row = QByteArray(1022, '7') + "\r\n";
    const int limit = ReceiveLimits::MaxBufferBytes;
    QVERIFY(limit % row.size() == 0);
    Wire wire(new ScriptedLines({{"FILL", row.repeated(limit / row.size())}, {"LOST", lost}, {"AFTER", after}}));
    // Over TCP: 16 MiB pass a pseudo-terminal slowly.
    QVERIFY(wire.listen("tcp"));
    QVERIFY(awaitingRealEvent([&] { return wire.open(); }));

    QVERIFY(wire.host.send("FILL\r\n"));
    QTRY_COMPARE_WITH_TIMEOUT(wire.host.comm()->GetData().size(), limit, 30000);
    // Straight to the transport: the host's send empties the buffer first.
    emit wire.driver.Write_signals("LOST\r\n");
    QTRY_COMPARE(wire.host.comm()->LostBytes(), qint64(lost.size()));
    // The whole lines before the loss are read, then the loss fails the read.
    QString got;
    int lines = 0;
    while (wire.reader.readLine(got) && got.size() == 1022)
        ++lines;
    QCOMPARE(lines, limit / row.size());
    QCOMPARE(wire.reader.lastFailure(), TextLineReader::Failure::Overflow);
    QCOMPARE(wire.host.comm()->GetData(), QByteArray());

    QVERIFY(wire.host.send("AFTER\r\n"));
    QTRY_COMPARE(wire.sim.requests(), (QStringList{"FILL", "LOST", "AFTER"}));
    QVERIFY(awaitingRealEvent([&] { return wire.reader.readLine(got); }));
    QCOMPARE(got, reply);
    QVERIFY(awaitingRealEvent([&] { return wire.host.closeWait(); }));
}

void tst_TextLineReader::firstReplyAfterAReopen_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QByteArray>("cut");    // the old link's answer to "Q?": a line it never finished
    QTest::addColumn<QByteArray>("late");   // more bytes of the old link, come after its read ended
    QTest::addColumn<QByteArray>("answer"); // the new link's answer to "R?"
    QTest::addColumn<QString>("reply");     // what the first read of the new link gives; empty: an empty line
    for (const QString link : {"tcp", "pty"}) {
        const QByteArray name = link.toLatin1();
        QTest::newRow(name + ": a reply cut mid-line")
            << link << QByteArray("23.4") << QByteArray() << QByteArray("21.5\r\n") << "21.5";
        QTest::newRow(name + ": more of the cut line came before the close")
            << link << QByteArray("23.4") << QByteArray("5") << QByteArray("21.5\r\n") << "21.5";
        QTest::newRow(name + ": a line ended by its CR, the LF lost with the link")
            << link << QByteArray("23.4\r") << QByteArray() << QByteArray("\n") << "";
        QTest::newRow(name + ": no answer, its echo still awaited")
            << link << QByteArray() << QByteArray() << QByteArray("Q?\r\n") << "Q?";
    }
}

// A link that died in the middle of a reply (a cable pulled, the instrument
// switched off) leaves the reader with half a line, a CR whose LF never came
// or a command whose echo never came. None of it continues on a link opened
// again: the first reply there is the answer to the first command.
void tst_TextLineReader::firstReplyAfterAReopen()
{
    QFETCH(QString, link);
    QFETCH(QByteArray, cut);
    QFETCH(QByteArray, late);
    QFETCH(QByteArray, answer);
    QFETCH(QString, reply);
    Wire wire(new ScriptedLines({{"Q?", cut}, {"MORE", late}, {"R?", answer}}));
    QVERIFY(wire.listen(link));
    QVERIFY(awaitingRealEvent([&] { return wire.open(); }));

    QVERIFY(wire.reader.writeCommand("Q?\r\n"));
    QTRY_COMPARE(wire.sim.requests(), QStringList{"Q?"});
    QTRY_COMPARE(wire.host.comm()->GetData(), cut);
    QString got;
    const bool whole = cut.endsWith('\r');
    QCOMPARE(wire.reader.readLine(got), whole);
    QCOMPARE(wire.reader.lastFailure(), whole ? TextLineReader::Failure::None : TextLineReader::Failure::TimedOut);
    if (!late.isEmpty()) {
        // Straight to the transport, as bytes the old link still delivered.
        emit wire.driver.Write_signals("MORE\r\n");
        QTRY_COMPARE(wire.host.comm()->GetData(), late);
    }
    QVERIFY(awaitingRealEvent([&] { return wire.host.closeWait(); }));

    QVERIFY(awaitingRealEvent([&] { return wire.open(); }));
    QVERIFY(wire.reader.writeCommand("R?\r\n"));
    got.clear();
    const bool ok = awaitingRealEvent([&] { return wire.reader.readLine(got); });
    QCOMPARE(wire.sim.requests().last(), QString("R?"));
    QCOMPARE(got, reply);
    QCOMPARE(ok, !reply.isEmpty());
    QCOMPARE(wire.reader.endedByEmptyLine(), reply.isEmpty());
    QVERIFY(awaitingRealEvent([&] { return wire.host.closeWait(); }));
}

void tst_TextLineReader::readOnADroppedLink_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<bool>("dropped");    // the link goes before the read
    QTest::addColumn<QByteArray>("came"); // what the instrument sent before that
    QTest::addColumn<QString>("reply");   // the first read's line; empty: it fails
    for (const QString link : {"tcp", "pty"}) {
        const QByteArray name = link.toLatin1();
        QTest::newRow(name + ": dropped, nothing came") << link << true << QByteArray() << "";
        QTest::newRow(name + ": dropped, half a line came") << link << true << QByteArray("23.4") << "";
        QTest::newRow(name + ": dropped after a whole reply came") << link << true << QByteArray("21.5\r\n") << "21.5";
        QTest::newRow(name + ": link up, nothing came") << link << false << QByteArray() << "";
    }
}

// A link known to be down brings no reply: the read fails at once instead of
// waiting out its time (an outage then costs the run no 5 s per question),
// yet a reply that came whole before the link went is still read. A link
// that is up and silent still gets the whole wait. The clock here moves only
// when the reader sleeps: its time is the reader's waiting.
void tst_TextLineReader::readOnADroppedLink()
{
    QFETCH(QString, link);
    QFETCH(bool, dropped);
    QFETCH(QByteArray, came);
    QFETCH(QString, reply);
    Wire wire(new ScriptedLines({{"Q?", came}}));
    QVERIFY(wire.listen(link));
    QVERIFY(awaitingRealEvent([&] { return wire.open(); }));
    QVERIFY(wire.reader.writeCommand("Q?\r\n"));
    QTRY_COMPARE(wire.sim.requests(), QStringList{"Q?"});
    QTRY_COMPARE(wire.host.comm()->GetData(), came);
    if (dropped) {
        wire.sim.setLinkDown(true);
        QTRY_VERIFY(!wire.host.isOpen());
    }
    const qint64 whole = qint64(Timing::LinePolls) * Timing::LinePollMs;
    QString got;
    if (!reply.isEmpty()) {
        const qint64 before = m_clock.monotonicMs();
        QVERIFY(wire.reader.readLine(got));
        QCOMPARE(got, reply);
        QCOMPARE(m_clock.monotonicMs() - before, qint64(0));
    }
    const qint64 before = m_clock.monotonicMs();
    QVERIFY(!wire.reader.readLine(got));
    const qint64 waited = m_clock.monotonicMs() - before;
    QCOMPARE(wire.reader.lastFailure(),
             dropped ? TextLineReader::Failure::LinkDown : TextLineReader::Failure::TimedOut);
    if (dropped)
        QVERIFY2(waited < whole, qPrintable(QString::number(waited)));
    else
        QVERIFY2(waited >= whole, qPrintable(QString::number(waited)));
    QVERIFY(awaitingRealEvent([&] { return wire.host.closeWait(); }));
}

void tst_TextLineReader::lineThatStopsAndGoesOn_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("tail");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<QString>("reply"); // empty: refused as broken
    for (const QString link : {"tcp", "pty"}) {
        const QByteArray name = link.toLatin1();
        QTest::newRow(name + ": pieces a moment apart are one line")
            << link << QByteArray("21.5") << QByteArray("4\r\n") << 100 << "21.54";
        QTest::newRow(name + ": cut, finished by CR LF") << link << QByteArray("21.5") << QByteArray("\r\n") << 1500 << "";
        QTest::newRow(name + ": cut, finished by a digit") << link << QByteArray("21") << QByteArray("9\r\n") << 1500 << "";
        QTest::newRow(name + ": cut, finished by another line's tail")
            << link << QByteArray("21.5") << QByteArray("4,22.05\r\n") << 1500 << "";
        QTest::newRow(name + ": a whole line, its LF late") << link << QByteArray("21.54\r") << QByteArray("\n") << 1500
                                                         << "21.54";
    }
}

// A reply is sent in one go: bytes that stop inside a line for longer than
// any link holds them and then go on are no reply, whatever ends them. The
// line after it is read as it comes. On the real clock: the pause is one of
// the wire, and the read must outlast it.
void tst_TextLineReader::lineThatStopsAndGoesOn()
{
    QFETCH(QString, link);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, tail);
    QFETCH(int, pauseMs);
    QFETCH(QString, reply);
    SystemClock real;
    ScopedClock installed(&real);
    Wire wire(new PausedLine(head, tail, pauseMs));
    QVERIFY(wire.listen(link));
    QVERIFY(wire.open());
    QVERIFY(wire.reader.writeCommand("Q?\r\n"));
    QString got;
    QCOMPARE(wire.reader.readLine(got), !reply.isEmpty());
    QCOMPARE(got, reply);
    QCOMPARE(wire.reader.lastFailure(),
             reply.isEmpty() ? TextLineReader::Failure::Broken : TextLineReader::Failure::None);
    QVERIFY(wire.reader.writeCommand("R?\r\n"));
    QVERIFY(wire.reader.readLine(got));
    QCOMPARE(got, QStringLiteral("22.05"));
    QVERIFY(wire.host.closeWait());
}

void tst_TextLineReader::unreadBytesAtACommand_data()
{
    QTest::addColumn<QStringList>("commands"); // written in order ("<read>": a line read), each once
                                               // what answers the one before has arrived
    QTest::addColumn<QStringList>("script");   // "command" then the bytes it is answered with
    QTest::addColumn<bool>("unread");          // the last command found bytes no read had taken
    QTest::newRow("a reply nobody read") << QStringList{"A?", "B?"} << QStringList{"A?", "1\r\n"} << true;
    QTest::newRow("a line after the reply read")
        << QStringList{"A?", "<read>", "B?"} << QStringList{"A?", "1\r\n2\r\n"} << true;
    QTest::newRow("part of a line") << QStringList{"A?", "B?"} << QStringList{"A?", "12."} << true;
    QTest::newRow("the reply read, nothing after it")
        << QStringList{"A?", "<read>", "B?"} << QStringList{"A?", "1\r\n"} << false;
    QTest::newRow("echoes of commands without a reply")
        << QStringList{"u=c", "lf=on", "B?"} << QStringList{"u=c", "u=c\r\n", "lf=on", "lf=on\r\n"} << false;
    QTest::newRow("an echo still arriving") << QStringList{"u=c", "B?"} << QStringList{"u=c", "u="} << false;
    QTest::newRow("a line after an echo") << QStringList{"u=c", "B?"} << QStringList{"u=c", "u=c\r\n7\r\n"} << true;
}

// A line found waiting where no answer was due is told at the command that
// drops it: the exchange before that command was out of step.
void tst_TextLineReader::unreadBytesAtACommand()
{
    QFETCH(QStringList, commands);
    QFETCH(QStringList, script);
    QFETCH(bool, unread);
    const QMap<QString, QByteArray> answers = answersOf(script);
    Wire wire(new ScriptedLines(answers));
    QVERIFY(wire.listen("pty"));
    QVERIFY(awaitingRealEvent([&] { return wire.open(); }));
    QByteArray waiting;
    for (const QString& command : qAsConst(commands)) {
        if (command == "<read>") {
            QString got;
            QVERIFY(awaitingRealEvent([&] { return wire.reader.readLine(got); }));
            waiting.clear();
            continue;
        }
        QTRY_VERIFY(wire.host.comm()->GetData().endsWith(waiting));
        QVERIFY(wire.reader.writeCommand(command + "\r\n"));
        waiting = answers.value(command);
    }
    QCOMPARE(wire.reader.foundUnread(), unread);
    QVERIFY(awaitingRealEvent([&] { return wire.host.closeWait(); }));
}

void tst_TextLineReader::lineWhileTheLinkThreadIsBusy_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("tcp") << "tcp";
    QTest::newRow("pty") << "pty";
}

// The instrument sends a reply in two pieces 400 ms apart, and the thread
// that takes the link's bytes is kept busy from the first piece on, longer
// than a stall (a crowded machine, a backlog to copy): the second piece
// waits for it and comes in late. The link stopped less than a stall, so
// the line is whole.
void tst_TextLineReader::lineWhileTheLinkThreadIsBusy()
{
    QFETCH(QString, link);
    const QByteArray head = "21.5";
    const int pauseMs = 400;
    const int busyMs = 3 * ReceiveLimits::MaxLineStallMs;
    SystemClock real;
    ScopedClock installed(&real);
    Wire wire(new PausedLine(head, "4\r\n", pauseMs));
    QVERIFY(wire.listen(link));
    QVERIFY(wire.open());
    // The thread must be held before the second piece comes: a try in
    // which this thread sees the first piece too late is made again.
    std::atomic<int> heldFromTheHead{-1};
    for (int tries = 0; tries < 10 && heldFromTheHead != 1; ++tries) {
        heldFromTheHead = -1;
        QVERIFY(wire.reader.writeCommand("Q?\r\n"));
        QTRY_VERIFY(!wire.host.comm()->GetData().isEmpty());
        ToolComm* comm = wire.host.comm();
        QMetaObject::invokeMethod(
            comm,
            [comm, head, busyMs, &heldFromTheHead] {
                heldFromTheHead = comm->GetData() == head ? 1 : 0;
                QElapsedTimer busy;
                busy.start();
                while (busy.elapsed() < busyMs) {
                }
            },
            Qt::QueuedConnection);
        QString got;
        QVERIFY2(wire.reader.readLine(got), qPrintable(TextLineReader::failureText(wire.reader.lastFailure())));
        QCOMPARE(got, QStringLiteral("21.54"));
        QVERIFY(heldFromTheHead >= 0);
    }
    QCOMPARE(int(heldFromTheHead), 1);
    QVERIFY(wire.host.closeWait());
}

void tst_TextLineReader::lineWhileTheLinkThreadWaitsForAProcessor_data()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("tcp") << "tcp";
    QTest::newRow("pty") << "pty";
}

// The instrument sends a reply in two pieces 300 ms apart, and the thread
// that takes the link's bytes, asleep until the second piece comes, is then
// woken late: other work holds its processor for longer than a stall (a
// crowded machine). It takes the second piece well past a stall after the
// first, but the link stopped for less than one, so the line is whole.
// The thread is kept on one processor, where another thread of real-time
// priority then runs for two stalls' time (the kernel may leave ordinary
// threads 5 % of each second).
void tst_TextLineReader::lineWhileTheLinkThreadWaitsForAProcessor()
{
    QFETCH(QString, link);
    const QByteArray head = "21.5";
    const int pauseMs = 300;
    const int otherWorkMs = 2 * ReceiveLimits::MaxLineStallMs;
    SystemClock real;
    ScopedClock installed(&real);
    Wire wire(new PausedLine(head, "4\r\n", pauseMs));
    QVERIFY(wire.listen(link));
    QVERIFY(wire.open());
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    QVERIFY(sched_getaffinity(0, sizeof allowed, &allowed) == 0);
    int cpu = 0;
    while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &allowed))
        ++cpu;
    QVERIFY(cpu < CPU_SETSIZE);
    ToolComm* comm = wire.host.comm();
    std::atomic<pid_t> linkThread{0};
    std::atomic<bool> yields{false};
    QMetaObject::invokeMethod(
        comm,
        [cpu, &linkThread, &yields] {
            pinTo(cpu);
            sched_param none{};
            yields = pthread_setschedparam(pthread_self(), SCHED_IDLE, &none) == 0;
            linkThread = gettid();

        },
        Qt::BlockingQueuedConnection);
    QVERIFY(yields);
    if (runDelayMs(linkThread) < 0)
        QSKIP("the kernel keeps no run delay of a thread");
    // The thread must be asleep with the head in when the other work
    // starts, and then be held past a stall: a try in which it was not is
    // made again.
    bool heldPastAStall = false;
    for (int tries = 0; tries < 10 && !heldPastAStall; ++tries) {
        QVERIFY(wire.reader.writeCommand("Q?\r\n"));
        QTRY_VERIFY(!comm->GetData().isEmpty());
        const bool headOnly = comm->GetData() == head;
        const qint64 delayBefore = runDelayMs(linkThread);
        std::atomic<int> first{-1};
        std::thread other([cpu, otherWorkMs, &first] {
            pinTo(cpu);
            // Ahead of every thread of ordinary priority, as long as the
            // kernel lets such work hold a processor.
            sched_param urgent{};
            urgent.sched_priority = 1;
            first = pthread_setschedparam(pthread_self(), SCHED_FIFO, &urgent) == 0 ? 1 : 0;
            QElapsedTimer busy;
            busy.start();
            while (busy.elapsed() < otherWorkMs) {
            }

        });
        QString got;
        const bool read = wire.reader.readLine(got);
        other.join();
        const qint64 held = runDelayMs(linkThread) - delayBefore;
        if (first == 0)
            QSKIP("no work may run ahead of ordinary threads here (no right to a real-time priority)");
        QVERIFY2(read, qPrintable(QStringLiteral("%1 after the thread was held %2 ms")
                                      .arg(TextLineReader::failureText(wire.reader.lastFailure()))
                                      .arg(held)));
        QCOMPARE(got, QStringLiteral("21.54"));
        heldPastAStall = headOnly && held > ReceiveLimits::MaxLineStallMs;
    }
    QVERIFY(heldPastAStall);
    QVERIFY(wire.host.closeWait());
}

void tst_TextLineReader::ticketsKeptWhilePending()
{
    // A link that proves nothing for longer than the tickets kept (a long
    // run whose reads never show it in step) must not turn a waiting
    // reading into a refused one; settled ones are forgotten in time.
    ReadingTickets tickets;
    const quint64 first = tickets.issue();
    for (int i = 0; i < 2 * ReadingTickets::Kept; ++i)
        tickets.issue();
    QCOMPARE(tickets.step(first), ReadingStep::Pending);
    QCOMPARE(tickets.step(tickets.last()), ReadingStep::Pending);
    tickets.confirmPending();
    QCOMPARE(tickets.step(first), ReadingStep::Confirmed);
    const quint64 refuted = tickets.issue();
    tickets.refutePending();
    for (int i = 0; i < ReadingTickets::Kept; ++i)
        tickets.issue();
    QCOMPARE(tickets.step(first), ReadingStep::Refuted);
    QCOMPARE(tickets.step(refuted), ReadingStep::Refuted);
    QCOMPARE(tickets.step(refuted + 1), ReadingStep::Pending);
    QCOMPARE(tickets.step(0), ReadingStep::Refuted);
    QCOMPARE(tickets.step(tickets.last() + 1), ReadingStep::Refuted);
}

void tst_TextLineReader::answerTimeLearnt_data()
{
    QTest::addColumn<int>("answerMs"); // from the command to the answer's first byte
    QTest::addColumn<bool>("reopen");  // the link opened anew after the answer
    QTest::newRow("answer after 800 ms") << 800 << false;
    QTest::newRow("answer after 800 ms, the link opened anew") << 800 << true;
    QTest::newRow("answer after 5.2 s, taken by a second read") << 5200 << false;
}

// How late the instrument starts its answers bounds when a command that
// finds nothing waiting may prove the link: sooner, the true answer behind
// a stray line may still be on its way. What was seen holds for the
// instrument on any link, and whichever read took the answer.
void tst_TextLineReader::answerTimeLearnt()
{
    QFETCH(int, answerMs);
    QFETCH(bool, reopen);
    Wire wire(new ScriptedLines(answersOf({"Q?", "21.50\r\n"})));
    QVERIFY(wire.listen("pty"));
    SimFaults serial;
    serial.serialLine = true;
    serial.answerMinMs = serial.answerMaxMs = answerMs;
    wire.sim.as<SimInstrument>()->setFaults(serial);
    QVERIFY(wire.open());
    QVERIFY(wire.reader.writeCommand("Q?\r\n"));
    QString line;
    const bool atOnce = wire.reader.readLine(line);
    QCOMPARE(atOnce, answerMs < Timing::LinePolls * Timing::LinePollMs);
    if (!atOnce) {
        QCOMPARE(wire.reader.lastFailure(), TextLineReader::Failure::TimedOut);
        QVERIFY(wire.reader.readLine(line));
    }
    QCOMPARE(line, QStringLiteral("21.50"));
    if (reopen) {
        QVERIFY(wire.host.closeWait());
        QVERIFY(wire.open());
        // The first command on the new link: no answer seen on it yet.
        QVERIFY(wire.reader.writeCommand("Q?\r\n"));
    }
    QVERIFY2(wire.reader.stepProofMs() >= qMin(answerMs, int(Timing::StepProofCapMs)),
             qPrintable(QString::number(wire.reader.stepProofMs())));
    QVERIFY(wire.host.closeWait());
}

// Part of an answer already there at the first look (a fetch made after
// the other instruments' reads) began at some time since the command: it
// tells no answer time. Taken for one, the allowance would grow with the
// reads before it, past the interval, and no command would prove the link.
void tst_TextLineReader::answerPartlyThereTellsNoAnswerTime()
{
    SystemClock real;
    ScopedClock installed(&real);
    Wire wire(new ScriptedLines(answersOf({"Q?", "21.50\r\n"})));
    QVERIFY(wire.listen("pty"));
    SimFaults serial;
    serial.serialLine = true;
    serial.answerMinMs = serial.answerMaxMs = 100;
    serial.byteUs = 150000; // the line's seven bytes take a second
    wire.sim.as<SimInstrument>()->setFaults(serial);
    QVERIFY(wire.open());
    QElapsedTimer sent;
    sent.start();
    QVERIFY(wire.reader.writeCommand("Q?\r\n"));
    // Looked at first once part of it is there, 700 ms on.
    QTRY_VERIFY_WITH_TIMEOUT(!wire.host.comm()->GetData().isEmpty(), 5000);
    QTest::qWait(int(qMax<qint64>(0, 700 - sent.elapsed())));
    QVERIFY(!wire.host.comm()->GetData().contains('\n'));
    QString line;
    QVERIFY(wire.reader.readLine(line));
    QCOMPARE(line, QStringLiteral("21.50"));
    QCOMPARE(wire.reader.stepProofMs(), qint64(Timing::StepProofFloorMs));
    QVERIFY(wire.host.closeWait());
}

void tst_TextLineReader::confirmingAnswer_data()
{
    QTest::addColumn<bool>("withTheRead"); // the question goes out with the reading's, else settle asks it after
    QTest::addColumn<QByteArray>("reading");
    QTest::addColumn<QStringList>("identities");
    QTest::addColumn<int>("step");         // of the second reading
    const QStringList same{"ACME,X1,1234,1.0", "ACME,X1,1234,1.0"};
    QTest::newRow("settled, the link's identity again") << false << QByteArray("22.05\r\n") << same
                                                       << int(ReadingStep::Confirmed);
    // The link's first proof asks twice: its identity is what it answered
    // both times.
    const QStringList otherDigits{"ACME,X1,1234,1.0", "ACME,X1,1234,1.0", "ACME,X7,7777,7.7"};
    QTest::newRow("settled, an identity with other digits") << false << QByteArray("22.05\r\n") << otherDigits
                                                            << int(ReadingStep::Refuted);
    QTest::newRow("with the read, in step") << true << QByteArray("22.05\r\n") << same << int(ReadingStep::Confirmed);
    QTest::newRow("with the read, a stray line before the answer")
        << true << QByteArray("77.77\r\n22.05\r\n") << same << int(ReadingStep::Refuted);
    QTest::newRow("with the read, an identity with other digits")
        << true << QByteArray("22.05\r\n") << otherDigits << int(ReadingStep::Refuted);
}

// A reading is kept only once a question no reading answers came back in
// step after it with the answer the link gave that question before: asked
// on its own (settle) or in the same write as the reading's (the answer
// then taken right after the reading's).
void tst_TextLineReader::confirmingAnswer()
{
    QFETCH(bool, withTheRead);
    QFETCH(QByteArray, reading);
    QFETCH(QStringList, identities);
    QFETCH(int, step);
    Wire wire(new Identities(reading, identities));
    QVERIFY(wire.listen("pty"));
    QVERIFY(awaitingRealEvent([&] { return wire.open(); }));
    const auto isIdentity = [](const QString& line) { return line.contains(QLatin1Char(',')); };
    const QString question = QStringLiteral("*IDN?\r\n");
    // The first reading, in step: its proof tells the link's identity.
    QString line;
    QVERIFY(wire.reader.writeCommand("R?\r\n"));
    QVERIFY(awaitingRealEvent([&] { return wire.reader.readLine(line); }));
    const quint64 first = wire.reader.holdReading();
    QCOMPARE(int(wire.reader.stepOf(first)), int(ReadingStep::Pending));
    QVERIFY(awaitingRealEvent([&] { return wire.reader.settle(question, isIdentity); }));
    QCOMPARE(int(wire.reader.stepOf(first)), int(ReadingStep::Confirmed));
    if (!withTheRead) {
        // The stray line, if any, is for the reading asked with it.
        QVERIFY(wire.reader.writeCommand("R?\r\n"));
        QVERIFY(awaitingRealEvent([&] { return wire.reader.readAnswer(line); }));
        const quint64 second = wire.reader.holdReading();
        awaitingRealEvent([&] { return wire.reader.settle(question, isIdentity); });
        QCOMPARE(int(wire.reader.stepOf(second)), step);
    } else {
        QVERIFY(wire.reader.writeCommand("R?\r\n", question));
        QVERIFY(awaitingRealEvent([&] { return wire.reader.readLine(line); }));
        const quint64 second = wire.reader.holdReading();
        QCOMPARE(awaitingRealEvent([&] { return wire.reader.confirmAfterAnswer(question, isIdentity); }),
                 step == int(ReadingStep::Confirmed));
        QCOMPARE(int(wire.reader.stepOf(second)), step);
    }
    QVERIFY(awaitingRealEvent([&] { return wire.host.closeWait(); }));
}

void tst_TextLineReader::identityLearnt_data()
{
    QTest::addColumn<bool>("withTheRead");       // both proofs ride on their reads, a settle at the end; else settled
    QTest::addColumn<QStringList>("identities"); // the answers to "*IDN?" in turn; "\r\n" within: a stray line first
    QTest::addColumn<int>("firstAtOnce");        // the first reading's step right after its proof
    QTest::addColumn<int>("first");              // and at the end
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("asked");              // "*IDN?" asked in all
    const QString id = "ACME,X1,1234,1.0";
    const QString other = "ACME,X7,7777,7.7";
    const QString strayFirst = other + "\r\n" + id;
    const int confirmed = int(ReadingStep::Confirmed);
    const int refuted = int(ReadingStep::Refuted);
    const int pending = int(ReadingStep::Pending);
    QTest::newRow("settled: the identity twice, at one exchange more")
        << false << QStringList{id} << confirmed << confirmed << confirmed << 3;
    // The stray is taken for the answer; its true one, right behind it,
    // meets the next question, which is then in doubt; two answers alike
    // after it tell the identity.
    QTest::newRow("settled: a stray like it before the first answer")
        << false << QStringList{strayFirst, id} << refuted << refuted << confirmed << 5;
    QTest::newRow("settled: a stray like it before the second answer, the first reading kept")
        << false << QStringList{id, strayFirst, id} << confirmed << confirmed << confirmed << 6;
    // The second stray is the first one's twin: the question after the
    // first showed it a stray (its true answer was waiting), so the two are
    // no two answers alike; the instrument's own, twice, is the identity.
    QTest::newRow("settled: two strays alike, the true answer found behind the first")
        << false << QStringList{strayFirst, id, strayFirst, id} << refuted << refuted << confirmed << 7;
    QTest::newRow("settled: another identity first, then the instrument's")
        << false << QStringList{other, id} << refuted << refuted << confirmed << 4;
    // No two alike: the first settle gives up after six, and its reading
    // with it; the next settle goes on from the last answer.
    QTest::newRow("settled: answers that never agree")
        << false << QStringList{"A,1", "A,2", "A,3", "A,4", "A,5", "A,6"} << refuted << refuted << confirmed << 7;
    // On the reads: the first answer alone proves nothing yet, the second
    // read's decides both, no exchange more.
    QTest::newRow("with the read: the identity twice")
        << true << QStringList{id} << pending << confirmed << confirmed << 2;
    QTest::newRow("with the read: a stray like it before the first answer")
        << true << QStringList{strayFirst, id} << refuted << refuted << confirmed << 3;
    QTest::newRow("with the read: another identity for the second read")
        << true << QStringList{id, other, id} << pending << confirmed << refuted << 4;
}

// What a link's proofs are held against is learnt from its answers: never
// from one line alone, which may be a stray one made like the answer.
// Until two answers alike tell it, the readings an answer came in step
// after wait, and are kept as that answer was the instrument's.
void tst_TextLineReader::identityLearnt()
{
    QFETCH(bool, withTheRead);
    QFETCH(QStringList, identities);
    QFETCH(int, firstAtOnce);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, asked);
    Wire wire(new Identities(QByteArray("22.05\r\n"), identities));
    QVERIFY(wire.listen("pty"));
    QVERIFY(awaitingRealEvent([&] { return wire.open(); }));
    const auto isIdentity = [](const QString& line) { return line.contains(QLatin1Char(',')); };
    const QString question = QStringLiteral("*IDN?\r\n");
    // A reading and its proof; 0 for a read that failed.
    const auto readAndProve = [&] {
        QString line;
        if (!wire.reader.writeCommand("R?\r\n", withTheRead ? question : QString())
            || !awaitingRealEvent([&] { return withTheRead ? wire.reader.readLine(line) : wire.reader.readAnswer(line); }))
            return quint64(0);
        const quint64 ticket = wire.reader.holdReading();
        awaitingRealEvent([&] {
            return withTheRead ? wire.reader.confirmAfterAnswer(question, isIdentity) : wire.reader.settle(question, isIdentity);
        });
        return ticket;
    };
    const quint64 r1 = readAndProve();
    QVERIFY(r1 != 0);
    QCOMPARE(int(wire.reader.stepOf(r1)), firstAtOnce);
    const quint64 r2 = readAndProve();
    awaitingRealEvent([&] { return wire.reader.settle(question, isIdentity); });
    QCOMPARE(int(wire.reader.stepOf(r1)), first);
    QCOMPARE(int(wire.reader.stepOf(r2)), second);
    QCOMPARE(int(wire.sim.requests().count(QStringLiteral("*IDN?"))), asked);
    QVERIFY(awaitingRealEvent([&] { return wire.host.closeWait(); }));
}

QTEST_MAIN(tst_TextLineReader)
#include "tst_TextLineReader.moc"
