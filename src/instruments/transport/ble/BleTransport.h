#pragma once

#include "transport/Transport.h"

// The Bluetooth LE kind of ToolComm. The link itself is process-wide
// (BleCentral): this object asks for it by the label the choice list showed,
// and while it is the link's owner BleCentral emits its received() and
// linkStateChanged() from the backend's threads.
class BleTransport : public Transport
{
    Q_OBJECT
public:
    using Transport::Transport;
    ~BleTransport() override;

    bool open(const QString& label, int unused) override;
    void write(const QByteArray& bytes) override;
    void close() override;
};
