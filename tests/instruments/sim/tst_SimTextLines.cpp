// The text-line simulators byte by byte over a raw socket, without a driver:
// driver tests of echoed lines and reply forms prove something only if the
// simulator really sends what its switches promise.
#include "UnstarvedWaits.h"
#include "core/SimRegistry.h"
#include "core/SimServer.h"
#include "flukefield/SimFluke73XX.h"
#include "flukeref/SimFlukeRef.h"

#include <QRegularExpression>
#include <QTcpSocket>
#include <QTest>
#include <memory>

// Each data row names a simulator model, its switches, the lines written and the bytes that must
// come back for each line.
class tst_SimTextLines : public QObject
{
    Q_OBJECT
private slots:
    void exchange_data();
    void exchange();
};

void tst_SimTextLines::exchange_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("switches");
    QTest::addColumn<QStringList>("sent");
    QTest::addColumn<QStringList>("received"); // a pattern per line sent; empty: nothing comes
    // Accepts any reading from 24.000 to 25.999 C with three decimals, so rows do not depend on
    // the bath's exact value.
    const QString t = "t: 2[45]\\.\\d{3} C";
    // Checks only the digit layout of the stamp, so any date and time passes.
    const QString stamp = "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d";
    QTest::newRow("full duplex echoes every line at once")
        << "FLUKE 7320" << "echo" << QStringList{"lf=on", "t"} << QStringList{"lf=on\r\n", "t\r\n" + t + "\r\n"};
    // The empty patterns show that neither u=c, sent in half duplex, nor du=f itself is echoed;
    // echo resumes with lf=on.
    QTest::newRow("du=h ends the echo after its own line, du=f starts it")
        << "FLUKE 7340" << "echo" << QStringList{"du=h", "u=c", "t", "du=f", "lf=on"}
        << QStringList{"du=h\r\n", "", t + "\r\n", "", "lf=on\r\n"};
    QTest::newRow("firmware without du keeps echoing")
        << "FLUKE 7341" << "echo no-du" << QStringList{"du=h", "u=c"} << QStringList{"du=h\r\n", "u=c\r\n"};
    // Each echo trails by one line: u=c gets nothing at first, its echo comes when lf=on is sent,
    // and lf=on's echo comes just before t's echo and reply.
    QTest::newRow("a late echo goes out with the next line or reply")
        << "FLUKE 7380" << "echo late" << QStringList{"u=c", "lf=on", "t"}
        << QStringList{"", "u=c\r\n", "lf=on\r\nt\r\n" + t + "\r\n"};
    QTest::newRow("CR alone ends echo and reply")
        << "FLUKE 6331" << "echo cr" << QStringList{"s"} << QStringList{"s\rset: 25.00 C\r"};
    // With no serial-number command, sn gets no answer at all.
    QTest::newRow("firmware without sn names itself by *ver")
        << "FLUKE 7321" << "no-sn" << QStringList{"sn", "*ver"} << QStringList{"", "ver.7321,2.03\r\n"};
    QTest::newRow("readout labelled") << "FLUKE 1524-2" << "labelled" << QStringList{"READ? 1", "READ? 2"}
                                      << QStringList{"t: 21.0000 C\r\n", "t2: 22.0000 C\r\n"};
    QTest::newRow("readout stamped") << "FLUKE 1523" << "stamped" << QStringList{"READ? 1"}
                                     << QStringList{"21.0000,C,1," + stamp + "\r\n"};
    QTest::newRow("readout open probe, stamped") << "FLUKE 1524-1" << "stamped ol" << QStringList{"READ? 2"}
                                                 << QStringList{"OL,C,2," + stamp + "\r\n"};
    // READ? 1 gets no answer; FETC? 2 returns channel 2's 22.0000, and FETC? with no channel
    // returns channel 1's 21.0000.
    QTest::newRow("readout that knows only FETC?")
        << "FLUKE 1524-1" << "fetch" << QStringList{"READ? 1", "FETC? 2", "FETC?"}
        << QStringList{"", "22.0000\r\n", "21.0000\r\n"};
    // The 21.0 C reading is given in Fahrenheit: 21 × 1.8 + 32 = 69.8.
    QTest::newRow("readout unit follows UNIT:TEMP") << "FLUKE 1551" << "unit" << QStringList{"UNIT:TEMP F", "FETC?"}
                                                    << QStringList{"", "69.8000 F\r\n"};
    // A SCPI boolean is set as a word or a number and answered as a number.
    QTest::newRow("scanner's automatic logging read back as 1 or 0")
        << "Fluke 1586A" << "" << QStringList{"DATA:LOG:AUTO?", "DATA:LOG:AUTO ON", "DATA:LOG:AUTO?",
                                              "DATA:LOG:AUTO 0", "DATA:LOG:AUTO?", "DATA:LOG:AUTO 1", "DATA:LOG:AUTO?"}
        << QStringList{"0\r\n", "", "1\r\n", "", "0\r\n", "", "1\r\n"};
}

