#pragma once

#include "core/SimInstrument.h"

// Base of the simulated register-frame instruments (7731B, 7732B, 582C).
// Cuts whole request frames out of the input by their function code (read
// and single writes are 8 bytes, multiple writes 9 + byte count) and answers
// only its own address, except the address query "010300010001" which every
// instrument answers. Whatever arrives that is no whole frame with a valid
// CRC (an unknown function code, a bad CRC, bytes that stop short) is
// recorded as it came and dropped, so a test sees every byte a driver sent.
class SimFramedInstrument : public SimInstrument
{
    Q_OBJECT
public:
    // highFirst: the CRC byte order of the model (7731B family: true).
    SimFramedInstrument(bool highFirst, quint8 address);

    quint8 address() const;
    void setAddress(quint8 address);

protected:
    // One request (lowercase hex, address and CRC included). Returns the reply
    // after the address byte and before the CRC, or a null string for none.
    virtual QString onRequest(const QString& frame) = 0;

    // Helpers for replies.
    static QString readReply(const QString& dataHex);   // "03", byte count, data
    quint8 m_address;

private:
    void handleInput(QByteArray& buffer) override;
    int partialRequestGapMs() const override { return 50; }
    bool m_highFirst;
};
