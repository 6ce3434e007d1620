/*
 * Tests the Bluetooth LE path of ToolComm against a FakeBleBackend handed to BleCentral, so no
 * radio is needed. The tests cover scanning and the device list, how BLE.ini binds each shown name
 * to a device id, the choice of GATT characteristics on open, and data flowing both ways. They
 * also cover link loss, and the one program-wide link being taken over by another transport or
 * dropped when its owner is destroyed. init() deletes BLE.ini in the working directory and
 * installs a new fake before each test, and cleanup() unhooks the fake from BleCentral before
 * destroying it. Without HM_WITH_BLE only one test is built, and it checks that the Bluetooth port
 * type opens nothing and writes no file.
 */
#include "transport/ToolComm.h"
#include "transport/ble/BleAvailable.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#ifdef HM_WITH_BLE
#include "hm3950b/FakeBleBackend.h"
#include "hm3950b/Hm3950bSim.h"
#include "transport/ble/BleCentral.h"
#include "transport/ble/BleRules.h"
#include "transport/ble/QtBleBackend.h"

#include "SmallDisk.h"

#include <QDir>
#include <QSettings>
#include <memory>

// These let the adapter state and fake services be used as QTest data columns and fetched with
// QFETCH.
Q_DECLARE_METATYPE(BleBackend::Adapter)
Q_DECLARE_METATYPE(FakeBleBackend::FakeService)

namespace {
using Peer = FakeBleBackend::Peer;
using Svc = FakeBleBackend::FakeService;
using Chr = FakeBleBackend::FakeCharacteristic;

// The port type passed to Open_slots that selects the Bluetooth transport.
const QString kBle = QStringLiteral("蓝牙");

// Expands a 16-bit assigned number to a full UUID through the fake's helper; the rules rows show
// that 0x180A comes back as short id "180A".
QUuid u16(quint16 id)
{
    return FakeBleBackend::uuid16(id);
}

// Opens BLE.ini in the working directory with a UTF-8 codec on each call, so each check reads what
// the code under test wrote there.
QString iniValue(const QString& key)
{
    QSettings ini(QStringLiteral("BLE.ini"), QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    return ini.value(key).toString();
}

// The device id bound to a shown label, kept under the group that BleRules::iniKey builds from the
// label; it is empty when the label is not bound.
QString idOf(const QString& label)
{
    return iniValue(BleRules::iniKey(label) + QStringLiteral("/ID"));
}
} // namespace

class tst_BleTransport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rules_data();
    void rules();
    void scanListsDevicesAndWritesIni();
    void scanWithoutUsableAdapter_data();
    void scanWithoutUsableAdapter();
    void sameNameListsBothWithIds();
    void impostorIsNotTakenForBoundName();
    void namesAreEscapedInIni();
    void lastOpenedStaysOffered();
    void iniKeptOnFullDisk();
    void gattChoice_data();
    void gattChoice();
    void linkCarriesBothWays();
    void writeErrorClosesLogically();
    void connectionLossClearsOpenFlag();
    void constructingTransportKeepsLink();
    void secondOpenTakesLinkOver();
    void destroyedOwnerDisconnects();
    void qtBackendWithoutAdapter();

private:
    // The open flag is checked as soon as Open_slots returns, so these tests rely on the fake
    // settling the open within that call.
    bool openLink(ToolComm& comm, const QString& label)
    {
        comm.Open_slots(kBle, label, 0);
        return comm.IsOpen();
    }

    std::unique_ptr<FakeBleBackend> m_fake;
};

void tst_BleTransport::init()
{
    QFile::remove(QStringLiteral("BLE.ini"));
    m_fake = std::make_unique<FakeBleBackend>();
    BleCentral::setBackend(m_fake.get());
}

void tst_BleTransport::cleanup()
{
    // The backend is unhooked before the fake is freed, so BleCentral is not left pointing at a
    // destroyed object between tests.
    BleCentral::setBackend(nullptr);
    m_fake.reset();
}

