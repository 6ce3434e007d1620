#pragma once

#include "core/SimInstrument.h"

// A simulated instrument that speaks text lines: one command per line (ended
// by LF, CR LF or CR), zero or one reply line per command. Applies the text
// faults: `echo` repeats every command line at once, whether it has a reply
// or not (an instrument in full duplex), `echoLate` holds each echo back until
// the next line arrives or the reply goes out, `crOnly` ends lines in CR
// alone instead of CR LF.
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
    // Several lines sent as one answer.
    void replyLines(const QStringList& lines);
    // A reading, or what the reading faults put in its place.
    void replyReading(const QString& text);
    // A line sent in two pieces: `head`, and `pauseMs` (real time) later
    // `tail` with the line end.
    void replyLineCut(const QString& head, const QString& tail, int pauseMs);
    // A model with a duplex command switches its echo off (half duplex) and
    // on again; the `echo` fault is the full duplex it starts in. The line
    // that switches is echoed by the mode it arrived in.
    void setHalfDuplex(bool on) { m_halfDuplex = on; }
    // Instrument time: the process clock (a test's fast clock).
    static qint64 nowMs();

private:
    QByteArray lineEnd() const;

    QByteArray m_out;
    QByteArray m_heldEchoes;
    bool m_halfDuplex = false;
};
