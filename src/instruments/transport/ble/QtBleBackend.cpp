/*
 * Runs every Qt Bluetooth operation on the backend's own thread and lets the caller block until it
 * ends. Each public operation hands a start function to run(). run() queues it to m_home's thread,
 * arms a timer and waits on a future that a one-shot Done fills. connectDevice must come first: it
 * creates m_controller, which discoverServices needs. discoverCharacteristics creates and caches
 * the service objects that subscribe and write look up. Link changes and subscribed notifications
 * are re-emitted directly on the backend thread. dropInThread tears the whole link down, both
 * between devices and in the destructor.
 */
#include "transport/ble/QtBleBackend.h"

#include <QBluetoothAddress>
#include <QBluetoothDeviceDiscoveryAgent>
#include <QBluetoothDeviceInfo>
#include <QBluetoothLocalDevice>
#include <QLowEnergyController>
#include <QLowEnergyService>
#include <QTimer>
#include <chrono>
#include <future>
#include <memory>

namespace {
// Margin for the waiting thread over the backend thread's own time limit: the
// backend thread always ends an operation first unless it is stuck.
constexpr int kStuckMarginMs = 2000;
} // namespace

// m_home is created without a parent so it can be moved to m_thread before the thread starts. The
// controller, the service objects and each operation's scope are all parented to it.
QtBleBackend::QtBleBackend()
{
    m_thread.setObjectName(QStringLiteral("hm-ble"));
    m_home = new QObject;
    m_home->moveToThread(&m_thread);
    m_thread.start();
}

QtBleBackend::~QtBleBackend()
{
    // Queued rather than called directly, because the controller and the services belong to
    // m_thread and are torn down there.
    QMetaObject::invokeMethod(m_home, [this] {
        dropInThread();
        // Deferred deletions run when the thread finishes, children included.
        m_home->deleteLater();
    }, Qt::QueuedConnection);
    // wait() keeps the destroying thread here until m_thread has ended, so the thread no longer
    // runs when the members go away.
    m_thread.quit();
    m_thread.wait();
}

// The queued lambda makes a fresh scope under m_home and a shared finished flag, then hands start
// a Done that fills the promise at most once and schedules the scope for deletion. Deleting the
// scope cuts every connection start made with it and stops the timer. The timer calls Done with
// failure after timeoutMs, so a silent device still ends the operation.
bool QtBleBackend::run(int timeoutMs, const std::function<void(QObject*, const Done&)>& start,
                       QString& error)
{
    struct Outcome {
        bool ok = false;
        QString error;
    };
    // Shared, so the promise outlives this call when the wait below gives up before the backend
    // thread answers.
    auto promise = std::make_shared<std::promise<Outcome>>();
    std::future<Outcome> future = promise->get_future();
    // start is only a reference; a copy is captured so the queued lambda never refers to the
    // caller's object after run has returned on a timeout.
    std::function<void(QObject*, const Done&)> begin = start;
    QMetaObject::invokeMethod(m_home, [this, timeoutMs, begin, promise] {
        auto* scope = new QObject(m_home);
        // Read and written only in the backend thread, so a plain bool is enough. It stops a
        // second event, such as the timer after an error, from setting the promise twice, which
        // std::promise would reject with an exception.
        auto finished = std::make_shared<bool>(false);
        Done done = [scope, promise, finished](bool ok, const QString& why) {
            if (*finished)
                return;
            *finished = true;
            promise->set_value(Outcome{ok, why});
            // deleteLater lets the signal that called done finish before the scope and its
            // receivers go away.
            scope->deleteLater();
        };
        QTimer::singleShot(timeoutMs, scope, [done] { done(false, tr("蓝牙设备无应答")); });
        begin(scope, done);
    }, Qt::QueuedConnection);

    // The outer wait adds kStuckMarginMs: a connect waits 10000 + 2000 = 12000 ms, so this branch
    // is taken only when the backend thread is stuck. A late Done then fills a promise nobody
    // reads.
    if (future.wait_for(std::chrono::milliseconds(timeoutMs + kStuckMarginMs))
        != std::future_status::ready) {
        error = tr("蓝牙设备无应答");
        return false;
    }
    const Outcome outcome = future.get();
    error = outcome.error;
    return outcome.ok;
}

