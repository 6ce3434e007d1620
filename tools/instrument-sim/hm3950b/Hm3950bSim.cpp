#include "hm3950b/Hm3950bSim.h"

#ifdef HM_WITH_BLE

#include <cstring>

namespace Hm3950bSim {

FakeBleBackend::Peer peer(const QString& name, const QString& id)
{
    FakeBleBackend::Peer p;
    p.name = name;
    p.id = id;
    p.services = {
        {FakeBleBackend::uuid16(0x1800), {{FakeBleBackend::uuid16(0x2A00), 0x02}}},
        {FakeBleBackend::uuid16(0xFFE0), {{FakeBleBackend::uuid16(0xFFE4), 0x10}}},
        {FakeBleBackend::uuid16(0xFFE5), {{FakeBleBackend::uuid16(0xFFE9), 0x0C}}},
    };
    return p;
}

QByteArray measurementFrame(float celsius)
{
    QByteArray frame(24, '\0');
    frame[0] = '\x17';
    frame[1] = '\x05';
    // Bytes the driver does not read carry something other than zero, so a
    // decoder that reads the wrong offset shows it.
    for (int i = 2; i < 18; ++i)
        frame[i] = char(0xA0 + i);
    quint32 bits;
    std::memcpy(&bits, &celsius, sizeof bits);
    for (int i = 0; i < 4; ++i)
        frame[18 + i] = char((bits >> (24 - 8 * i)) & 0xFF);
    frame[22] = '\x5A';
    frame[23] = '\xA5';
    return frame;
}

} // namespace Hm3950bSim

#endif