void tst_BleTransport::rules_data()
{
    QTest::addColumn<QUuid>("uuid");
    QTest::addColumn<QString>("shortId");
    QTest::addColumn<bool>("serial");
    // Only FFE0 and FFE5 count as serial services. A 16-bit id is padded to four upper-case hex
    // digits, and any other UUID is shortened to its first eight; so 0xFFE00000 in the high bits
    // gives "FFE00000" and is not serial.
    QTest::newRow("FFE0") << u16(0xFFE0) << "FFE0" << true;
    QTest::newRow("FFE5") << QUuid("{0000ffe5-0000-1000-8000-00805f9b34fb}") << "FFE5" << true;
    QTest::newRow("short 180A padded") << u16(0x180A) << "180A" << false;
    QTest::newRow("small id padded") << u16(0x0021) << "0021" << false;
    QTest::newRow("128-bit vendor") << QUuid("{6e400001-b5a3-f393-e0a9-e50e24dcca9e}") << "6E400001" << false;
    QTest::newRow("FFE0 in high bits") << QUuid("{ffe00000-0000-1000-8000-00805f9b34fb}") << "FFE00000"
                                       << false;
}

void tst_BleTransport::rules()
{
    QFETCH(QUuid, uuid);
    QFETCH(QString, shortId);
    QFETCH(bool, serial);
    QCOMPARE(BleRules::shortId(uuid), shortId);
    QCOMPARE(BleRules::isSerialService(uuid), serial);
}

void tst_BleTransport::scanListsDevicesAndWritesIni()
{
    // A peer heard three times is still listed once.
    Peer chatty = Hm3950bSim::peer(QStringLiteral("3950B-01"), QStringLiteral("AA:00:00:00:00:01"));
    chatty.advertisements = 3;
    m_fake->addPeer(chatty);
    m_fake->addPeer(Hm3950bSim::peer(QStringLiteral("温度计"), QStringLiteral("AA:00:00:00:00:02")));
    Peer directed = Hm3950bSim::peer(QStringLiteral("Directed"), QStringLiteral("AA:00:00:00:00:03"));
    // A peer that cannot be connected and a peer with no name are both left out of the lists.
    directed.connectable = false;
    m_fake->addPeer(directed);
    m_fake->addPeer(Hm3950bSim::peer(QString(), QStringLiteral("AA:00:00:00:00:04")));

    QString error;
    QVERIFY(BleCentral::instance().scan(error));
    QVERIFY(error.isEmpty());
    const QStringList labels{QStringLiteral("3950B-01"), QStringLiteral("温度计")};
    // Labels and ids come back in matching order, the order in which the peers were added.
    QCOMPARE(BleCentral::instance().scannedLabels(), labels);
    QCOMPARE(BleCentral::instance().scannedIds(),
             (QStringList{QStringLiteral("AA:00:00:00:00:01"), QStringLiteral("AA:00:00:00:00:02")}));
    QCOMPARE(idOf(QStringLiteral("3950B-01")), QStringLiteral("AA:00:00:00:00:01"));
    QCOMPARE(idOf(QStringLiteral("温度计")), QStringLiteral("AA:00:00:00:00:02"));
    QVERIFY(idOf(QStringLiteral("Directed")).isEmpty());
    // Written as UTF-8 text, as other tools reading the file expect.
    QFile raw(QStringLiteral("BLE.ini"));
    QVERIFY(raw.open(QIODevice::ReadOnly));
    // The id is looked for as raw bytes in the file, not through QSettings.
    QVERIFY(raw.readAll().contains("AA:00:00:00:00:02"));

    // The transport's device list gives the same labels as the scan.
    QCOMPARE(ToolComm::BleDeviceNames(), labels);
}

void tst_BleTransport::scanWithoutUsableAdapter_data()
{
    QTest::addColumn<BleBackend::Adapter>("adapter");
    QTest::addColumn<bool>("scans");
    QTest::newRow("missing") << BleBackend::Adapter::Missing << false;
    QTest::newRow("no LE") << BleBackend::Adapter::NoLowEnergy << false;
    QTest::newRow("radio off") << BleBackend::Adapter::PoweredOff << false;
    // A failing state query is no reason not to try.
    QTest::newRow("state unknown") << BleBackend::Adapter::Unknown << true;
}

