/*
 * Keeps one process-wide Bluetooth LE central that scans for devices, binds their labels to device
 * ids in BLE.ini and holds the single device link that BleTransport objects share. A scan fills
 * the label and id lists and writes each label's id. Open looks the id up again by label, connects
 * through the backend and picks the notify and write characteristics. From then on, notifications
 * and link changes go to the transport that owns the link, and a newer open takes the link from
 * the previous owner. m_opLock serialises open, write, close and release, m_ownerLock guards the
 * owner and usable flag that backend callbacks read, and m_listLock guards the scan results and
 * BLE.ini access.
 */
#include "transport/ble/BleCentral.h"

#include "IniFile.h"
#include "common/InstrumentLog.h"
#include "transport/ble/BleAvailable.h"
#include "transport/ble/BleBackend.h"
#include "transport/ble/BleRules.h"
#include "transport/ble/BleTransport.h"
#include "transport/ble/QtBleBackend.h"

#include <QCoreApplication>
#include <QMutexLocker>
#include <QSettings>

namespace {

const QString kIniFile = QStringLiteral("BLE.ini");
// Label passed to the latest open; deviceNames offers it even when a scan did not hear it.
const QString kLastName = QStringLiteral("Config/Name");

QString idKey(const QString& label)
{
    return BleRules::iniKey(label) + QStringLiteral("/ID");
}

// "BLE.ini" in the working directory, opened for each use so that every write
// is on disk before the next open reads it.
QString iniValue(const QString& key)
{
    QSettings ini(kIniFile, QSettings::IniFormat);
    ini.setIniCodec("UTF-8");
    return ini.value(key).toString();
}

// Written whole or not at all: a device list that a full disk emptied would
// send every bound name to whichever device answers to it next.
void setIniValue(const QString& key, const QString& value)
{
    QString error;
    if (!IniFile::setValues(kIniFile, {{key, value}}, true, &error))
        qCWarning(lcInstruments).noquote() << "BLE.ini无法写入，保留原有内容：" << error;
}

} // namespace

BleCentral& BleCentral::instance()
{
    static BleCentral central;
    return central;
}

void BleCentral::setBackend(BleBackend* backend)
{
    instance().attach(backend);
}

BleBackend* BleCentral::backend()
{
    QMutexLocker lock(&m_backendLock);
    if (m_backend)
        return m_backend;
    if (!m_default) {
        m_default = new QtBleBackend;
        // The backend runs a thread of its own, which must end before the
        // application object goes.
        qAddPostRoutine(destroyDefaultBackend);
    }
    // attach takes m_backendLock itself and QMutex is not recursive, so the lock must be released
    // first.
    lock.unlock();
    attach(m_default);
    return m_default;
}

void BleCentral::attach(BleBackend* backend)
{
    QMutexLocker lock(&m_backendLock);
    // The old connections are cut first, so a replaced backend's signals stop reaching this
    // central.
    QObject::disconnect(m_notifyConn);
    QObject::disconnect(m_stateConn);
    m_backend = backend;
    if (!backend)
        return;
    // These lambdas have no context object, so they run directly on whatever thread the backend
    // emits from.
    m_notifyConn = QObject::connect(backend, &BleBackend::notified,
                                    [this](const QByteArray& value) { onNotified(value); });
    m_stateConn = QObject::connect(backend, &BleBackend::connectionChanged,
                                   [this](bool connected) { onConnectionChanged(connected); });
}

void BleCentral::destroyDefaultBackend()
{
    BleCentral& central = instance();
    BleBackend* doomed = nullptr;
    {
        QMutexLocker lock(&central.m_backendLock);
        doomed = central.m_default;
        central.m_default = nullptr;
    }
    delete doomed;
}

