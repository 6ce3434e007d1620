/*
 * Implements BleBackend from tables the test fills in: peers, their GATT services and
 * characteristics, and error strings that make scan or write fail. connectDevice marks one
 * in-range peer connected, and discovery, subscribe and write then look only at that peer.
 * subscribe and write record what the transport did so the test can read it back. m_lock guards
 * every member, and connectionChanged and notified are emitted only after the lock is released, so
 * a receiver can call back into the backend without deadlocking on the non-recursive mutex.
 */
#include "hm3950b/FakeBleBackend.h"

#ifdef HM_WITH_BLE

#include <QMutexLocker>

QUuid FakeBleBackend::uuid16(quint16 shortId)
{
    // Places the short id inside the standard base UUID: 0x180D gives
    // 0000180d-0000-1000-8000-00805f9b34fb.
    return QUuid(shortId, 0x0000, 0x1000, 0x80, 0x00, 0x00, 0x80, 0x5F, 0x9B, 0x34, 0xFB);
}

void FakeBleBackend::setAdapter(Adapter state)
{
    QMutexLocker lock(&m_lock);
    m_adapter = state;
}

void FakeBleBackend::setScanError(const QString& error)
{
    QMutexLocker lock(&m_lock);
    m_scanError = error;
}

void FakeBleBackend::addPeer(const Peer& peer)
{
    QMutexLocker lock(&m_lock);
    m_peers << peer;
}

void FakeBleBackend::setInRange(const QString& id, bool inRange)
{
    QMutexLocker lock(&m_lock);
    // Changes every peer with that id; an unknown id changes nothing.
    for (Peer& p : m_peers) {
        if (p.id == id)
            p.inRange = inRange;
    }
}

void FakeBleBackend::setWriteError(const QString& error)
{
    QMutexLocker lock(&m_lock);
    m_writeError = error;
}

void FakeBleBackend::notify(const QByteArray& value)
{
    {
        QMutexLocker lock(&m_lock);
        // Notifications reach the transport only while a peer is connected and at least one
        // characteristic, whichever it is, is subscribed.
        if (m_connected.isEmpty() || m_subscribed.isEmpty())
            return;
    }
    emit notified(value);
}

void FakeBleBackend::dropLink()
{
    {
        QMutexLocker lock(&m_lock);
        // Dropping a link that is already closed emits nothing.
        if (m_connected.isEmpty())
            return;
        m_connected.clear();
        m_subscribed.clear();
    }
    emit connectionChanged(false);
}

QString FakeBleBackend::connectedId() const
{
    QMutexLocker lock(&m_lock);
    return m_connected;
}

QList<QByteArray> FakeBleBackend::written() const
{
    QMutexLocker lock(&m_lock);
    return m_written;
}

QList<QUuid> FakeBleBackend::subscribed() const
{
    QMutexLocker lock(&m_lock);
    return m_subscribed;
}

int FakeBleBackend::scanCount() const
{
    QMutexLocker lock(&m_lock);
    return m_scans;
}

int FakeBleBackend::connectCount() const
{
    QMutexLocker lock(&m_lock);
    return m_connects;
}

BleBackend::Adapter FakeBleBackend::adapterState()
{
    QMutexLocker lock(&m_lock);
    return m_adapter;
}

bool FakeBleBackend::scan(int, QList<Advertisement>& heard, QString& error)
{
    QMutexLocker lock(&m_lock);
    // Counted even when the scan fails.
    ++m_scans;
    // A failing scan leaves heard untouched.
    if (!m_scanError.isEmpty()) {
        error = m_scanError;
        return false;
    }
    // Interleaved, as advertisements of several devices arrive.
    for (int round = 0;; ++round) {
        bool any = false;
        for (const Peer& p : qAsConst(m_peers)) {
            if (p.inRange && round < p.advertisements) {
                heard << Advertisement{p.name, p.id, p.connectable};
                any = true;
            }
        }
        if (!any)
            return true;
    }
}

