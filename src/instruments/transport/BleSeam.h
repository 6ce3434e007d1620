#pragma once

#include <QStringList>

class QObject;
class Transport;

// Bluetooth LE seam. ToolComm knows Bluetooth LE only through these two
// functions. They are declared here and defined in transport/ble/, which is
// compiled only when the build option HM_WITH_BLE is ON (compile definition
// HM_WITH_BLE). With the option OFF nothing calls them: the transport name
// "蓝牙" leaves the port closed and ToolComm::BleDeviceNames does not exist.
namespace BleSeam {
// A new, closed Bluetooth LE transport (the name given to open() is the
// device name, the value is unused). ToolComm creates it in its own thread.
Transport* createTransport(QObject* parent);
// Scans and returns the names offered for a choice list.
QStringList deviceNames();
} // namespace BleSeam
