#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

// What the Bluetooth LE transport needs of a Bluetooth stack. The program uses
// QtBleBackend (BlueZ through Qt Bluetooth); the tests install a fake with
// scripted peers. The choice of services and characteristics is not made here
// but by BleCentral, so both backends follow the same rules.
//
// The blocking calls come from one thread at a time (BleCentral serialises
// them) and never from a thread the backend calls back on. The signals may be
// emitted from any thread; receivers connect directly.
class BleBackend : public QObject
{
    Q_OBJECT
public:
    enum class Adapter {
        Missing,      // no adapter, or no Bluetooth stack to ask
        NoLowEnergy,  // an adapter without Bluetooth LE
        PoweredOff,
        On,
        Unknown       // the state query itself failed
    };

    struct Advertisement {
        QString name;
        QString id;               // accepted by connectDevice()
        bool connectable = true;  // connectable undirected advertising
    };

    struct Characteristic {
        QUuid uuid;
        int properties = 0;  // GATT property bits: 0x04 write without response, 0x08 write, 0x10 notify
    };

    using QObject::QObject;
    ~BleBackend() override;

    virtual Adapter adapterState() = 0;
    // Listens for advertisements for `ms` and reports each one heard, in the
    // order heard (a device may appear more than once).
    virtual bool scan(int ms, QList<Advertisement>& heard, QString& error) = 0;

    // One device at a time: connecting drops a device connected before.
    virtual bool connectDevice(const QString& id, QString& error) = 0;
    virtual bool discoverServices(QList<QUuid>& services, QString& error) = 0;
    virtual bool discoverCharacteristics(const QUuid& service, QList<Characteristic>& found,
                                         QString& error) = 0;
    // Writes the notify setting into the characteristic's client configuration
    // descriptor; from then on its values arrive through notified().
    virtual bool subscribe(const QUuid& service, const QUuid& characteristic, QString& error) = 0;
    virtual bool write(const QUuid& service, const QUuid& characteristic, const QByteArray& bytes,
                       QString& error) = 0;
    // Drops the connection and everything discovered on it; nothing is
    // reported through connectionChanged().
    virtual void disconnectDevice() = 0;

signals:
    void notified(const QByteArray& value);
    // The connected device went away (false) or came back (true) without the
    // program asking.
    void connectionChanged(bool connected);
};