bool FakeBleBackend::connectDevice(const QString& id, QString& error)
{
    {
        QMutexLocker lock(&m_lock);
        // Any earlier connection and its subscriptions are dropped first, so a failed connect
        // leaves nothing connected.
        ++m_connects;
        m_connected.clear();
        m_subscribed.clear();
        for (const Peer& p : qAsConst(m_peers)) {
            if (p.id == id && p.inRange)
                m_connected = id;
        }
        if (m_connected.isEmpty()) {
            error = QStringLiteral("no device %1 in range").arg(id);
            return false;
        }
    }
    // Stacks report the new connection state while the open is still going on.
    emit connectionChanged(true);
    return true;
}

// Callers hold m_lock; the returned pointer points into m_peers and must not be kept past the lock
// or across a change to the list.
const FakeBleBackend::Peer* FakeBleBackend::connectedPeer() const
{
    for (const Peer& p : m_peers) {
        if (!m_connected.isEmpty() && p.id == m_connected)
            return &p;
    }
    return nullptr;
}

const FakeBleBackend::FakeCharacteristic* FakeBleBackend::find(const QUuid& service,
                                                              const QUuid& characteristic) const
{
    const Peer* peer = connectedPeer();
    if (!peer)
        return nullptr;
    // Services that share a uuid are searched in turn until one of them holds the characteristic.
    for (const FakeService& s : peer->services) {
        if (s.uuid != service)
            continue;
        for (const FakeCharacteristic& c : s.characteristics) {
            if (c.uuid == characteristic)
                return &c;
        }
    }
    return nullptr;
}

bool FakeBleBackend::discoverServices(QList<QUuid>& services, QString& error)
{
    QMutexLocker lock(&m_lock);
    const Peer* peer = connectedPeer();
    if (!peer) {
        error = QStringLiteral("not connected");
        return false;
    }
    for (const FakeService& s : peer->services)
        services << s.uuid;
    return true;
}

bool FakeBleBackend::discoverCharacteristics(const QUuid& service, QList<Characteristic>& found,
                                             QString& error)
{
    QMutexLocker lock(&m_lock);
    const Peer* peer = connectedPeer();
    if (!peer) {
        error = QStringLiteral("not connected");
        return false;
    }
    // Only the first service with that uuid is listed; a service with no characteristics still
    // succeeds and finds nothing.
    for (const FakeService& s : peer->services) {
        if (s.uuid != service)
            continue;
        for (const FakeCharacteristic& c : s.characteristics)
            found << Characteristic{c.uuid, c.properties};
        return true;
    }
    error = QStringLiteral("no such service");
    return false;
}

bool FakeBleBackend::subscribe(const QUuid& service, const QUuid& characteristic, QString& error)
{
    QMutexLocker lock(&m_lock);
    const FakeCharacteristic* c = find(service, characteristic);
    // An unknown characteristic fails with the same message as a failing descriptor write.
    if (!c || c->descriptorWriteFails) {
        error = QStringLiteral("descriptor write failed");
        return false;
    }
    // Subscribing twice lists the characteristic twice.
    m_subscribed << characteristic;
    return true;
}

bool FakeBleBackend::write(const QUuid& service, const QUuid& characteristic, const QByteArray& bytes,
                           QString& error)
{
    QMutexLocker lock(&m_lock);
    // Reports "not connected" also when the connected peer lacks the characteristic; the write
    // error is checked only after this.
    if (!find(service, characteristic)) {
        error = QStringLiteral("not connected");
        return false;
    }
    if (!m_writeError.isEmpty()) {
        error = m_writeError;
        return false;
    }
    // Kept in the order written, for written().
    m_written << bytes;
    return true;
}

void FakeBleBackend::disconnectDevice()
{
    // Unlike dropLink, a disconnect requested by the transport emits no connectionChanged.
    QMutexLocker lock(&m_lock);
    m_connected.clear();
    m_subscribed.clear();
}

#endif