// Only the first local adapter is judged: none gives Missing, an invalid handle Unknown, a
// powered-off host PoweredOff, and any other host mode On.
BleBackend::Adapter QtBleBackend::adapterState()
{
    const QList<QBluetoothHostInfo> hosts = QBluetoothLocalDevice::allDevices();
    if (hosts.isEmpty())
        return Adapter::Missing;
    QBluetoothLocalDevice local(hosts.first().address());
    if (!local.isValid())
        return Adapter::Unknown;
    return local.hostMode() == QBluetoothLocalDevice::HostPoweredOff ? Adapter::PoweredOff : Adapter::On;
}

// The inner limit is the listening time plus DiscoveryMs, e.g. 1500 + 10000 = 11500 ms, so the
// agent's own low-energy timeout normally ends the scan first.
bool QtBleBackend::scan(int ms, QList<Advertisement>& heard, QString& error)
{
    // Filled in the backend thread and copied out only on success; a failed scan leaves heard
    // untouched.
    auto found = std::make_shared<QList<Advertisement>>();
    const bool ok = run(ms + DiscoveryMs, [ms, found](QObject* scope, const Done& done) {
        auto* agent = new QBluetoothDeviceDiscoveryAgent(scope);
        agent->setLowEnergyDiscoveryTimeout(ms);
        // BlueZ does not tell the advertising type; a device it reports as
        // Bluetooth LE is taken as connectable.
        connect(agent, &QBluetoothDeviceDiscoveryAgent::deviceDiscovered, scope,
                [found](const QBluetoothDeviceInfo& info) {
                    // Devices reported without the low-energy configuration are skipped. Each kept
                    // one is recorded with its name, its address text as id, and true.
                    if (info.coreConfigurations() & QBluetoothDeviceInfo::LowEnergyCoreConfiguration)
                        found->append({info.name(), info.address().toString(), true});
                });
        // A normal end and a cancel both count as success with whatever was heard so far.
        connect(agent, &QBluetoothDeviceDiscoveryAgent::finished, scope, [done] { done(true, {}); });
        connect(agent, &QBluetoothDeviceDiscoveryAgent::canceled, scope, [done] { done(true, {}); });
        // QOverload selects the error signal among the overloads of error.
        connect(agent, QOverload<QBluetoothDeviceDiscoveryAgent::Error>::of(&QBluetoothDeviceDiscoveryAgent::error),
                scope, [agent, done](QBluetoothDeviceDiscoveryAgent::Error) {
                    done(false, tr("蓝牙扫描失败：%1").arg(agent->errorString()));
                });
        agent->start(QBluetoothDeviceDiscoveryAgent::LowEnergyMethod);
    }, error);
    if (ok)
        heard = *found;
    return ok;
}

// Any earlier link is dropped first, in the backend thread, so at most one controller exists. The
// scope-bound handlers decide this call's outcome. The two handlers bound to this with
// DirectConnection outlive the scope and report every later link change as connectionChanged on
// the backend thread.
bool QtBleBackend::connectDevice(const QString& id, QString& error)
{
    const bool ok = run(ConnectMs, [this, id](QObject* scope, const Done& done) {
        dropInThread();
        const QBluetoothAddress address(id);
        // An id that does not parse as a Bluetooth address fails at once, before any controller is
        // made.
        if (address.isNull()) {
            done(false, tr("蓝牙设备标识无效：%1").arg(id));
            return;
        }
        m_controller = QLowEnergyController::createCentral(address, QBluetoothAddress(), m_home);
        QLowEnergyController* controller = m_controller;
        connect(controller, &QLowEnergyController::connected, scope, [done] { done(true, {}); });
        // A disconnect before connected fails the operation; the timer covers a device that never
        // answers at all.
        connect(controller, &QLowEnergyController::disconnected, scope,
                [done] { done(false, tr("蓝牙设备断开")); });
        connect(controller, QOverload<QLowEnergyController::Error>::of(&QLowEnergyController::error), scope,
                [controller, done](QLowEnergyController::Error) { done(false, controller->errorString()); });
        // Made after the scope handlers, so when the link comes up Done is called before
        // connectionChanged(true) is emitted.
        connect(controller, &QLowEnergyController::disconnected, this,
                [this] { emit connectionChanged(false); }, Qt::DirectConnection);
        connect(controller, &QLowEnergyController::connected, this,
                [this] { emit connectionChanged(true); }, Qt::DirectConnection);
        controller->connectToDevice();
    }, error);
    // A connection that comes up after the time limit must not linger unowned.
    if (!ok)
        disconnectDevice();
    // On failure the caller may have waited up to 12000 ms for the connect plus 7000 ms for the
    // disconnect above.
    return ok;
}