void tst_BleTransport::scanWithoutUsableAdapter()
{
    QFETCH(BleBackend::Adapter, adapter);
    QFETCH(bool, scans);
    m_fake->addPeer(Hm3950bSim::peer(QStringLiteral("3950B"), QStringLiteral("AA:01")));
    QString error;
    // A first scan succeeds with one peer; a second peer is then added before the adapter state is
    // changed.
    QVERIFY(BleCentral::instance().scan(error));
    m_fake->addPeer(Hm3950bSim::peer(QStringLiteral("New"), QStringLiteral("AA:02")));
    m_fake->setAdapter(adapter);

    QCOMPARE(BleCentral::instance().scan(error), scans);
    QCOMPARE(error.isEmpty(), scans);
    QCOMPARE(BleCentral::instance().lastScanError(), error);
    // With an unusable adapter the backend is never asked to scan, so its scan count stays at one.
    QCOMPARE(m_fake->scanCount(), scans ? 2 : 1);
    // A failed adapter check leaves the previous lists as they were.
    QCOMPARE(BleCentral::instance().scannedLabels().size(), scans ? 2 : 1);
    // The transport lists nothing after a failed adapter check, although scannedLabels still holds
    // the earlier peer.
    QCOMPARE(ToolComm::BleDeviceNames().isEmpty(), !scans);
    // A powered-off radio still counts as available; only a missing adapter or one without LE does
    // not.
    QCOMPARE(BleAvailable(), adapter != BleBackend::Adapter::Missing
                                 && adapter != BleBackend::Adapter::NoLowEnergy);
}

void tst_BleTransport::sameNameListsBothWithIds()
{
    m_fake->addPeer(Hm3950bSim::peer(QStringLiteral("3950B"), QStringLiteral("AA:01")));
    m_fake->addPeer(Hm3950bSim::peer(QStringLiteral("3950B"), QStringLiteral("AA:02")));

    const QStringList names = ToolComm::BleDeviceNames();
    // Peers that share a name are told apart by the id appended in brackets.
    QCOMPARE(names, (QStringList{QStringLiteral("3950B [AA:01]"), QStringLiteral("3950B [AA:02]")}));
    // The bare name is bound to neither, so it opens nothing.
    QVERIFY(idOf(QStringLiteral("3950B")).isEmpty());
    ToolComm comm;
    QVERIFY(!openLink(comm, QStringLiteral("3950B")));
    // The bare name fails before any connection is attempted.
    QCOMPARE(m_fake->connectCount(), 0);
    QVERIFY(openLink(comm, names[1]));
    QCOMPARE(m_fake->connectedId(), QStringLiteral("AA:02"));
}

void tst_BleTransport::impostorIsNotTakenForBoundName()
{
    m_fake->addPeer(Hm3950bSim::peer(QStringLiteral("3950B"), QStringLiteral("AA:01")));
    QCOMPARE(ToolComm::BleDeviceNames(), QStringList{QStringLiteral("3950B")});
    {
        ToolComm comm;
        QVERIFY(openLink(comm, QStringLiteral("3950B")));
        comm.Close_slots();
    }

    // The lab's thermometer is switched off; another device takes its name.
    m_fake->setInRange(QStringLiteral("AA:01"), false);
    m_fake->addPeer(Hm3950bSim::peer(QStringLiteral("3950B"), QStringLiteral("BB:66")));
    QCOMPARE(ToolComm::BleDeviceNames(),
             (QStringList{QStringLiteral("3950B [BB:66]"), QStringLiteral("3950B")}));
    QCOMPARE(idOf(QStringLiteral("3950B")), QStringLiteral("AA:01"));

    ToolComm comm;
    // The bare name still points at AA:01, which is out of range, so nothing connects to the
    // stranger.
    QVERIFY(!openLink(comm, QStringLiteral("3950B")));
    QVERIFY(m_fake->connectedId().isEmpty());

    // Back in range next to the other one: the bound one keeps the bare name.
    m_fake->setInRange(QStringLiteral("AA:01"), true);
    // Both are heard again, and the list follows scan order, with the bound device keeping the
    // bare name.
    QCOMPARE(ToolComm::BleDeviceNames(),
             (QStringList{QStringLiteral("3950B"), QStringLiteral("3950B [BB:66]")}));
    QVERIFY(openLink(comm, QStringLiteral("3950B")));
    QCOMPARE(m_fake->connectedId(), QStringLiteral("AA:01"));
}