void tst_SimTextLines::exchange()
{
    QFETCH(QString, model);
    QFETCH(QString, switches);
    QFETCH(QStringList, sent);
    QFETCH(QStringList, received);
    SimServer server(createSimInstrument(model));
    SimFaults f;
    // Switches are matched as substrings, so one string can set several flags: "echo late" sets
    // both echo and echoLate, and "stamped ol" sets overload.
    f.echo = switches.contains("echo");
    f.echoLate = switches.contains("late");
    f.crOnly = switches.contains("cr");
    f.overload = switches.contains("ol");
    server.setFaults(f);
    // Only the 73XX bath simulator takes the duplex and serial-number switches; a rate of zero
    // stops its temperature drifting out of the reply pattern.
    if (auto* bath = dynamic_cast<SimFluke73XX*>(server.instrument())) {
        bath->setKnowsDuplex(!switches.contains("no-du"));
        bath->setKnowsSerialNumber(!switches.contains("no-sn"));
        bath->setThermal([] { SimThermal::Settings s; s.ratePerMinute = 0; return s; }());
    }
    if (auto* readout = dynamic_cast<SimFlukeRef*>(server.instrument())) {
        readout->setFetchOnly(switches.contains("fetch"));
        if (switches.contains("labelled"))
            readout->setForm(SimFlukeRef::Form::Labelled);
        else if (switches.contains("stamped"))
            readout->setForm(SimFlukeRef::Form::Stamped);
        else if (switches.contains("unit"))
            readout->setForm(SimFlukeRef::Form::WithUnit);
    }
    QVERIFY(server.listenTcp());
    QTcpSocket socket;
    socket.connectToHost("127.0.0.1", server.tcpPort());
    QVERIFY(socket.waitForConnected(5000));
    for (int i = 0; i < sent.size(); ++i) {
        // Lines always go out with CR LF; the cr switch changes only what the simulator sends.
        socket.write(sent[i].toLatin1() + "\r\n");
        // The anchored pattern must match all the bytes received for this line, so extra or
        // missing bytes fail the row.
        const QRegularExpression expected(QRegularExpression::anchoredPattern(received[i]));
        QByteArray bytes;
        if (received[i].isEmpty()) {
            // Nothing may come once the simulator has taken the line.
            QTRY_COMPARE(server.requests().size(), i + 1);
            QVERIFY(!socket.waitForReadyRead(100));
        } else {
            // readAll drains the socket, so the bytes gather across retries until they match or 5
            // s pass; the failure message percent-encodes them so CR and LF show.
            QTRY_VERIFY2_WITH_TIMEOUT(expected.match(QString::fromLatin1(bytes += socket.readAll())).hasMatch(),
                                      qPrintable(QString::fromLatin1(bytes.toPercentEncoding())), 5000);
        }
    }
}

QTEST_GUILESS_MAIN(tst_SimTextLines)
#include "tst_SimTextLines.moc"