bool BleCentral::scan(QString& error)
{
    BleBackend* b = backend();
    // Only a missing adapter, one without LE or one switched off stops the scan; a failed state
    // query is logged and the scan is tried anyway.
    switch (b->adapterState()) {
    case BleBackend::Adapter::Missing:
    case BleBackend::Adapter::NoLowEnergy:
        qCDebug(lcInstruments) << "电脑不支持ble";
        error = tr("没有可用的蓝牙适配器");
        break;
    case BleBackend::Adapter::PoweredOff:
        qCDebug(lcInstruments) << "电脑蓝牙状态" << 0;
        error = tr("蓝牙未打开");
        break;
    case BleBackend::Adapter::Unknown:
        qCDebug(lcInstruments) << "蓝牙异常" << 0;
        Q_FALLTHROUGH();
    case BleBackend::Adapter::On:
        error.clear();
        break;
    }
    if (!error.isEmpty()) {
        QMutexLocker lock(&m_listLock);
        m_scanError = error;
        return false;
    }

    {
        QMutexLocker lock(&m_listLock);
        m_labels.clear();
        m_ids.clear();
    }
    QList<BleBackend::Advertisement> heard;
    // A failed scan still passes on what it heard, and those devices are listed and bound as on
    // success.
    const bool ok = b->scan(ScanMs, heard, error);

    // One entry per device, in the order first heard; a device without a name
    // cannot be chosen from a list.
    QStringList names, ids;
    for (const BleBackend::Advertisement& a : heard) {
        if (!a.connectable || a.name.isEmpty() || a.id.isEmpty() || ids.contains(a.id))
            continue;
        names << a.name;
        ids << a.id;
    }

    QMutexLocker lock(&m_listLock);
    for (int i = 0; i < names.size(); ++i) {
        const QString bound = iniValue(idKey(names[i]));
        // A name keeps its bare label when the ini binds it to this id, or when nothing is bound
        // and only one device heard carries it. Example: two devices named T with ids A and B and
        // no binding both get labels made with their ids; with T bound to A, the first stays T.
        const bool plain = bound == ids[i] || (bound.isEmpty() && names.count(names[i]) == 1);
        const QString label = plain ? names[i] : BleRules::labelWithId(names[i], ids[i]);
        m_labels << label;
        m_ids << ids[i];
        // Every listed label is bound to its id, so open can find the device from the label alone,
        // also after a restart.
        setIniValue(idKey(label), ids[i]);
    }
    if (!ok)
        qCWarning(lcInstruments).noquote() << "蓝牙扫描失败：" << error;
    m_scanError = ok ? QString() : error;
    return ok;
}

QStringList BleCentral::deviceNames()
{
    QString error;
    if (!scan(error))
        return {};
    QMutexLocker lock(&m_listLock);
    QStringList labels = m_labels;
    const QString last = iniValue(kLastName);
    // The last opened label is appended when the scan missed it, so a device that is off or out of
    // range can still be chosen.
    if (!last.isEmpty() && !labels.contains(last))
        labels << last;
    return labels;
}

QStringList BleCentral::scannedLabels() const
{
    QMutexLocker lock(&m_listLock);
    return m_labels;
}

QStringList BleCentral::scannedIds() const
{
    QMutexLocker lock(&m_listLock);
    return m_ids;
}

QString BleCentral::lastScanError() const
{
    QMutexLocker lock(&m_listLock);
    return m_scanError;
}

bool BleCentral::adapterPresent()
{
    // A switched-off adapter or a failed state query still counts as present.
    const BleBackend::Adapter state = backend()->adapterState();
    return state != BleBackend::Adapter::Missing && state != BleBackend::Adapter::NoLowEnergy;
}

int BleCentral::roleCount() const
{
    QMutexLocker lock(&m_opLock);
    return m_roleCount;
}

bool BleCentral::open(BleTransport* owner, const QString& label)
{
    // Held for the whole open, so no write, close or release meets a half-built link; backend
    // callbacks take only m_ownerLock and never wait on a slow open.
    QMutexLocker op(&m_opLock);
    BleTransport* previous = nullptr;
    {
        QMutexLocker lock(&m_ownerLock);
        previous = m_owner;
        m_owner = owner;
        m_linkUsable = false;
    }
    // Each subscribed notify and each write characteristic add one, and a walk that gets through
    // every service adds one more.
    m_roleCount = 0;
    if (m_deviceHeld)
        dropDevice();
    // The device held before is gone: its transport must stop counting as open.
    if (previous && previous != owner)
        emit previous->linkStateChanged(false);

    QString id;
    {
        QMutexLocker lock(&m_listLock);
        setIniValue(kLastName, label);
        id = iniValue(idKey(label));
    }
    if (id.isEmpty()) {
        qCDebug(lcInstruments).noquote() << "蓝牙设备未扫描到：" << label;
        return false;
    }

    BleBackend* b = backend();
    QString error;
    if (!b->connectDevice(id, error)) {
        qCDebug(lcInstruments).noquote() << "蓝牙连接失败：" << error;
        return false;
    }
    // From here on the device counts as held, so a later open, close or release disconnects it
    // even when discovery fails.
    m_deviceHeld = true;
    QList<QUuid> services;
    if (!b->discoverServices(services, error)) {
        qCDebug(lcInstruments).noquote() << "蓝牙服务查询失败：" << error;
        return false;
    }
    qCDebug(lcInstruments) << "Services:" << services.size();
    if (!walkServices(services))
        return false;
    ++m_roleCount;

    // Exactly one notify and one write characteristic make a usable link.
    if (m_roleCount != 3) {
        // One notify and one write give 1 + 1 + 1 = 3. Two write characteristics give 4, and a
        // failed subscription leaves the count short; either way the device is dropped.
        dropDevice();
        return false;
    }
    QMutexLocker lock(&m_ownerLock);
    m_linkUsable = true;
    qCDebug(lcInstruments) << "蓝牙连接成功";
    return true;
}

