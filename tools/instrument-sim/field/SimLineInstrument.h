#pragma once

#include "core/SimInstrument.h"

// A simulated instrument that speaks text lines: one command per line (ended
// by LF, CR LF or CR), zero or one reply line per command. Applies the text
// faults: `echo` repeats the command line before its reply, `crOnly` ends
// replies in CR alone instead of CR LF.
class SimLineInstrument : public SimInstrument
{
    Q_OBJECT
public:
    using SimInstrument::SimInstrument;

protected:
    void handleInput(QByteArray& buffer) final;
    // One command line without its line end; answer with replyLine().
    virtual void command(const QString& line) = 0;
    void replyLine(const QString& text);
    // Several lines sent as one answer (one echo before them).
    void replyLines(const QStringList& lines);
    // A reading, or what the reading faults put in its place.
    void replyReading(const QString& text);
    // Instrument time: the process clock (a test's fast clock).
    static qint64 nowMs();

private:
    QString m_current;
};
