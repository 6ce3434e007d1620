#pragma once

#include <QString>

class ToolCommHost;

// Waits for one text line from a transport (500 polls of 10 ms). It takes one
// line per call and leaves what follows in the buffer for the next call, so a
// log download never merges lines. A line that repeats the command just sent
// (instruments in full-duplex mode echo it) is skipped.
class TextLineReader
{
public:
    explicit TextLineReader(ToolCommHost& host) : m_host(host) {}

    // The command line just sent, for echo detection (without CR/LF).
    void setLastCommand(const QString& command) { m_lastCommand = command.trimmed(); }
    // False for an empty line and on time-out (after the debug line
    // "读取失败：" with the buffer, which is then emptied).
    bool readLine(QString& reply);
    // Whether the last readLine ran out of time, as opposed to an empty
    // line, which ends a log transfer.
    bool timedOut() const { return m_timedOut; }

private:
    ToolCommHost& m_host;
    QString m_lastCommand;
    bool m_skipLeadingLf = false;
    bool m_timedOut = false;
};
