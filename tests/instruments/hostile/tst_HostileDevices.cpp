// Instruments that do not stop talking, against the 7731B-VS and the 1586A
// drivers over TCP and a pty: every exchange ends within its deadline with a
// reason, what the program holds of the flood stays bounded, and a file
// count no instrument can hold is refused before any name is asked for.
#include "UnstarvedWaits.h"
#include "common/Clock.h"
#include "core/SimServer.h"
#include "fluke1586a/Collection1586A.h"
#include "fluke1586a/Sim1586A.h"
#include "hm7731scpi/Collection7731B_VS.h"
#include "hm7731scpi/SimScpi7731.h"
#include "support/SimLink.h"
#include "transport/ToolComm.h"
#include "transport/ToolCommHost.h"

#include <QTest>

#include <functional>
#include <memory>

namespace {
const QString kLineTooLong = QStringLiteral("仪器发送的一行过长，已拒绝！");
const QString kOverflow = QStringLiteral("仪器发送的数据超出接收缓冲区，已拒绝！");
constexpr int k16MiB = 16 * 1024 * 1024;

// Lets a test see the transport's receive buffer of a driver.
template <class Driver>
class Probe : public Driver
{
public:
    ToolComm* comm() { return this->host().comm(); }
};

struct Rig
{
    explicit Rig(bool vs)
        : sim(vs ? static_cast<SimInstrument*>(new SimScpi7731(SimScpi7731::vs()))
                 : static_cast<SimInstrument*>(new Sim1586A))
    {
        if (vs)
            take(std::make_unique<Probe<Collection7731B_VS>>());
        else
            take(std::make_unique<Probe<Collection1586A>>());
    }
    bool open(const QTemporaryDir& dir)
    {
        QFETCH_GLOBAL(QString, link);
        const SimLink l = openSimLink(sim, link, dir);
        AwaitRealEvent opening;
        return !l.mode.isEmpty() && driver->Open(l.mode, l.address, l.parameter);
    }
    void faults(const SimFaults& f) { sim.setFaults(f); }
    template <class Driver>
    void take(std::unique_ptr<Probe<Driver>> probe)
    {
        comm = [p = probe.get()] { return p->comm(); };
        driver = std::move(probe);
    }

    SimServer sim;
    std::unique_ptr<Collection> driver;
    std::function<ToolComm*()> comm;
};

bool hasNameQuery(const QStringList& requests)
{
    for (const QString& r : requests)
        if (r.startsWith(QLatin1String("MEM:LOG:NAME?")))
            return true;
    return false;
}
} // namespace

class tst_HostileDevices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { addLinkRows(); }
    void init() { Clock::setInstance(&m_clock); }
    void cleanup() { Clock::setInstance(nullptr); }

    void endlessBytesEndTheExchangeAsLineTooLong_heldUnder16MiB_data();
    void endlessBytesEndTheExchangeAsLineTooLong_heldUnder16MiB();
    void floodNobodyReadsIsDropped_heldUnder16MiB_data();
    void floodNobodyReadsIsDropped_heldUnder16MiB();
    void absurdFileCountIsRefusedWithoutNameQuery_data();
    void absurdFileCountIsRefusedWithoutNameQuery();

private:
    FastClock m_clock{10};
    QTemporaryDir m_dir;
};

void tst_HostileDevices::endlessBytesEndTheExchangeAsLineTooLong_heldUnder16MiB_data()
{
    QTest::addColumn<bool>("vs");
    // The 7731B-VS opens with an exchange (the panel lock); the 1586A opens
    // silently and meets the flood at its first query.
    QTest::newRow("7731B-VS open") << true;
    QTest::newRow("1586A identify") << false;
}

void tst_HostileDevices::endlessBytesEndTheExchangeAsLineTooLong_heldUnder16MiB()
{
    QFETCH(bool, vs);
    Rig rig(vs);
    SimFaults f;
    f.endlessBytes = true;
    rig.faults(f);
    QString id;
    if (vs) {
        QVERIFY(!rig.open(m_dir));
    } else {
        QVERIFY(rig.open(m_dir));
        AwaitRealEvent reply;
        QVERIFY(!rig.driver->GetIDN(id));
    }
    QCOMPARE(rig.driver->ReadDataFailure(), kLineTooLong);
    QVERIFY(rig.sim.instrument()->streamedBytes() > 64 * 1024);
    QVERIFY(rig.driver->GetData().size() <= k16MiB);
}

void tst_HostileDevices::floodNobodyReadsIsDropped_heldUnder16MiB_data()
{
    QTest::addColumn<bool>("vs");
    QTest::newRow("1586A") << false;
}

void tst_HostileDevices::floodNobodyReadsIsDropped_heldUnder16MiB()
{
    QFETCH(bool, vs);
    Rig rig(vs);
    QVERIFY(rig.open(m_dir));
    SimFaults f;
    f.endlessBytes = true;
    rig.faults(f);
    // The command goes out and nobody reads: the flood reaches the
    // transport only. Twice the buffer's limit must have been sent.
    QVERIFY(rig.driver->WriteData(QStringLiteral("*IDN?\r\n")));
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.instrument()->streamedBytes() > 2 * k16MiB + 4 * 1024 * 1024, 60000);
    // Sent is not yet received: on a loaded machine much of it still waits
    // in the link when the simulator is done. The read below needs the
    // buffer to have reached its limit.
    QTRY_VERIFY_WITH_TIMEOUT(rig.comm()->LostBytes() > 0, 60000);
    QVERIFY(rig.driver->GetData().size() <= k16MiB);
    QString reply;
    QVERIFY(!rig.driver->ReadData(reply));
    QCOMPARE(rig.driver->ReadDataFailure(), kOverflow);
}

void tst_HostileDevices::absurdFileCountIsRefusedWithoutNameQuery_data()
{
    QTest::addColumn<bool>("vs");
    QTest::addColumn<QString>("count");
    for (const bool vs : {true, false}) {
        const char* model = vs ? "7731B-VS" : "1586A";
        for (const char* count : {"2000000000", "1e308", "NaN", "-inf", "-1", "2.5", "10000", "3 files"})
            QTest::addRow("%s %s", model, count) << vs << QString::fromLatin1(count);
    }
}

void tst_HostileDevices::absurdFileCountIsRefusedWithoutNameQuery()
{
    QFETCH(bool, vs);
    QFETCH(QString, count);
    Rig rig(vs);
    SimFaults f;
    f.fileCount = count;
    rig.faults(f);
    QVERIFY(rig.open(m_dir));
    rig.sim.clearRequests();
    QStringList names;
    {
        AwaitRealEvent reply;
        QVERIFY(!rig.driver->GetLogFiles(names));
    }
    QVERIFY(names.isEmpty());
    QCOMPARE(rig.sim.requests().value(0).left(13), QStringLiteral("MEM:LOG:NFIL?"));
    QVERIFY(!hasNameQuery(rig.sim.requests()));
}

QTEST_GUILESS_MAIN(tst_HostileDevices)
#include "tst_HostileDevices.moc"
