// The transport against real peers: a simulator over loopback TCP and over a
// pseudo-terminal.
#include "UnstarvedWaits.h"
#include "common/Clock.h"
#include "core/SimInstrument.h"
#include "core/SimRegistry.h"
#include "core/SimServer.h"
#include "support/SimLink.h"
#include "transport/TcpTransport.h"

#include <QTcpServer>
#include "transport/ToolComm.h"
#include "transport/ToolCommHost.h"

#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <atomic>
#include <memory>
#include <thread>

// A stand-in driver: the three signals a driver owns, nothing else.
class Driver : public QObject
{
    Q_OBJECT
signals:
    void Open_signals(QString mode, QString address, int value);
    void Write_signals(QByteArray data);
    void Close_signals();
};

class tst_ToolComm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { addLinkRows(); }
    void init();
    void cleanup();

    void bindCandidates_data();
    void bindCandidates();

    void chunksAccumulateUntilTaken();
    void secondOpenIsIgnored();
    void emitModeBypassesBuffer();
    void writeWhileClosedIsDropped();
    void commandJustBeforeCloseIsDelivered();
    void peerDropClearsOpenFlagAndReopenWorks();
    void lateConnectionIsDroppedAfterOpenWaitGaveUp();
    void openWaitOutlastsALateOpenWhileItIsAwaited();
    void openAfterACloseNotYetTaken();
    void namesThatDoNotOpen_data();
    void namesThatDoNotOpen();
    void tcpPortsOutsideTheRangeDoNotOpen_data();
    void tcpPortsOutsideTheRangeDoNotOpen();

private:
    SimLink openSim(SimServer& sim);
    // Opens the host on a link the simulator serves, so the open must succeed.
    bool openLink(const SimLink& link);
    // Runs `f` in the transport's thread and waits for it.
    template <class F> void inCommThread(F f)
    {
        QMetaObject::invokeMethod(m_host->comm(), f, Qt::BlockingQueuedConnection);
    }

    FastClock m_clock{10};
    QTemporaryDir m_dir;
    std::unique_ptr<Driver> m_driver;
    std::unique_ptr<ToolCommHost> m_host;
};

void tst_ToolComm::init()
{
    Clock::setInstance(&m_clock);
    m_driver = std::make_unique<Driver>();
    m_host = std::make_unique<ToolCommHost>(m_driver.get());
}

void tst_ToolComm::cleanup()
{
    m_host.reset();
    m_driver.reset();
    Clock::setInstance(nullptr);
}

SimLink tst_ToolComm::openSim(SimServer& sim)
{
    QFETCH_GLOBAL(QString, link);
    return openSimLink(sim, link, m_dir);
}

bool tst_ToolComm::openLink(const SimLink& link)
{
    AwaitRealEvent opening(m_clock);
    return m_host->openWait(link.mode, link.address, link.value());
}

void tst_ToolComm::bindCandidates_data()
{
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QStringList>("local");
    QTest::addColumn<QStringList>("expected"); // "" is the unbound attempt

    const QStringList local = {"10.1.2.50", "10.1.3.7", "::1", "127.0.0.1"};
    QTest::newRow("same /24 first, then unbound") << "10.1.2.3" << local << QStringList{"10.1.2.50", ""};
    QTest::newRow("no local match") << "192.168.7.9" << local << QStringList{""};
    QTest::newRow("three parts: no attempt") << "10.1.2" << local << QStringList{};
    QTest::newRow("five parts: no attempt") << "10.1.2.3.4" << local << QStringList{};
}

void tst_ToolComm::bindCandidates()
{
    QFETCH(QString, ip);
    QFETCH(QStringList, local);
    QFETCH(QStringList, expected);
    QList<QHostAddress> addresses;
    for (const QString& a : local)
        addresses << QHostAddress(a);
    QStringList got;
    for (const QHostAddress& a : TcpTransport::bindCandidates(ip, addresses))
        got << (a.isNull() ? QString() : a.toString());
    QCOMPARE(got, expected);
}

void tst_ToolComm::chunksAccumulateUntilTaken()
{
    SimServer sim(createSimInstrument("7731B-VS"));
    SimFaults f;
    f.splitReplies = true;
    sim.setFaults(f);
    const SimLink link = openSim(sim);
    QVERIFY(openLink(link));

    QVERIFY(m_host->send("*IDN?\r\n"));
    const QByteArray whole = "OV,7731B-VS,SIM0731V,1.00\r\n";
    QTRY_COMPARE(m_host->comm()->GetData(), whole);
    QCOMPARE(m_host->comm()->GetData(), whole); // copying leaves the buffer as it was
    QCOMPARE(m_host->comm()->TakeData(4), QByteArray("OV,7"));
    QCOMPARE(m_host->comm()->GetData(), whole.mid(4));

    // A new command empties the buffer first, so stale bytes never prefix a reply.
    QVERIFY(m_host->send("*IDN?\r\n"));
    QTRY_COMPARE(m_host->comm()->GetData(), whole);
    m_host->comm()->ClearData();
    QVERIFY(m_host->comm()->GetData().isEmpty());
    QVERIFY(awaitingRealEvent([&] { return m_host->closeWait(); }));
}

