#pragma once

#include "transport/ble/BleBackend.h"

#include <QHash>
#include <QSet>
#include <QThread>
#include <functional>

class QLowEnergyController;
class QLowEnergyService;

// The Bluetooth LE backend of a lab PC: BlueZ through Qt Bluetooth, with the
// device id being the Bluetooth address.
//
// Qt Bluetooth works by signals in the thread that owns its objects. They
// live in a thread of this backend, so the blocking calls of BleCentral wait
// on a future instead of running nested event loops in the transport's
// thread (which would let a queued close run in the middle of an open), and
// notifications arrive on that thread like the callbacks of a system stack.
class QtBleBackend : public BleBackend
{
    Q_OBJECT
public:
    QtBleBackend();
    ~QtBleBackend() override;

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

    // Limits of the waits on the stack; a device that does not answer within
    // them counts as failed.
    static constexpr int ConnectMs = 10000;
    static constexpr int DiscoveryMs = 10000;
    static constexpr int GattOperationMs = 5000;

private:
    // Finishes one operation, once, from the backend's thread.
    using Done = std::function<void(bool ok, const QString& error)>;
    // Runs `start` in the backend's thread and waits for it to call Done or
    // for `timeoutMs` to pass. `start` gets an object to connect its signals
    // with; it is deleted when the operation ends, which cuts them.
    bool run(int timeoutMs, const std::function<void(QObject* scope, const Done& done)>& start,
             QString& error);
    QLowEnergyService* service(const QUuid& uuid) const;
    void dropInThread();

    QThread m_thread;
    QObject* m_home = nullptr;  // lives in m_thread; parent of the Qt Bluetooth objects

    // Touched only in m_thread.
    QLowEnergyController* m_controller = nullptr;
    QHash<QUuid, QLowEnergyService*> m_services;
    QSet<QUuid> m_subscribed;
};
