#pragma once

#include <QStringList>

// Collects the messages written through the message handler while it lives
// (drivers report time-outs and broken log lines only there).
class DebugCapture
{
public:
    DebugCapture();
    ~DebugCapture();
    QStringList lines() const;
    bool contains(const QString& start) const; // a line that starts with `start`
};