void tst_ToolComm::secondOpenIsIgnored()
{
    SimServer first(createSimInstrument("7731B-VS"));
    SimServer second(createSimInstrument("7731B-HT"));
    const SimLink a = openSim(first);
    const SimLink b = openSim(second);
    QVERIFY(openLink(a));
    const int kind = m_host->comm()->GetCommType();
    QCOMPARE(kind, a.mode == "网络" ? int(ToolComm::Tcp) : int(ToolComm::Serial));

    emit m_driver->Open_signals(b.mode, b.address, b.value());
    QVERIFY(m_host->send("*IDN?\r\n"));
    QTRY_VERIFY(m_host->comm()->GetData().startsWith("OV,7731B-VS"));
    QCOMPARE(first.requests(), QStringList{"*IDN?"});
    QVERIFY(second.requests().isEmpty());
}

void tst_ToolComm::emitModeBypassesBuffer()
{
    SimServer sim(createSimInstrument("7731B-VS"));
    const SimLink link = openSim(sim);
    m_host->comm()->SetEmitMode(true);
    // Taken in on this thread: a spy would be filled by the transport's
    // thread while this one reads it.
    QByteArray got;
    QObject receiver;
    connect(m_host->comm(), &ToolComm::Read_signals, &receiver, [&got](const QByteArray& bytes) { got += bytes; },
            Qt::QueuedConnection);
    QVERIFY(openLink(link));
    QVERIFY(m_host->send("*IDN?\r\n"));
    QTRY_COMPARE(got, QByteArray("OV,7731B-VS,SIM0731V,1.00\r\n"));
    QVERIFY(m_host->comm()->GetData().isEmpty());
}

void tst_ToolComm::writeWhileClosedIsDropped()
{
    SimServer sim(createSimInstrument("7731B-VS"));
    const SimLink link = openSim(sim);
    QVERIFY(!m_host->send("*IDN?\r\n"));
    // Even a write signal that reaches a closed transport is dropped.
    emit m_driver->Write_signals("*IDN?\r\n");
    QVERIFY(openLink(link));
    QVERIFY(m_host->send("*RST\r\n"));
    QTRY_COMPARE(sim.requests(), QStringList{"*RST"});
}

// A source told to stop heating just before the program closes its port must
// still get the command.
void tst_ToolComm::commandJustBeforeCloseIsDelivered()
{
    SimServer sim(createSimInstrument("7731B-VS"));
    const SimLink link = openSim(sim);
    QVERIFY(openLink(link));
    QVERIFY(m_host->send("*RST\r\n"));
    QVERIFY(awaitingRealEvent([&] { return m_host->closeWait(); }));
    QTRY_COMPARE(sim.requests(), QStringList{"*RST"});
}

void tst_ToolComm::peerDropClearsOpenFlagAndReopenWorks()
{
    QFETCH_GLOBAL(QString, link);
    SimServer sim(createSimInstrument("7731B-VS"));
    const SimLink l = openSim(sim);
    QVERIFY(openLink(l));
    SimFaults f;
    f.dropConnection = true;
    sim.setFaults(f);
    QVERIFY(m_host->send("*IDN?\r\n"));
    QTRY_VERIFY(!m_host->isOpen());
    QCOMPARE(m_host->comm()->GetCommType(), l.mode == "网络" ? int(ToolComm::Tcp) : int(ToolComm::Serial));

    // The dropped link is still held until a close or a new open replaces it.
    QVERIFY(openLink(l));
    QVERIFY(m_host->send("*IDN?\r\n"));
    QTRY_VERIFY(m_host->comm()->GetData().startsWith("OV,"));
    QVERIFY(awaitingRealEvent([&] { return m_host->closeWait(); }));
    QCOMPARE(m_host->comm()->GetCommType(), int(ToolComm::None));
}

