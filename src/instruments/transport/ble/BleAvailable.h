#pragma once

// True when the program was built with the Bluetooth LE transport and this
// machine has a Bluetooth adapter; the reference page offers the Bluetooth
// reference thermometer only then.
#ifdef HM_WITH_BLE
bool BleAvailable();
#else
inline bool BleAvailable()
{
    return false;
}
#endif
