#pragma once

#ifdef HM_WITH_BLE

#include "hm3950b/FakeBleBackend.h"

#include <QByteArray>

// The 3950B Bluetooth reference thermometer as a peer of FakeBleBackend: a
// notify characteristic in service FFE0 and a write characteristic in service
// FFE5, and the measurement frames it streams.
namespace Hm3950bSim {

FakeBleBackend::Peer peer(const QString& name, const QString& id);

// One measurement frame: 17 05, filler, the temperature as a big-endian
// IEEE-754 single at bytes 18 to 21, filler up to 24 bytes.
QByteArray measurementFrame(float celsius);

} // namespace Hm3950bSim

#endif
