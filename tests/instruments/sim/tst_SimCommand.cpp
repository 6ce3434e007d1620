// The hm-instrument-sim command as users run it.
#include "UnstarvedWaits.h"
#include "common/Clock.h"
#include "hm7731scpi/Collection7731B_VS.h"

#include <QFileInfo>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

class tst_SimCommand : public QObject
{
    Q_OBJECT
private slots:
    void tcpPrintsItsAddressAndAnswersIdn();
    void ptyCreatesTheLinkAndServesTheDriver();
    void unknownModelIsRefused();

private:
    // Starts the command and returns its first output line.
    QString start(QProcess& p, const QStringList& args);
};

// Returns an empty text if the process does not start within 10 s; otherwise waits up to 50 s for
// output, then reads one line with its whitespace trimmed.
QString tst_SimCommand::start(QProcess& p, const QStringList& args)
{
    p.start(QStringLiteral(HM_SIM_EXE), args);
    if (!p.waitForStarted(10000))
        return QString();
    lineUnstarved(p, 50000);
    return QString::fromUtf8(p.readLine()).trimmed();
}

void tst_SimCommand::tcpPrintsItsAddressAndAnswersIdn()
{
    QProcess p;
    // Port 0 leaves the choice of port to the system, so the real port is read back from the
    // printed line.
    const QString line = start(p, {"--model", "7731B-VS", "--tcp", "127.0.0.1:0"});
    QVERIFY2(line.startsWith("tcp 127.0.0.1:"), qPrintable(line));
    // The port is the text after the last colon of the printed address.
    const quint16 port = quint16(line.section(':', -1).toUInt());
    QVERIFY(port > 0);

    QTcpSocket s;
    s.connectToHost("127.0.0.1", port);
    QVERIFY(s.waitForConnected(5000));
    s.write("*IDN?\r\n");
    QByteArray reply;
    // Bytes are added up across reads until the reply's line end arrives, since TCP may deliver
    // the reply in pieces.
    QTRY_VERIFY_WITH_TIMEOUT((reply += s.readAll()).endsWith("\r\n"), 5000);
    QCOMPARE(reply, QByteArray("OV,7731B-VS,SIM0731V,1.00\r\n"));
    p.terminate();
    QVERIFY(finishUnstarved(p, 5000));
}

void tst_SimCommand::ptyCreatesTheLinkAndServesTheDriver()
{
    // The link's path lies in a temporary directory; the simulator creates it as a symbolic link
    // to a pseudo-terminal under /dev/pts.
    QTemporaryDir dir;
    const QString link = dir.filePath("ttySIM");
    QProcess p;
    const QString line = start(p, {"--model", "7731B-VS", "--pty", link});
    QCOMPARE(line, "pty " + link);
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo(link).symLinkTarget().startsWith("/dev/pts/"));

    // The driver runs on the fast test clock while the ScopedClock lives; Open and Close go
    // through awaitingRealEvent.
    FastClock clock(10);
    ScopedClock scoped(&clock);
    Collection7731B_VS driver;
    // The link path is passed as the driver's address and 115200 as its parameter.
    QVERIFY(awaitingRealEvent([&] { return driver.Open("串口", link, "115200"); }));
    QString id;
    QVERIFY(driver.GetIDN(id));
    QCOMPARE(id, QString("OV,7731B-VS,SIM0731V,1.00"));
    QVERIFY(awaitingRealEvent([&] { return driver.Close(); }));
    p.terminate();
    QVERIFY(finishUnstarved(p, 5000));
    QVERIFY(!QFileInfo::exists(link)); // the link goes with the simulator
}

void tst_SimCommand::unknownModelIsRefused()
{
    QProcess p;
    // An unknown model ends the process with exit code 2, and its error output names 7731B-VS
    // among the accepted models.
    p.start(QStringLiteral(HM_SIM_EXE), {"--model", "NoSuchMeter", "--tcp", "127.0.0.1:0"});
    QVERIFY(finishUnstarved(p, 10000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(p.readAllStandardError().contains("7731B-VS"));
}

QTEST_GUILESS_MAIN(tst_SimCommand)
#include "tst_SimCommand.moc"
