#pragma once

#include "core/SimInstrument.h"
#include "hexframe/HexFrame.h"

// Base of the simulated register-frame instruments (7731B, 7732B, 582C).
// Cuts whole request frames out of the input (read and single writes are 8
// bytes, multiple writes 9 + byte count), skips noise and frames with a bad
// CRC the way a bus device does, and answers only its own address, except
// the address query "010300010001" which every instrument answers.
class SimFramedInstrument : public SimInstrument
{
    Q_OBJECT
public:
    SimFramedInstrument(HexFrame::CrcOrder order, quint8 address);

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
    HexFrame::CrcOrder m_order;
};
