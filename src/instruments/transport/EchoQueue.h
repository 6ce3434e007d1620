#pragma once

#include <QStringList>

// The commands sent since the last reply was taken. An instrument in
// full-duplex mode echoes every line it receives at once, commands without a
// reply ("u=c", "lf=on") included, and on a serial line such an echo often
// arrives after the driver has already sent its next command. So a line that
// repeats any of these commands is an echo, never a reply.
class EchoQueue
{
public:
    void sent(const QString& command);
    // True when `line` repeats a command still waiting for its echo. That
    // command and the ones sent before it are then done with: echoes come in
    // the order of the commands, and earlier ones may have been emptied out
    // of the receive buffer by a later write.
    bool isEcho(const QString& line);
    // True when `head` may be the start of an echo still due: a line still
    // arriving.
    bool mayBeEcho(const QString& head) const;
    void clear() { m_pending.clear(); }

private:
    QStringList m_pending;
};
