#pragma once

#include <QByteArray>
#include <QFile>

// Memory figures of this process from /proc/self/status, in kB: "VmRSS:"
// (resident now) or "VmHWM:" (peak resident). -1 when unreadable.
inline long processMemoryKb(const char* key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}
