#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QMutex>
#include <QPointer>
#include <QStringList>
#include <QUuid>

class BleBackend;
class BleTransport;

// The process-wide Bluetooth LE state: one link for the whole program. It
// holds the devices of the last scan, the "BLE.ini" file that maps choice-list
// labels to device ids, the transport that owns the link and the
// characteristics chosen on it.
//
// A device is chosen by id. A label is the advertised name alone while that
// name is bound (in "BLE.ini") to this device or to no device and no other
// device of the scan shares it; otherwise it is the name with the id, so a
// second device with the same name is listed but never taken in the first
// one's place.
class BleCentral
{
    Q_DECLARE_TR_FUNCTIONS(BleCentral)

public:
    static BleCentral& instance();

    // Installs a backend (not owned) for the whole process; nullptr restores
    // the Qt Bluetooth backend. Tests install theirs before opening.
    static void setBackend(BleBackend* backend);

    // Listens for ScanMs and lists the connectable named devices heard.
    // Runs in the calling thread and blocks it.
    bool scan(QString& error);
    // Labels for a choice list: the last scan's, plus the label opened last
    // when it was not heard this time. Empty when the scan failed.
    QStringList deviceNames();
    QStringList scannedLabels() const;
    QStringList scannedIds() const;
    // Why the last scan failed; empty after a scan that worked.
    QString lastScanError() const;
    bool adapterPresent();

    // Called by BleTransport in its ToolComm's thread.
    bool open(BleTransport* owner, const QString& label);
    void write(BleTransport* owner, const QByteArray& bytes);
    void close(BleTransport* owner);
    void release(BleTransport* owner);

    // How far the last open got: one per notify and per write characteristic
    // taken, one for finishing the walk; 3 means usable.
    int roleCount() const;

    static constexpr int ScanMs = 1500;

private:
    BleCentral() = default;
    BleBackend* backend();
    void attach(BleBackend* backend);
    static void destroyDefaultBackend();
    bool walkServices(const QList<QUuid>& services);
    void dropDevice();
    void onNotified(const QByteArray& value);
    void onConnectionChanged(bool connected);

    mutable QMutex m_listLock;   // the scan lists, the last error and "BLE.ini"
    QStringList m_labels;
    QStringList m_ids;
    QString m_scanError;

    mutable QMutex m_opLock;          // open, write, close: one backend call at a time
    int m_roleCount = 0;
    bool m_deviceHeld = false;
    QUuid m_notifyService, m_notifyCharacteristic;
    QUuid m_writeService, m_writeCharacteristic;

    QMutex m_ownerLock;        // the owner, against its destruction during a callback
    BleTransport* m_owner = nullptr;
    bool m_linkUsable = false;

    QMutex m_backendLock;
    QPointer<BleBackend> m_backend;
    BleBackend* m_default = nullptr;
    QMetaObject::Connection m_notifyConn, m_stateConn;
};