bool BleCentral::walkServices(const QList<QUuid>& services)
{
    BleBackend* b = backend();
    for (const QUuid& service : services) {
        if (!BleRules::isSerialService(service))
            continue;
        qCDebug(lcInstruments).noquote() << "Service:" << BleRules::shortId(service);
        QList<BleBackend::Characteristic> characteristics;
        QString error;
        if (!b->discoverCharacteristics(service, characteristics, error)) {
            qCDebug(lcInstruments).noquote() << "蓝牙特征查询失败：" << error;
            return false;
        }
        for (const BleBackend::Characteristic& c : characteristics) {
            qCDebug(lcInstruments).noquote() << "Charact:" << BleRules::shortId(c.uuid);
            const BleRules::Role role = BleRules::roleOf(c.properties);
            if (role == BleRules::Role::Notify) {
                qCDebug(lcInstruments) << "具有通知权限；";
                m_notifyService = service;
                m_notifyCharacteristic = c.uuid;
                // A failed subscription ends the walk of this service's characteristics but not of
                // later services, and adds nothing to the count.
                if (!b->subscribe(service, c.uuid, error)) {
                    qCDebug(lcInstruments).noquote() << "通知设置失败：" << error;
                    break;
                }
                ++m_roleCount;
            } else if (role == BleRules::Role::Write) {
                qCDebug(lcInstruments) << "具有写入权限；";
                m_writeService = service;
                m_writeCharacteristic = c.uuid;
                ++m_roleCount;
            }
        }
    }
    return true;
}

void BleCentral::write(BleTransport* owner, const QByteArray& bytes)
{
    QMutexLocker op(&m_opLock);
    bool isOwner;
    {
        QMutexLocker lock(&m_ownerLock);
        isOwner = owner == m_owner;
    }
    // A transport that lost the link to a newer open, or a link never completed or already
    // dropped, reports itself down instead of writing, so its ToolComm stops counting as open.
    if (!isOwner || m_roleCount != 3 || !m_deviceHeld || m_writeCharacteristic.isNull()) {
        emit owner->linkStateChanged(false);
        return;
    }
    QString error;
    if (!backend()->write(m_writeService, m_writeCharacteristic, bytes, error)) {
        qCDebug(lcInstruments).noquote() << "写入异常" << error;
        emit owner->linkStateChanged(false);
    }
}

void BleCentral::close(BleTransport* owner)
{
    QMutexLocker op(&m_opLock);
    {
        QMutexLocker lock(&m_ownerLock);
        // A transport whose link another one took over has nothing to close.
        if (owner != m_owner)
            return;
        m_linkUsable = false;
    }
    if (m_deviceHeld) {
        dropDevice();
        qCDebug(lcInstruments) << "关闭设备；";
    }
}

void BleCentral::release(BleTransport* owner)
{
    QMutexLocker op(&m_opLock);
    QMutexLocker lock(&m_ownerLock);
    if (owner != m_owner)
        return;
    m_owner = nullptr;
    m_linkUsable = false;
    lock.unlock();
    if (m_deviceHeld)
        dropDevice();
}

void BleCentral::dropDevice()
{
    // The backend reports nothing for a disconnect asked for, so no owner sees a change here;
    // clearing the ids makes write refuse until the next complete open.
    backend()->disconnectDevice();
    m_deviceHeld = false;
    m_notifyService = m_notifyCharacteristic = QUuid();
    m_writeService = m_writeCharacteristic = QUuid();
}

void BleCentral::onNotified(const QByteArray& value)
{
    // Emitting under m_ownerLock keeps release from clearing the owner in the middle of a
    // delivery.
    QMutexLocker lock(&m_ownerLock);
    if (m_owner)
        emit m_owner->received(value);
}

void BleCentral::onConnectionChanged(bool connected)
{
    QMutexLocker lock(&m_ownerLock);
    if (!m_owner)
        return;
    // Coming back counts only for a link that was fully opened; while an open
    // is still choosing characteristics the transport is not usable yet.
    if (connected && !m_linkUsable)
        return;
    qCDebug(lcInstruments) << "ConnectionStatus:" << (connected ? 1 : 0);
    emit m_owner->linkStateChanged(connected);
}

bool BleAvailable()
{
    return BleCentral::instance().adapterPresent();
}