void tst_BleTransport::namesAreEscapedInIni()
{
    // QSettings reads "/" as a group separator and folds repeated and outer
    // ones: unescaped, "/Lab" would overwrite the id of "Lab" and "Lab//3950B"
    // that of "Lab/3950B".
    const QStringList names{QStringLiteral("Lab"), QStringLiteral("Lab/3950B"),
                            QStringLiteral("/Lab"), QStringLiteral("Lab//3950B"),
                            QStringLiteral("\\Lab"), QStringLiteral("Lab%2F3950B"),
                            QStringLiteral("Config"), QStringLiteral("[温度] =;#\"")};
    for (int i = 0; i < names.size(); ++i)
        m_fake->addPeer(Hm3950bSim::peer(names[i], QStringLiteral("CC:0%1").arg(i)));

    // Every tricky name is listed as given; the ones with brackets, "=", ";", "#" and quotes test
    // the ini syntax, and "%2F" tests that the escape itself stays unambiguous.
    QCOMPARE(ToolComm::BleDeviceNames(), names);
    for (int i = 0; i < names.size(); ++i) {
        ToolComm comm;
        QVERIFY2(openLink(comm, names[i]), qPrintable(names[i]));
        QCOMPARE(m_fake->connectedId(), QStringLiteral("CC:0%1").arg(i));
        // The ini also keeps the last opened name under "Config/Name"; a device called "Config"
        // must not clash with that entry.
        QCOMPARE(iniValue(QStringLiteral("Config/Name")), names[i]);
    }
}

void tst_BleTransport::lastOpenedStaysOffered()
{
    m_fake->addPeer(Hm3950bSim::peer(QStringLiteral("3950B"), QStringLiteral("AA:01")));
    m_fake->addPeer(Hm3950bSim::peer(QStringLiteral("Other"), QStringLiteral("AA:02")));
    ToolComm::BleDeviceNames();
    {
        ToolComm comm;
        QVERIFY(openLink(comm, QStringLiteral("3950B")));
    }
    m_fake->setInRange(QStringLiteral("AA:01"), false);
    // The last opened name stays offered after its device goes out of range and is listed after
    // the peers actually heard.
    QCOMPARE(ToolComm::BleDeviceNames(), (QStringList{QStringLiteral("Other"), QStringLiteral("3950B")}));
    ToolComm comm;
    QVERIFY(!openLink(comm, QStringLiteral("3950B")));
    // A failed open leaves the transport with no type.
    QCOMPARE(comm.GetCommType(), int(ToolComm::None));
}

// A full disk leaves the device list as it was: QSettings would replace it
// by an empty file, and every bound name would be free for the next device
// that takes it.
void tst_BleTransport::iniKeptOnFullDisk()
{
    SmallDisk disk(QStringLiteral("disk"));
    if (!disk.mounted())
        QSKIP("this account may not mount a file system here");
    // Restores the working directory on every way out of the test, including a failed QVERIFY,
    // which returns early.
    struct Back
    {
        QString home;
        ~Back() { QDir::setCurrent(home); }
    } back{QDir::currentPath()};
    QVERIFY(QDir::setCurrent(disk.path()));
    {
        // A lab's list of many bound devices, longer than the one page left.
        QSettings ini(QStringLiteral("BLE.ini"), QSettings::IniFormat);
        ini.setIniCodec("UTF-8");
        for (int i = 0; i < 100; ++i)
            ini.setValue(BleRules::iniKey(QStringLiteral("温度计 %1").arg(i)) + QStringLiteral("/ID"),
                         QStringLiteral("AA:00:00:00:00:%1").arg(i, 2, 10, QLatin1Char('0')));
    }
    QFile file(QStringLiteral("BLE.ini"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    // The list must be larger than one 4096-byte page so that a rewrite cannot fit in what is left
    // on the disk.
    QVERIFY(before.size() > 4096);
    QVERIFY(disk.fill(1));

    m_fake->addPeer(Hm3950bSim::peer(QStringLiteral("温度计 7"), QStringLiteral("AA:00:00:00:00:07")));
    m_fake->addPeer(Hm3950bSim::peer(QStringLiteral("New"), QStringLiteral("BB:01")));
    // ignoreMessage also fails the test if this warning, which names BLE.ini and the system's
    // no-space error, is never printed.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("BLE.ini无法写入.*No space left on device")));
    // The scan result is still listed in memory even though it could not be saved.
    QCOMPARE(ToolComm::BleDeviceNames(), (QStringList{QStringLiteral("温度计 7"), QStringLiteral("New")}));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The file is kept byte for byte, and no temporary file is left next to it.
    QCOMPARE(file.readAll(), before);
    QCOMPARE(QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"BLE.ini", "filler"}));
    // The bound name still opens its own device.
    ToolComm comm;
    QVERIFY(openLink(comm, QStringLiteral("温度计 7")));
    QCOMPARE(m_fake->connectedId(), QStringLiteral("AA:00:00:00:00:07"));
}

