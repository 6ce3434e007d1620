#pragma once

#include "collection/Collection.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// The SCPI dialogue of the Fluke 1586A without any waiting: the commands the
// driver sends (each ended by CR LF) and the splitting of reading replies.
class Fluke1586AProtocol
{
public:
    static QString rateCommand(const QString& speed);
    static QStringList clockCommands(const QDateTime& time);
    static QStringList scanSetupCommands(int intervalSeconds, int count);
    static QString autoLogCommand(bool on);
    static QString logCountQuery();
    static QString logNameQuery(int index);
    static QString logReadCommand(const QString& name);

    // The commands that configure one channel, in sending order. False, with
    // `commands` empty, when a coefficient the range uses or a fixed
    // cold-junction temperature is not a plain number (such a text would
    // change the command or add one), or when the wiring or platinum curve
    // is one the instrument has no command word for.
    static bool channelCommands(const Collection::Channel& channel, QStringList& commands);

    // The reference-junction channel "101" described by the compensation
    // value of an external junction (type, range, wiring, seven
    // coefficients). False when the description has not ten fields.
    static bool junctionChannel(const QString& compensationValue, Collection::Channel& junction);

    // The platinum-resistance reference on the front channel "001".
    static Collection::Channel referenceChannel(const QString& range, const QString& wire,
                                                const QStringList& coefficients);

    // Gain and offset of the Mx+B scaling: 6 significant digits, shortest form.
    static QString scaleNumber(double value);

    // Splits a reading reply at "," (empty parts kept). With `reference` the
    // first part is the reference reading and goes to `referenceValue`; with
    // `junction` the next part is the external junction and is dropped.
    static QStringList splitReading(const QString& reply, bool reference, bool junction,
                                    QString* referenceValue);

    // Whether every part of a reading reply is what the instrument sends for
    // a value: a plain number or its open-probe or overload mark ("OL",
    // 9.9E37). With `parts` >= 0 there must be exactly that many. A reply
    // cut short and finished by a line end or by another reply's tail, or
    // a line of noise, fails one or the other.
    static bool isReading(const QString& reply, int parts);

    // Scans the memory is taken to hold at most: a count beyond it is no
    // answer of the instrument's.
    static constexpr int MemoryScans = 1000000;
    // The answer to "DATA:POIN?": a whole number (a "+" allowed) from 0 to
    // MemoryScans, nothing else around it but blanks. False otherwise, with
    // `count` untouched.
    static bool pointCount(const QString& reply, int& count);

    static bool isIdentity(const QString& reply);

    // The questions that read the timed-scan settings back, in asking order:
    // trigger source, timer interval, scan count.
    static QStringList scanSettingQueries();
    // Their answers, in the same order, into `state` (all but `held`). A
    // number may come as an integer or in exponent form ("+1.00000000E+00");
    // a count of 9.9E37 (infinity) scans until stopped, as a count of 0 does.
    // False when an answer is none the question can have.
    static bool scanSettings(const QStringList& replies, Collection::ScanState& state);

    // A question that reads one setting back, and the answer that shows the
    // setting as it was sent.
    struct ReadBack
    {
        QString query; // ended by CR LF
        QString expected;
        // The answer may go on past the expected parts (a channel's function
        // comes with its range and resolution).
        bool leading = false;
    };
    // The questions that read back what the set-up commands `commands` (as
    // the driver sends them) set: each setting by its own query form, once,
    // as it was last sent (the unit is one for all channels, and a channel
    // configured twice keeps its second settings); the function of each
    // channel switched on, as its sensor commands chose it; and what the
    // reset before them left that they rely on: scaling off on a channel
    // sent without it, the unit Celsius where temperatures are measured and
    // no unit was sent.
    static QList<ReadBack> readBacks(const QStringList& commands);
    // Whether `answer` shows the setting `readBack` expects: numbers by
    // value (the instrument answers in its own notation), words in short or
    // long form, "1"/"0" for "ON"/"OFF".
    static bool answerShows(const ReadBack& readBack, const QString& answer);
};
