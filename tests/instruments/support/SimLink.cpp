/*
 * Opens a SimServer on loopback TCP or on a pseudo-terminal and returns the mode, address and
 * parameter a driver's Open takes; an empty mode means the server could not be opened.
 */
#include "support/SimLink.h"

#include "core/SimServer.h"

#include <QTest>

SimLink openSimLink(SimServer& sim, const QString& kind, const QTemporaryDir& dir)
{
    if (kind == QLatin1String("tcp")) {
        if (!sim.listenTcp())
            return {};
        return {QStringLiteral("网络"), QStringLiteral("127.0.0.1"), QString::number(sim.tcpPort())};
    }
    // Shared by every call in the process, so each pty link gets its own name.
    static int counter = 0;
    if (!sim.openPty(dir.filePath(QStringLiteral("ttySIM%1").arg(++counter))))
        return {};
    return {QStringLiteral("串口"), sim.ptyPath(), QStringLiteral("9600")};
}

void addLinkRows()
{
    QTest::addColumn<QString>("link");
    QTest::newRow("tcp") << QStringLiteral("tcp");
    QTest::newRow("pty") << QStringLiteral("pty");
}