// Needs the controller from connectDevice. When the controller has already discovered its
// services, the cached list is returned without a new discovery.
bool QtBleBackend::discoverServices(QList<QUuid>& services, QString& error)
{
    auto found = std::make_shared<QList<QUuid>>();
    const bool ok = run(DiscoveryMs, [this, found](QObject* scope, const Done& done) {
        QLowEnergyController* controller = m_controller;
        if (!controller) {
            done(false, tr("蓝牙设备未连接"));
            return;
        }
        // The immediate path and the signalled path both go through collect, which reads the
        // controller's list only once discovery is over.
        auto collect = [controller, found, done] {
            for (const QBluetoothUuid& uuid : controller->services())
                found->append(uuid);
            done(true, {});
        };
        if (controller->state() == QLowEnergyController::DiscoveredState) {
            collect();
            return;
        }
        connect(controller, &QLowEnergyController::discoveryFinished, scope, collect);
        connect(controller, &QLowEnergyController::disconnected, scope,
                [done] { done(false, tr("蓝牙设备断开")); });
        connect(controller, QOverload<QLowEnergyController::Error>::of(&QLowEnergyController::error), scope,
                [controller, done](QLowEnergyController::Error) { done(false, controller->errorString()); });
        controller->discoverServices();
    }, error);
    if (ok)
        services = *found;
    return ok;
}

// A service object is created once per UUID and cached in m_services under m_home, not the scope.
// It therefore outlives this operation, and subscribe and write find it later.
bool QtBleBackend::discoverCharacteristics(const QUuid& uuid, QList<Characteristic>& found,
                                           QString& error)
{
    auto out = std::make_shared<QList<Characteristic>>();
    const bool ok = run(DiscoveryMs, [this, uuid, out](QObject* scope, const Done& done) {
        if (!m_controller) {
            done(false, tr("蓝牙设备未连接"));
            return;
        }
        QLowEnergyService* s = m_services.value(uuid);
        if (!s) {
            s = m_controller->createServiceObject(QBluetoothUuid(uuid), m_home);
            if (!s) {
                done(false, tr("蓝牙服务不存在"));
                return;
            }
            m_services.insert(uuid, s);
            // Bound to this rather than the scope, so it lasts as long as the service object.
            // Values are forwarded only for characteristics whose subscription was confirmed, and
            // are emitted on the backend thread.
            connect(s, &QLowEnergyService::characteristicChanged, this,
                    [this](const QLowEnergyCharacteristic& c, const QByteArray& value) {
                        if (m_subscribed.contains(c.uuid()))
                            emit notified(value);
                    }, Qt::DirectConnection);
        }
        auto collect = [s, out, done] {
            for (const QLowEnergyCharacteristic& c : s->characteristics())
                out->append({c.uuid(), int(c.properties())});
            done(true, {});
        };
        // A service already discovered is answered at once from its cached characteristics.
        if (s->state() == QLowEnergyService::ServiceDiscovered) {
            collect();
            return;
        }
        // stateChanged also fires for intermediate states; only ServiceDiscovered finishes the
        // operation.
        connect(s, &QLowEnergyService::stateChanged, scope, [collect](QLowEnergyService::ServiceState state) {
            if (state == QLowEnergyService::ServiceDiscovered)
                collect();
        });
        connect(s, QOverload<QLowEnergyService::ServiceError>::of(&QLowEnergyService::error), scope,
                [done](QLowEnergyService::ServiceError e) { done(false, tr("蓝牙服务错误：%1").arg(int(e))); });
        s->discoverDetails();
    }, error);
    if (ok)
        found = *out;
    return ok;
}

