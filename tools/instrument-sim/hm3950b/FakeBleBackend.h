#pragma once

// Only the build with the Bluetooth LE transport has a backend to replace.
#ifdef HM_WITH_BLE

#include "transport/ble/BleBackend.h"

#include <QMutex>

// A scripted Bluetooth LE stack for tests: peers with names, ids and GATT
// tables, an adapter state, and switches for the failures the transport must
// survive. The test plays the peer: it sends notifications and drops the link
// from its own thread, the way a system stack calls back on threads of its
// own. Every blocking call answers at once.
class FakeBleBackend : public BleBackend
{
    Q_OBJECT
public:
    struct FakeCharacteristic {
        QUuid uuid;
        int properties = 0;
        bool descriptorWriteFails = false;
    };
    struct FakeService {
        QUuid uuid;
        QList<FakeCharacteristic> characteristics;
    };
    struct Peer {
        QString name;
        QString id;
        bool connectable = true;
        int advertisements = 1;  // how often it is heard during one scan
        bool inRange = true;     // heard by a scan and reachable by a connect
        QList<FakeService> services;
    };

    // The standard Bluetooth base UUID with a 16-bit short id.
    static QUuid uuid16(quint16 shortId);

    void setAdapter(Adapter state);
    void setScanError(const QString& error);
    void addPeer(const Peer& peer);
    void setInRange(const QString& id, bool inRange);
    void setWriteError(const QString& error);

    // The connected peer's side.
    void notify(const QByteArray& value);
    void dropLink();

    QString connectedId() const;
    QList<QByteArray> written() const;
    QList<QUuid> subscribed() const;
    int scanCount() const;
    int connectCount() const;

    Adapter adapterState() override;
    bool scan(int ms, QList<Advertisement>& heard, QString& error) override;
    bool connectDevice(const QString& id, QString& error) override;
    bool discoverServices(QList<QUuid>& services, QString& error) override;
    bool discoverCharacteristics(const QUuid& service, QList<Characteristic>& found,
                                 QString& error) override;
    bool subscribe(const QUuid& service, const QUuid& characteristic, QString& error) override;
    bool write(const QUuid& service, const QUuid& characteristic, const QByteArray& bytes,
               QString& error) override;
    void disconnectDevice() override;

private:
    const Peer* connectedPeer() const;
    const FakeCharacteristic* find(const QUuid& service, const QUuid& characteristic) const;

    mutable QMutex m_lock;
    Adapter m_adapter = Adapter::On;
    QString m_scanError;
    QString m_writeError;
    QList<Peer> m_peers;
    QString m_connected;
    QList<QUuid> m_subscribed;
    QList<QByteArray> m_written;
    int m_scans = 0;
    int m_connects = 0;
};

#endif