void tst_BleTransport::gattChoice_data()
{
    QTest::addColumn<QList<Svc>>("services");
    QTest::addColumn<int>("roles");

    // The property bytes follow the standard GATT bits: 0x10 is notify, 0x0C is write plus write
    // without response, 0x08 is write only, 0x02 is read and 0x20 is indicate.
    const Chr notify{u16(0xFFE4), 0x10};
    const Chr write{u16(0xFFE9), 0x0C};
    QTest::newRow("notify in FFE0, write in FFE5")
        << QList<Svc>{{u16(0xFFE0), {notify}}, {u16(0xFFE5), {write}}} << 3;
    QTest::newRow("both in FFE5")
        << QList<Svc>{{u16(0x1800), {{u16(0x2A00), 0x02}}}, {u16(0xFFE5), {write, notify}}} << 3;
    QTest::newRow("notify plus read")
        << QList<Svc>{{u16(0xFFE0), {{u16(0xFFE4), 0x12}}}, {u16(0xFFE5), {write}}} << 2;
    QTest::newRow("write with response only")
        << QList<Svc>{{u16(0xFFE0), {notify}}, {u16(0xFFE5), {{u16(0xFFE9), 0x08}}}} << 2;
    QTest::newRow("indicate is not notify")
        << QList<Svc>{{u16(0xFFE0), {{u16(0xFFE4), 0x20}}}, {u16(0xFFE5), {write}}} << 2;
    QTest::newRow("other service UUIDs")
        << QList<Svc>{{QUuid("{6e400001-b5a3-f393-e0a9-e50e24dcca9e}"), {notify, write}},
                      {u16(0x180A), {notify}}}
        << 1;
    QTest::newRow("two notify characteristics")
        << QList<Svc>{{u16(0xFFE0), {notify, {u16(0xFFE3), 0x10}}}, {u16(0xFFE5), {write}}} << 4;
    QTest::newRow("two write characteristics")
        << QList<Svc>{{u16(0xFFE0), {notify}}, {u16(0xFFE5), {write, {u16(0xFFEA), 0x0C}}}} << 4;
    // The failed descriptor write ends the walk of its service, so the write
    // characteristic after it is never seen.
    QTest::newRow("descriptor write error")
        << QList<Svc>{{u16(0xFFE0), {{u16(0xFFE4), 0x10, true}, write}}, {u16(0xFFE5), {{u16(0xFFE1), 0x10}}}}
        << 2;
    QTest::newRow("no services") << QList<Svc>{} << 1;
}

void tst_BleTransport::gattChoice()
{
    QFETCH(QList<Svc>, services);
    QFETCH(int, roles);
    Peer p;
    p.name = QStringLiteral("3950B");
    p.id = QStringLiteral("AA:01");
    p.services = services;
    // This peer is built by hand so it carries only the services in the row.
    m_fake->addPeer(p);
    ToolComm::BleDeviceNames();

    ToolComm comm;
    QCOMPARE(openLink(comm, QStringLiteral("3950B")), roles == 3);
    QCOMPARE(BleCentral::instance().roleCount(), roles);
    QCOMPARE(comm.GetCommType(), roles == 3 ? int(ToolComm::Ble) : int(ToolComm::None));
    // A device that does not fit is not left connected.
    QCOMPARE(m_fake->connectedId().isEmpty(), roles != 3);
}