// Returns nullptr for a UUID that discoverCharacteristics has not created. It reads m_services, so
// it is called only inside run()'s backend-thread lambdas.
QLowEnergyService* QtBleBackend::service(const QUuid& uuid) const
{
    return m_services.value(uuid);
}

// Needs the service from discoverCharacteristics and a client configuration descriptor on the
// characteristic. The UUID enters m_subscribed only when the stack confirms the write of that
// descriptor, so no notification is forwarded before then.
bool QtBleBackend::subscribe(const QUuid& serviceUuid, const QUuid& characteristic, QString& error)
{
    return run(GattOperationMs, [this, serviceUuid, characteristic](QObject* scope, const Done& done) {
        QLowEnergyService* s = service(serviceUuid);
        const QLowEnergyCharacteristic c = s ? s->characteristic(QBluetoothUuid(characteristic))
                                             : QLowEnergyCharacteristic();
        const QLowEnergyDescriptor d = c.isValid()
            ? c.descriptor(QBluetoothUuid::ClientCharacteristicConfiguration) : QLowEnergyDescriptor();
        if (!d.isValid()) {
            done(false, tr("没有通知配置描述符"));
            return;
        }
        connect(s, &QLowEnergyService::descriptorWritten, scope,
                [this, d, characteristic, done](const QLowEnergyDescriptor& written, const QByteArray&) {
                    // Writes of other descriptors on the same service are ignored.
                    if (written != d)
                        return;
                    m_subscribed.insert(characteristic);
                    done(true, {});
                });
        connect(s, QOverload<QLowEnergyService::ServiceError>::of(&QLowEnergyService::error), scope,
                [done](QLowEnergyService::ServiceError e) { done(false, tr("蓝牙服务错误：%1").arg(int(e))); });
        // Client configuration 0x0001 (notify), little-endian.
        s->writeDescriptor(d, QByteArray::fromHex("0100"));
    }, error);
}

// writeCharacteristic is called without a mode, so Qt's default write-with-response is used and
// characteristicWritten ends the call.
bool QtBleBackend::write(const QUuid& serviceUuid, const QUuid& characteristic, const QByteArray& bytes,
                         QString& error)
{
    return run(GattOperationMs, [this, serviceUuid, characteristic, bytes](QObject* scope, const Done& done) {
        QLowEnergyService* s = service(serviceUuid);
        const QLowEnergyCharacteristic c = s ? s->characteristic(QBluetoothUuid(characteristic))
                                             : QLowEnergyCharacteristic();
        if (!c.isValid()) {
            done(false, tr("蓝牙写入特征无效"));
            return;
        }
        connect(s, &QLowEnergyService::characteristicWritten, scope,
                [done](const QLowEnergyCharacteristic&, const QByteArray&) { done(true, {}); });
        connect(s, QOverload<QLowEnergyService::ServiceError>::of(&QLowEnergyService::error), scope,
                [done](QLowEnergyService::ServiceError e) { done(false, tr("蓝牙服务错误：%1").arg(int(e))); });
        s->writeCharacteristic(c, bytes);
    }, error);
}

// Goes through run() so the teardown happens in the backend thread. The result is ignored, and the
// caller blocks at most 5000 + 2000 = 7000 ms.
void QtBleBackend::disconnectDevice()
{
    QString ignored;
    run(GattOperationMs, [this](QObject*, const Done& done) {
        dropInThread();
        done(true, {});
    }, ignored);
}

// Runs only in m_thread. Subscriptions are cleared first so no late value is forwarded. This
// backend's connections to the controller are cut before disconnecting, so the disconnect it
// causes is not emitted as connectionChanged(false).
void QtBleBackend::dropInThread()
{
    m_subscribed.clear();
    for (QLowEnergyService* s : qAsConst(m_services))
        s->deleteLater();
    m_services.clear();
    if (!m_controller)
        return;
    QObject::disconnect(m_controller, nullptr, this, nullptr);
    m_controller->disconnectFromDevice();
    // m_controller is cleared at once so any later operation sees no device, while the object
    // itself is deleted by the event loop.
    m_controller->deleteLater();
    m_controller = nullptr;
}
