#pragma once

#include "field/SimLineInstrument.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QStringList>

#include <memory>

class SimProfile;

// Fluke 1586A: a scan list built by the channel commands, immediate scans
// ("READ?"), timed scans into a scan memory ("INIT" starts them at the
// trigger interval, "DATA:POIN?" counts them, "DATA:READ?" removes the
// oldest), the trigger settings read back ("TRIG:SOUR?", "TRIG:TIM?",
// "TRIG:COUN?"), every channel setting, the unit and the rate read back by
// their query forms ("TEMP:TC:TYPE? (@101)", "UNIT:TEMP?", "CONF? (@101)"
// for a channel's function) and, with automatic logging on ("DATA:LOG:AUTO?"
// answers its state 1 or 0), a log file per "INIT" that "MEM:LOG:..." lists
// and sends. Its timed scans go on whether a link is up or not
// (SimServer::setLinkDown); a new simulator on the same port is one switched
// off and on.
class Sim1586A : public SimLineInstrument
{
    Q_OBJECT
public:
    Sim1586A();

    QString model() const override { return QStringLiteral("Fluke 1586A"); }

    // The reading of a channel in the k-th scan since the last reset.
    static double channelValue(int channel, int scan);
    static QString valueText(int channel, int scan);

    QList<int> scanList() const;
    int memoryCount();
    // When the timed scan with reading index `scan` was taken, by the
    // installed clock (invalid for a scan it did not take on its timer, one
    // it has not stored yet, or one of long ago).
    QDateTime takenAt(int scan) const;
    // The same for the timer of the `timer`-th start ("INIT", from 1): after
    // a reset the scans of a new timer take the indexes of the old one's.
    QDateTime takenAt(int scan, int timer) const;
    // How often the timer was started.
    int timerStarts() const;
    // Stores the scans due first: a counted scan that stored its last one
    // has stopped, asked or not.
    bool running();
    QStringList logNames() const;
    QStringList logLines(const QString& name) const;
    void addLogFile(const QString& name, const QStringList& lines);
    // The scans its memory holds at most (0: no limit); once full it stores
    // no more, its timer going on.
    void setMemoryLimit(int scans);
    // Its clock runs `ppm` millionths fast (slow when negative) against the
    // process clock: its timer's scans come that much sooner (later).
    void setClockPpm(int ppm);
    // Each timed scan shows in its memory once measured: `perChannelMs` for
    // each channel of its scan list after its timer took it, a little more
    // or less from scan to scan, and never more than the interval (0: at
    // once). The scan keeps the moment its timer took it.
    void setMeasureMs(int perChannelMs);
    // Its measuring time varies from scan to scan by up to `ms` either way
    // instead (-1: by half a percent and a millisecond).
    void setMeasureSpreadMs(int ms);
    // Its timer is held up `ms` at the instrument (a menu opened at its
    // keys, a busy moment of its own): every scan not yet due comes that
    // much later, its count and memory kept.
    void holdTimer(int ms);
    // Its memory's count ("DATA:POIN?") answers `extra` scans more than it
    // holds (a count garbled into another number).
    void setCountInflated(int extra);
    // A command given at the instrument itself (its keys, another of its
    // interfaces) while the link stays as it is; nothing is answered, so
    // only commands without an answer ("ABOR", "INIT", a setting such as
    // "CALC:SCAL:STAT ON,(@101)").
    void atPanel(const QString& command);
    // What "DATA?" answers, which the instrument's description leaves open:
    // the oldest scan, left in the memory; the newest one stored, left in
    // it; or the oldest, taken off as "DATA:READ?" takes it. An empty
    // memory answers an empty line.
    enum class DataQuery { OldestKept, NewestKept, OldestTaken };
    void setDataQuery(DataQuery meaning);
    // Scans read a profile at their time instead of channelValue().
    void setProfile(std::shared_ptr<SimProfile> profile);
    // Answers that handed a scan over as the reading faults (SimFaults::
    // readingFault) made them, by the scan's reading index, oldest first.
    QList<int> faultedScans() const;

protected:
    void command(const QString& line) override;

private:
    struct Log
    {
        QString name;
        QStringList lines;
    };
    struct Scan
    {
        int index;
        qint64 atMs;
    };

    void reset();
    void catchUp(qint64 now);
    // When the running timer takes scan `k`, on the process clock.
    qint64 dueMs(qint64 k) const;
    // When it has measured scan `k` and stores it.
    qint64 storedMs(qint64 k) const;
    QString scanText(int index, qint64 atMs) const;
    QDateTime instrumentTime(qint64 atMs) const;
    void startLog();
    // Answers "DATA?" with the scan its meaning gives, or "DATA:READ?" with
    // the scan taken off the memory, as the reading faults make it.
    void replyScan(const Scan& scan);
    void setClock(const QString& dateOrTime, bool isDate);
    // A setting command or its query form; false for any other line.
    bool setting(const QString& line);

    QMap<int, bool> m_channels; // ascending: the instrument's scan order
    // Settings as set, by header and channel (0 for those of no channel).
    QMap<QPair<QString, int>, QString> m_settings;
    QMap<int, QString> m_function; // of a channel, as its sensor commands chose it
    int m_scanCounter = 0;
    QString m_triggerSource = QStringLiteral("IMM");
    int m_triggerSeconds = 1;
    int m_triggerCount = 1;
    bool m_running = false;
    qint64 m_initMs = 0;
    QDateTime m_initAt;
    QMap<int, QDateTime> m_takenAt;
    QMap<qint64, QDateTime> m_takenOnTimer; // by timer << 32 | scan
    int m_timerStarts = 0;
    int m_timedScans = 0;
    QList<Scan> m_memory;
    int m_memoryLimit = 0;
    int m_measureMs = 0;
    int m_measureSpreadMs = -1;
    // Hold-ups of the running timer: from which scan on, and by how much.
    QList<QPair<qint64, qint64>> m_holds;
    int m_clockPpm = 0;
    int m_countInflated = 0;
    DataQuery m_dataQuery = DataQuery::OldestKept;
    bool m_autoLog = false;
    int m_currentLog = -1;
    QList<Log> m_logs;
    QDateTime m_clockBase;
    qint64 m_clockBaseMs = 0;
    std::shared_ptr<SimProfile> m_cycle;
    QList<int> m_faultedScans;
};
