/*
 * Gives the abstract Bluetooth stack interface its out-of-line virtual destructor.
 */
#include "transport/ble/BleBackend.h"

BleBackend::~BleBackend() = default;
