#pragma once

#include <QString>
#include <QStringList>

// Fault switches of a simulated instrument. The transport-level ones are
// applied by SimInstrument to every reply; the protocol-level ones are read
// by each model where they make sense (a text instrument has no CRC).
struct SimFaults
{
    int delayMs = 0;          // wait this long (real time) before each reply
    bool splitReplies = false;// send each reply in two pieces, 20 ms apart
    int splitAt = 0;          // send each reply in two pieces, the first this many bytes long, 20 ms apart (0: off)
    int holdAfter = 0;        // send only this many bytes of each reply; the rest waits for releaseHeld() (0: off)
    bool bytewise = false;    // send each reply one byte at a time, 2 ms apart (a slow serial line)
    bool silent = false;      // swallow requests, answer nothing
    int answerLimit = -1;     // answer this many requests, then fall silent (-1: no limit)
    bool dropConnection = false; // drop the link on the next request instead of answering
    bool echo = false;        // text models: repeat every command line at once (full duplex)
    bool echoLate = false;    // with echo: an echo goes out only with the next line or reply,
                              // as a slow serial line delivers it after the driver's next command
    bool crOnly = false;      // text models: end lines in CR alone
    bool wrongCrc = false;    // framed models: corrupt the CRC of every reply
    bool wrongAddress = false;// framed models: answer from another address
    bool overload = false;    // readings answer "OL"
    bool nonNumeric = false;  // readings answer a text that is no number
    // Answers as a serial instrument gives them: each answer begins a time
    // drawn from answerMinMs..answerMaxMs (both equal: that time) after its
    // question arrived, and its bytes follow one another byteUs apart, after
    // whatever the line still carries; all timed on the installed clock
    // (Clock::instance(): a test's fast clock runs it fast), where delayMs
    // and the split faults are real time. Replaces those while on.
    bool serialLine = false;
    int answerMinMs = 100;
    int answerMaxMs = 450;
    int byteUs = 1042;        // 9600 baud at 10 bits a byte
    // A stray line: the strayAt-th request after the faults were set (1: the
    // next) brings, besides its answer, the answer before it again with
    // every digit made 7 ("25.004" -> "77.777"): just before its answer, or
    // with strayAfterMs >= 0 that long after the answer's last byte (on the
    // clock the answers are timed on). Recorded in strays(), not replies().
    int strayAt = 0;
    int strayAfterMs = -1;
    QString strayText;        // the stray line is this text instead (its line end added)
    bool strayJustBefore = false; // with strayAfterMs < 0: the stray goes right before the last answer
                                  // its request brings, as that answer is due, instead of at once
    // An answer held up, with serialLine: the holdAnswerAt-th request after
    // the faults were set (1: the next) is answered holdAnswerMs after it
    // arrived; with heldNextMs >= 0, a question that arrives before that
    // answer has gone out is answered heldNextMs after the answer before it
    // ended (an instrument that works through its questions in order),
    // else as serialLine draws it.
    int holdAnswerAt = 0;
    int holdAnswerMs = 0;
    int heldNextMs = -1;
    int holdStartMs = 0;      // timed-scan models: get to a start this long (installed clock) after it
                              // arrived, everything held meanwhile (a busy instrument); its timer runs
                              // from then
    // Hostile devices: they do not stop talking.
    bool endlessBytes = false;// after the first request, send bytes without any line end, for ever
    bool endlessLog = false;  // text models with logs: a log download never ends (rows keep coming)
    QString fileCount;        // text models with logs: answer the file-count query with this text
    // Noise on a link that carries nothing else: while it is silent
    // (SimInstrument::setLinkSilent) these lines go out one after the other,
    // round and round, one every noiseEveryMs (real time).
    QStringList noiseWhileSilent;
    int noiseEveryMs = 700;
    // Timed-scan models: the next `readingFaults` answers with a scan from
    // the memory (one taken off is gone from it all the same) come as
    // `readingFault` says: "cut crlf", "cut digit", "cut tail": only the
    // first cutKeep bytes, then, cutPauseMs (real time) later, a line end,
    // the digit 9 and a line end, or the rest of another scan's text from
    // the same place; "more", "fewer": a field too many or too few;
    // "text": a field that is no number.
    QString readingFault;
    int readingFaults = 0;
    int cutKeep = 4;
    int cutPauseMs = 1500;
};