void tst_ToolComm::lateConnectionIsDroppedAfterOpenWaitGaveUp()
{
    SimServer sim(createSimInstrument("7731B-VS"));
    const SimLink l = openSim(sim);
    // Hold the transport's thread so the open runs only after the wait ended,
    // as a slow TCP attempt would.
    QSemaphore release;
    QMetaObject::invokeMethod(m_host->comm(), [&] { release.acquire(); }, Qt::QueuedConnection);
    QVERIFY(!m_host->openWait(l.mode, l.address, l.value()));
    release.release();
    inCommThread([] {}); // the late open and the cancelling close have run
    QVERIFY(!m_host->isOpen());
    QCOMPARE(m_host->comm()->GetCommType(), int(ToolComm::None));
    // ... and the next open is not blocked by it.
    QVERIFY(openLink(l));
}

void tst_ToolComm::openWaitOutlastsALateOpenWhileItIsAwaited()
{
    SimServer sim(createSimInstrument("7731B-VS"));
    const SimLink l = openSim(sim);
    // The transport's thread is held until the open wait has gone through
    // a few of its polls, as on a loaded machine; the open that follows
    // still lands within the wait.
    QSemaphore release;
    QMetaObject::invokeMethod(m_host->comm(), [&] { release.acquire(); }, Qt::QueuedConnection);
    const qint64 before = m_clock.monotonicMs();
    std::atomic<bool> done{false};
    std::thread releaser([&] {
        while (!done && m_clock.monotonicMs() - before < 300)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        release.release();
    });
    const bool opened = openLink(l);
    done = true;
    releaser.join();
    QVERIFY(opened);
    const qint64 waited = m_clock.monotonicMs() - before;
    QVERIFY2(waited >= 300 && waited <= 4000 && waited % 100 == 0, qPrintable(QString::number(waited)));
}

// A close the transport's thread has not taken when its wait ran out (a
// loaded machine, a wait on a fast clock), and the link opened again: the
// open flag still stands for the old link, which the close then ends. The
// open is done only once the transport has taken the close and the open
// after it; the link is then the new one, and carries.
void tst_ToolComm::openAfterACloseNotYetTaken()
{
    SimServer sim(createSimInstrument("7731B-VS"));
    const SimLink l = openSim(sim);
    QVERIFY(openLink(l));
    QSemaphore release;
    QMetaObject::invokeMethod(m_host->comm(), [&] { release.acquire(); }, Qt::QueuedConnection);
    QVERIFY(!m_host->closeWait());
    QVERIFY(m_host->isOpen());
    const qint64 before = m_clock.monotonicMs();
    std::atomic<bool> done{false};
    std::atomic<bool> released{false};
    std::thread releaser([&] {
        while (!done && m_clock.monotonicMs() - before < 300)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        released = true;
        release.release();
    });
    const bool opened = openLink(l);
    const bool closeTaken = released;
    done = true;
    releaser.join();
    QVERIFY(opened);
    QVERIFY2(closeTaken, "the open was done on the flag of the link the close ended");
    QVERIFY(m_host->isOpen());
    QVERIFY(m_host->send("*IDN?\r\n"));
    QTRY_VERIFY(m_host->comm()->GetData().startsWith("OV,"));
}

void tst_ToolComm::namesThatDoNotOpen_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("address");
    QTest::newRow("Windows port name") << "串口" << "COM3";
    QTest::newRow("missing device") << "串口" << "/dev/does-not-exist";
    QTest::newRow("three-part address") << "网络" << "127.0.0";
    QTest::newRow("unknown kind") << "USB" << "x";
#ifndef HM_WITH_BLE
    QTest::newRow("Bluetooth LE in the edition without it") << "蓝牙" << "3950B";
#endif
}

void tst_ToolComm::namesThatDoNotOpen()
{
    QFETCH(QString, mode);
    QFETCH(QString, address);
    QVERIFY(!m_host->openWait(mode, address, 9600));
    QCOMPARE(m_host->comm()->GetCommType(), int(ToolComm::None));
}

void tst_ToolComm::tcpPortsOutsideTheRangeDoNotOpen_data()
{
    QTest::addColumn<int>("offset");  // added to a listening port
    QTest::newRow("wraps onto the listening port") << 65536;
    QTest::newRow("wraps twice") << 2 * 65536;
    QTest::newRow("negative") << -131072;
}

// A port beyond 65535 must not be cut to 16 bits and reach whatever listens
// on the remainder.
void tst_ToolComm::tcpPortsOutsideTheRangeDoNotOpen()
{
    QFETCH(int, offset);
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    const int port = int(listener.serverPort()) + offset;
    TcpTransport transport;
    QVERIFY(!transport.open(QStringLiteral("127.0.0.1"), port));
    QVERIFY(!listener.waitForNewConnection(200));
    QVERIFY(transport.open(QStringLiteral("127.0.0.1"), int(listener.serverPort())));
    QVERIFY(listener.waitForNewConnection(2000));
}

QTEST_GUILESS_MAIN(tst_ToolComm)
#include "tst_ToolComm.moc"