void tst_BleTransport::linkCarriesBothWays()
{
    m_fake->addPeer(Hm3950bSim::peer(QStringLiteral("3950B"), QStringLiteral("AA:01")));
    ToolComm::BleDeviceNames();
    ToolComm comm;
    QVERIFY(openLink(comm, QStringLiteral("3950B")));
    // Only the notify characteristic is subscribed to.
    QCOMPARE(m_fake->subscribed(), QList<QUuid>{u16(0xFFE4)});

    comm.Write_slots(QByteArray::fromHex("0405020003"));
    comm.Write_slots(QByteArray::fromHex("0405010101"));
    QCOMPARE(m_fake->written(),
             (QList<QByteArray>{QByteArray::fromHex("0405020003"), QByteArray::fromHex("0405010101")}));

    m_fake->notify("ab");
    m_fake->notify("cd");
    // Notifications are buffered and concatenated until GetData reads them.
    QCOMPARE(comm.GetData(), QByteArray("abcd"));

    QSignalSpy emitted(&comm, &ToolComm::Read_signals);
    comm.SetEmitMode(true);
    m_fake->notify("ef");
    QCOMPARE(emitted.size(), 1);
    QCOMPARE(emitted[0][0].toByteArray(), QByteArray("ef"));
    // In emit mode the data goes to the signal, not the buffer, and the earlier read did not empty
    // the buffer.
    QCOMPARE(comm.GetData(), QByteArray("abcd"));

    comm.Close_slots();
    QVERIFY(!comm.IsOpen());
    QVERIFY(m_fake->connectedId().isEmpty());
    comm.Write_slots("late");
    // After close, writes are dropped instead of reaching the device.
    QCOMPARE(m_fake->written().size(), 2);
}

void tst_BleTransport::writeErrorClosesLogically()
{
    m_fake->addPeer(Hm3950bSim::peer(QStringLiteral("3950B"), QStringLiteral("AA:01")));
    ToolComm::BleDeviceNames();
    ToolComm comm;
    QVERIFY(openLink(comm, QStringLiteral("3950B")));
    m_fake->setWriteError(QStringLiteral("GATT write rejected"));
    comm.Write_slots("x");
    QVERIFY(!comm.IsOpen());
    // A write error clears the open flag but keeps the Bluetooth type.
    QCOMPARE(comm.GetCommType(), int(ToolComm::Ble));
    // The next open replaces the device held so far.
    m_fake->setWriteError(QString());
    QVERIFY(openLink(comm, QStringLiteral("3950B")));
    comm.Write_slots("y");
    // The failed write "x" was not recorded, so only "y" reached the reopened link.
    QCOMPARE(m_fake->written(), QList<QByteArray>{"y"});
}

void tst_BleTransport::connectionLossClearsOpenFlag()
{
    m_fake->addPeer(Hm3950bSim::peer(QStringLiteral("3950B"), QStringLiteral("AA:01")));
    ToolComm::BleDeviceNames();
    ToolComm comm;
    QVERIFY(openLink(comm, QStringLiteral("3950B")));
    m_fake->dropLink();
    QVERIFY(!comm.IsOpen());
    // A dropped link clears only the open flag; the type stays Bluetooth.
    QCOMPARE(comm.GetCommType(), int(ToolComm::Ble));
    // A device that comes back by itself makes the link usable again.
    emit m_fake->connectionChanged(true);
    QVERIFY(comm.IsOpen());
    comm.Close_slots();
    QCOMPARE(comm.GetCommType(), int(ToolComm::None));
    emit m_fake->connectionChanged(true);
    // After an explicit close, a reconnection event no longer reopens the transport.
    QVERIFY(!comm.IsOpen());
}

void tst_BleTransport::constructingTransportKeepsLink()
{
    m_fake->addPeer(Hm3950bSim::peer(QStringLiteral("3950B"), QStringLiteral("AA:01")));
    const QStringList names = ToolComm::BleDeviceNames();
    ToolComm comm;
    QVERIFY(openLink(comm, QStringLiteral("3950B")));

    // Any other driver builds its own transport.
    ToolComm other;
    // A new transport leaves the scan lists, the chosen roles and the open link untouched.
    QCOMPARE(BleCentral::instance().scannedLabels(), names);
    QCOMPARE(BleCentral::instance().roleCount(), 3);
    comm.Write_slots("still");
    m_fake->notify("here");
    QVERIFY(comm.IsOpen());
    QCOMPARE(m_fake->written(), QList<QByteArray>{"still"});
    QCOMPARE(comm.GetData(), QByteArray("here"));
}

