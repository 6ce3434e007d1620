/*
 * While a DebugCapture lives, every Qt message of any type is appended, under a mutex, to one list
 * shared by all captures; destruction restores the handler found at construction.
 */
#include "support/DebugCapture.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex g_mutex;
QStringList g_lines;
QtMessageHandler g_previous = nullptr;

void handler(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    QMutexLocker lock(&g_mutex);
    g_lines << msg;
}
} // namespace

DebugCapture::DebugCapture()
{
    QMutexLocker lock(&g_mutex);
    // Each capture starts from an empty list, so lines() holds only messages logged since it was
    // made.
    g_lines.clear();
    g_previous = qInstallMessageHandler(handler);
}

DebugCapture::~DebugCapture()
{
    qInstallMessageHandler(g_previous);
}

QStringList DebugCapture::lines() const
{
    QMutexLocker lock(&g_mutex);
    return g_lines;
}

bool DebugCapture::contains(const QString& start) const
{
    for (const QString& l : lines())
        if (l.startsWith(start))
            return true;
    return false;
}
