/*
 * Entry points for other code: makes BleTransport objects and asks the process-wide BleCentral for
 * device labels.
 */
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

} // namespace BleSeam
