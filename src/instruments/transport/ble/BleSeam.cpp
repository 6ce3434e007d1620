#include "transport/BleSeam.h"

#include "transport/ble/BleCentral.h"
#include "transport/ble/BleTransport.h"

namespace BleSeam {

Transport* createTransport(QObject* parent)
{
    return new BleTransport(parent);
}

QStringList deviceNames()
{
    return BleCentral::instance().deviceNames();
}

void resetDiscovery()
{
    // Deliberately empty. Every driver constructs a ToolComm, so resetting
    // the process-wide Bluetooth state here would break an open 3950B link
    // whenever any other driver is created; only a scan and an open start
    // that state afresh (BleCentral::scan, BleCentral::open).
}

} // namespace BleSeam