void tst_BleTransport::secondOpenTakesLinkOver()
{
    m_fake->addPeer(Hm3950bSim::peer(QStringLiteral("3950B"), QStringLiteral("AA:01")));
    ToolComm::BleDeviceNames();
    ToolComm first, second;
    QVERIFY(openLink(first, QStringLiteral("3950B")));
    QVERIFY(openLink(second, QStringLiteral("3950B")));
    // One link for the whole program: the first transport lost it.
    QVERIFY(!first.IsOpen());
    m_fake->notify("n");
    QCOMPARE(second.GetData(), QByteArray("n"));
    // Data now reaches only the second transport.
    QVERIFY(first.GetData().isEmpty());
    // Closing the first one must not cut the second one's link.
    first.Close_slots();
    QVERIFY(second.IsOpen());
    QCOMPARE(m_fake->connectedId(), QStringLiteral("AA:01"));
}

void tst_BleTransport::destroyedOwnerDisconnects()
{
    m_fake->addPeer(Hm3950bSim::peer(QStringLiteral("3950B"), QStringLiteral("AA:01")));
    ToolComm::BleDeviceNames();
    {
        ToolComm comm;
        QVERIFY(openLink(comm, QStringLiteral("3950B")));
    }
    // Destroying the transport that owns the link disconnects it.
    QVERIFY(m_fake->connectedId().isEmpty());
    // Late callbacks find no owner.
    m_fake->notify("x");
    // These run only to show that late events after the owner is gone do not crash.
    emit m_fake->connectionChanged(false);
}

void tst_BleTransport::qtBackendWithoutAdapter()
{
    // Uses the real Qt backend; the test is skipped on machines that have an adapter.
    BleCentral::setBackend(nullptr);
    QtBleBackend probe;
    if (probe.adapterState() != BleBackend::Adapter::Missing)
        QSKIP("this machine has a Bluetooth adapter");

    QString error;
    QList<BleBackend::Advertisement> heard;
    QVERIFY(!probe.scan(300, heard, error));
    // The error must carry text after its seven-character prefix, not the prefix alone.
    QVERIFY2(error.startsWith(QStringLiteral("蓝牙扫描失败：")) && error.size() > 7, qPrintable(error));
    QVERIFY(heard.isEmpty());
    QVERIFY(!probe.connectDevice(QStringLiteral("00:11:22:33:44:55"), error));
    QVERIFY(!error.isEmpty());

    // Through the transport, as the reference page asks.
    QVERIFY(ToolComm::BleDeviceNames().isEmpty());
    QCOMPARE(BleCentral::instance().lastScanError(), QStringLiteral("没有可用的蓝牙适配器"));
    QVERIFY(!BleAvailable());
    ToolComm comm;
    QVERIFY(!openLink(comm, QStringLiteral("3950B")));
}

#else // the edition without Bluetooth LE

class tst_BleTransport : public QObject
{
    Q_OBJECT

private slots:
    // This edition opens nothing for the Bluetooth port type; write and close on it must do no
    // harm, and no BLE.ini is created.
    void bluetoothNameLeavesPortClosed()
    {
        QFile::remove(QStringLiteral("BLE.ini"));
        ToolComm comm;
        comm.Open_slots(QStringLiteral("蓝牙"), QStringLiteral("3950B"), 0);
        QVERIFY(!comm.IsOpen());
        QCOMPARE(comm.GetCommType(), int(ToolComm::None));
        comm.Write_slots("x");
        comm.Close_slots();
        QVERIFY(!comm.IsOpen());
        QVERIFY(!QFile::exists(QStringLiteral("BLE.ini")));
        QVERIFY(!BleAvailable());
    }
};

#endif

// QTEST_GUILESS_MAIN provides the QCoreApplication that QSettings and the Qt Bluetooth backend run
// under.
QTEST_GUILESS_MAIN(tst_BleTransport)
#include "tst_BleTransport.moc"
