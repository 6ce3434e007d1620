#pragma once

#include <QString>
#include <QTemporaryDir>

class SimServer;

// Opens a simulator on a real link and tells how a driver reaches it.
struct SimLink
{
    QString mode;      // "网络" or "串口"
    QString address;   // 127.0.0.1 or the pty link path
    QString parameter; // TCP port or baud rate
    int value() const { return parameter.toInt(); }
};

// kind "tcp": loopback TCP, free port; kind "pty": a pseudo-terminal with a
// link in `dir`. Empty mode when the simulator could not be opened.
SimLink openSimLink(SimServer& sim, const QString& kind, const QTemporaryDir& dir);

// For initTestCase_data(): rows "tcp" and "pty" in a QString column "link",
// so every test function runs over both links.
void addLinkRows();
