#include "transport/ble/BleTransport.h"

#include "transport/ble/BleCentral.h"

BleTransport::~BleTransport()
{
    // A transport that goes away (also after a failed open) must not leave the
    // device connected with nobody to deliver its values to.
    BleCentral::instance().release(this);
}

bool BleTransport::open(const QString& label, int)
{
    return BleCentral::instance().open(this, label);
}

void BleTransport::write(const QByteArray& bytes)
{
    BleCentral::instance().write(this, bytes);
}

void BleTransport::close()
{
    BleCentral::instance().close(this);
}
