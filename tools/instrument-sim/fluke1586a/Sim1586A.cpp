/*
 * Simulates a multichannel scanner answering text commands: a scan list, immediate and timed
 * scans, a scan memory, channel settings with their query forms, and log files. Timed scans are
 * produced lazily: catchUp() stores every scan whose stored time has passed, and each command and
 * each time-dependent test accessor calls it first under the mutex. dueMs() gives when the timer
 * takes a scan, from the start time, interval, clock ppm and hold-ups, and storedMs() adds the
 * measuring time. Values come from channelValue() or an installed profile, and the reading faults
 * can reshape an answer that hands over a scan.
 */
#include "fluke1586a/Sim1586A.h"

#include "common/Clock.h"
#include "profile/SimProfile.h"

#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

// Pairs the installed clock's date-time with the process milliseconds, so instrumentTime() can add
// the time elapsed since this moment.
Sim1586A::Sim1586A()
{
    m_clockBase = Clock::instance().now();
    m_clockBaseMs = nowMs();
}

// Integer division adds the hundreds digit: channel 203 in scan 4 reads 20 + 1.5 + 2 + 0.04 =
// 23.54.
double Sim1586A::channelValue(int channel, int scan)
{
    return 20.0 + (channel % 100) * 0.5 + channel / 100 + scan * 0.01;
}

QString Sim1586A::valueText(int channel, int scan)
{
    return QString::number(channelValue(channel, scan), 'f', 4);
}

QList<int> Sim1586A::scanList() const
{
    QMutexLocker lock(&mutex());
    return m_channels.keys();
}

int Sim1586A::memoryCount()
{
    QMutexLocker lock(&mutex());
    // Catching up first lets a test that polls the count see scans fall due without sending any
    // command.
    catchUp(nowMs());
    return m_memory.size();
}

QDateTime Sim1586A::takenAt(int scan) const
{
    QMutexLocker lock(&mutex());
    return m_takenAt.value(scan);
}

QDateTime Sim1586A::takenAt(int scan, int timer) const
{
    QMutexLocker lock(&mutex());
    // Uses the same key layout that catchUp() writes: the timer start count in the high 32 bits
    // and the scan index in the low 32.
    return m_takenOnTimer.value(qint64(timer) << 32 | quint32(scan));
}

int Sim1586A::timerStarts() const
{
    QMutexLocker lock(&mutex());
    return m_timerStarts;
}

bool Sim1586A::running()
{
    QMutexLocker lock(&mutex());
    catchUp(nowMs());
    return m_running;
}

QStringList Sim1586A::logNames() const
{
    QMutexLocker lock(&mutex());
    QStringList names;
    for (const Log& log : m_logs)
        names << log.name;
    return names;
}

QStringList Sim1586A::logLines(const QString& name) const
{
    QMutexLocker lock(&mutex());
    for (const Log& log : m_logs) {
        if (log.name == name)
            return log.lines;
    }
    return {};
}

void Sim1586A::addLogFile(const QString& name, const QStringList& lines)
{
    QMutexLocker lock(&mutex());
    m_logs.append({name, lines});
}

void Sim1586A::setMemoryLimit(int scans)
{
    QMutexLocker lock(&mutex());
    // A negative limit becomes 0, which means no limit.
    m_memoryLimit = qMax(0, scans);
}

void Sim1586A::setClockPpm(int ppm)
{
    QMutexLocker lock(&mutex());
    m_clockPpm = ppm;
}

void Sim1586A::setMeasureMs(int perChannelMs)
{
    QMutexLocker lock(&mutex());
    m_measureMs = qMax(0, perChannelMs);
}

void Sim1586A::holdTimer(int ms)
{
    QMutexLocker lock(&mutex());
    const qint64 now = nowMs();
    catchUp(now);
    if (!m_running || ms <= 0)
        return;
    // Starts at the first scan not yet due, so scans already taken keep their times; dueMs() adds
    // the hold to that scan and every later one.
    qint64 next = m_timedScans;
    while (dueMs(next) <= now)
        ++next;
    m_holds.append({next, ms});
}

void Sim1586A::setMeasureSpreadMs(int ms)
{
    QMutexLocker lock(&mutex());
    m_measureSpreadMs = ms;
}

void Sim1586A::setCountInflated(int extra)
{
    QMutexLocker lock(&mutex());
    m_countInflated = extra;
}

void Sim1586A::setDataQuery(DataQuery meaning)
{
    QMutexLocker lock(&mutex());
    m_dataQuery = meaning;
}

void Sim1586A::atPanel(const QString& line)
{
    QMutexLocker lock(&mutex());
    command(line);
}

void Sim1586A::setProfile(std::shared_ptr<SimProfile> profile)
{
    QMutexLocker lock(&mutex());
    m_cycle = std::move(profile);
}

QList<int> Sim1586A::faultedScans() const
{
    QMutexLocker lock(&mutex());
    return m_faultedScans;
}

void Sim1586A::replyScan(const Scan& scan)
{
    const QString text = scanText(scan.index, scan.atMs);
    const SimFaults& f = activeFaults();
    // The fault touches at most readingFaults answers; once that many scans are recorded, answers
    // go out unchanged.
    if (f.readingFault.isEmpty() || m_faultedScans.size() >= f.readingFaults) {
        replyLine(text);
        return;
    }
    m_faultedScans << scan.index;
    // Keeps at least one character in the head and, for text of two or more characters, at least
    // one for the tail: a 15-character text with cutKeep 40 keeps 14.
    const int keep = qBound(1, f.cutKeep, qMax(1, text.size() - 1));
    if (f.readingFault == QLatin1String("cut crlf")) {
        // After the pause only the line end follows.
        replyLineCut(text.left(keep), QString(), f.cutPauseMs);
    } else if (f.readingFault == QLatin1String("cut digit")) {
        replyLineCut(text.left(keep), QStringLiteral("9"), f.cutPauseMs);
    } else if (f.readingFault == QLatin1String("cut tail")) {
        // The next scan's rest, as if the link lost the bytes between.
        replyLineCut(text.left(keep), scanText(scan.index + 1, scan.atMs).mid(keep), f.cutPauseMs);
    } else if (f.readingFault == QLatin1String("more")) {
        // Repeats the first value as one extra column.
        replyLine(text + QLatin1Char(',') + text.section(QLatin1Char(','), 0, 0));
    } else if (f.readingFault == QLatin1String("fewer")) {
        const QStringList parts = text.split(QLatin1Char(','));
        // Drops the first value; a one-channel scan answers an empty line.
        replyLine(parts.size() > 1 ? QStringList(parts.mid(1)).join(QLatin1Char(',')) : QString());
    } else if (f.readingFault == QLatin1String("text")) {
        QStringList parts = text.split(QLatin1Char(','));
        parts.last() = QStringLiteral("--.--");
        replyLine(parts.join(QLatin1Char(',')));
    } else {
        replyLine(text);
    }
}

void Sim1586A::reset()
{
    // Clears the setup and the memory but keeps the logs, the taken-at records, the timer start
    // count and the hold list. A new timer after a reset therefore reuses reading indexes from 0,
    // and takenAt(scan, timer) still tells the two timers apart.
    m_channels.clear();
    m_settings.clear();
    m_function.clear();
    m_scanCounter = 0;
    m_triggerSource = QStringLiteral("IMM");
    m_triggerSeconds = 1;
    m_triggerCount = 1;
    m_running = false;
    m_memory.clear();
    m_autoLog = false;
    m_currentLog = -1;
}

QDateTime Sim1586A::instrumentTime(qint64 atMs) const
{
    // Maps process milliseconds onto the instrument clock as last set by the constructor or
    // setClock().
    return m_clockBase.addMSecs(atMs - m_clockBaseMs);
}

QString Sim1586A::scanText(int index, qint64 atMs) const
{
    QStringList values;
    // Values follow ascending channel order. With a profile, each channel is read at the scan's
    // time; without one, channelValue() is used at the scan's reading index.
    for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it)
        values << (m_cycle ? QString::number(m_cycle->readingAtClock(it.key(), atMs), 'f', 4)
                           : valueText(it.key(), index));
    return values.join(QLatin1Char(','));
}

// Timed scans happen whether or not anybody asks; they are produced when the
// instrument is next asked, each with the time it was due.
qint64 Sim1586A::dueMs(qint64 k) const
{
    // Any interval under 1 s, including 0 or a non-number, counts as 1 s.
    const double intervalMs = qMax(1, m_triggerSeconds) * 1000.0;
    qint64 held = 0;
    for (const auto& hold : m_holds) {
        if (k >= hold.first)
            held += hold.second;
    }
    // A fast clock shortens every interval. Example: at 2 s and 100 ppm, scan 3 falls due
    // floor(6000 × 1e6 / 1000100) = 5999 ms after the start, plus every hold that begins at or
    // before scan 3.
    return m_initMs + held + qint64(std::floor(k * intervalMs * 1e6 / (1e6 + m_clockPpm)));
}

qint64 Sim1586A::storedMs(qint64 k) const
{
    if (m_measureMs == 0 || m_channels.isEmpty())
        return dueMs(k);
    // Each channel takes its time; the scan varies a little from one to the
    // next (by up to half a percent and a millisecond either way), and the
    // instrument keeps up with its timer.
    const double base = double(m_measureMs) * m_channels.size();
    // The hash of the scan number and the timer start count repeats the same spread for the same
    // scan of the same start, and varies it from scan to scan.
    const quint32 hash = quint32(k * 2654435761u) ^ quint32(m_timerStarts * 40503u);
    const double most = m_measureSpreadMs >= 0 ? m_measureSpreadMs : base / 200.0 + 1.0;
    // hash % 2001 runs from 0 to 2000, so the factor runs from -1 to +1. Example: 3 channels of 20
    // ms give a base of 60 and, by default, a spread of up to ±1.3 ms.
    const double spread = (double(hash % 2001) / 1000.0 - 1.0) * most;
    // The measuring time is never below zero and never longer than one interval.
    const double measured = std::clamp(base + spread, 0.0, qMax(1, m_triggerSeconds) * 1000.0);
    return dueMs(k) + qint64(std::llround(measured));
}

void Sim1586A::catchUp(qint64 now)
{
    if (!m_running)
        return;
    // A trigger count of 0 or less never ends the timer. A scan waits until it is measured
    // (storedMs), yet it keeps its due time as its own.
    while ((m_triggerCount <= 0 || m_timedScans < m_triggerCount) && storedMs(m_timedScans) <= now) {
        // Timed scans draw reading indexes from the same counter that READ? uses.
        const Scan scan{m_scanCounter++, dueMs(m_timedScans)};
        // When the memory is full the scan is dropped, but the timer still counts it.
        if (m_memoryLimit == 0 || m_memory.size() < m_memoryLimit)
            m_memory.append(scan);
        // Stamped from the installed clock as read at INIT, not from the instrument clock that
        // SYST:DATE and SYST:TIME set.
        m_takenAt.insert(scan.index, m_initAt.addMSecs(scan.atMs - m_initMs));
        m_takenOnTimer.insert(qint64(m_timerStarts) << 32 | quint32(scan.index), m_takenAt.value(scan.index));
        // A simulator left running for days keeps a bounded record.
        if (m_takenAt.size() > 100000)
            m_takenAt.erase(m_takenAt.begin());
        // Erasing begin() drops the smallest key, which is the earliest timer start and, within
        // it, the lowest index.
        if (m_takenOnTimer.size() > 100000)
            m_takenOnTimer.erase(m_takenOnTimer.begin());
        if (m_currentLog >= 0) {
            const QString stamp = instrumentTime(scan.atMs).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
            // Record numbers count from 1 within this timer start; the stamp comes from the
            // instrument clock.
            m_logs[m_currentLog].lines << QStringLiteral("%1,%2,%3").arg(m_timedScans + 1).arg(stamp, scanText(scan.index, scan.atMs));
        }
        ++m_timedScans;
    }
    // A counted timer stops here, so running() reports it finished without any command.
    if (m_triggerCount > 0 && m_timedScans >= m_triggerCount)
        m_running = false;
}

void Sim1586A::startLog()
{
    // Example header: Record,Time,CH 101 (C),CH 102 (C). The file name numbers on from the logs
    // already there, so a second file is LOG002.
    QStringList header{QStringLiteral("Record"), QStringLiteral("Time")};
    for (auto it = m_channels.cbegin(); it != m_channels.cend(); ++it)
        header << QStringLiteral("CH %1 (C)").arg(it.key(), 3, 10, QLatin1Char('0'));
    m_logs.append({QStringLiteral("LOG%1").arg(m_logs.size() + 1, 3, 10, QLatin1Char('0')),
                   {header.join(QLatin1Char(','))}});
    m_currentLog = m_logs.size() - 1;
}

void Sim1586A::setClock(const QString& text, bool isDate)
{
    // Expects three comma-separated numbers (year, month, day or hour, minute, second); any other
    // count changes nothing.
    const QStringList p = text.split(QLatin1Char(','));
    if (p.size() != 3)
        return;
    const QDateTime now = instrumentTime(nowMs());
    QDateTime set = now;
    if (isDate)
        set.setDate(QDate(p[0].toInt(), p[1].toInt(), p[2].toInt()));
    else
        set.setTime(QTime(p[0].toInt(), p[1].toInt(), p[2].toInt()));
    // An invalid result leaves the clock alone. A valid one rebases instrumentTime(), so the set
    // value holds from this moment.
    if (set.isValid()) {
        m_clockBase = set;
        m_clockBaseMs = nowMs();
    }
}

namespace {
// What a channel measures after a sensor command with this header.
QString functionSetBy(const QString& header)
{
    // Examples: TEMP:TC:TYPE gives TEMP TC, CONF:FREQ gives FREQ, VOLT:AC:RANG gives VOLT:AC and
    // VOLT:RANG gives VOLT. Any other header returns empty, and the caller then leaves the
    // function unchanged.
    const QStringList parts = header.split(QLatin1Char(':'));
    if (parts.value(0) == QLatin1String("TEMP") && parts.size() >= 3)
        return QStringLiteral("TEMP ") + parts.at(1);
    if (header == QLatin1String("CONF:FREQ"))
        return QStringLiteral("FREQ");
    if (parts.value(1) == QLatin1String("AC"))
        return parts.at(0) + QStringLiteral(":AC");
    if (parts.value(1) == QLatin1String("RANG"))
        return parts.at(0);
    return QString();
}

// A setting as the instrument answers it: numbers in its exponent form.
QString answered(const QString& value)
{
    QStringList parts = value.split(QLatin1Char(','));
    for (QString& part : parts) {
        bool number = false;
        const double v = part.trimmed().toDouble(&number);
        // 10 answers +1.00000000E+01 and -2.5 answers -2.50000000E+00; words go back trimmed and
        // upper-cased.
        if (number)
            part = (v < 0 ? QString() : QStringLiteral("+")) + QString::number(v, 'E', 8);
        else
            part = part.trimmed().toUpper();
    }
    return parts.join(QLatin1Char(','));
}
} // namespace

bool Sim1586A::setting(const QString& line)
{
    // Captures the header, query mark, value and an optional trailing channel. Example:
    // TEMP:TC:TYPE J,(@101) gives header TEMP:TC:TYPE, value J and channel 101. Without a channel,
    // the setting is kept under channel 0.
    static const QRegularExpression form(
        QStringLiteral("^([A-Z*][A-Z0-9:]*)(\\?)?\\s*(.*?)(?:,?\\s*\\(@(\\d{3})\\))?$"));
    const QRegularExpressionMatch m = form.match(line.trimmed());
    if (!m.hasMatch())
        return false;
    const QString header = m.captured(1).toUpper();
    const bool query = !m.captured(2).isEmpty();
    const QString value = m.captured(3).trimmed();
    const int channel = m.captured(4).isEmpty() ? 0 : m.captured(4).toInt();
    // Only these headers count as settings; any other returns false, so command() goes on to its
    // remaining branches.
    const bool known = header == QLatin1String("RATE") || header == QLatin1String("UNIT:TEMP")
                       || header == QLatin1String("CONF") || header.startsWith(QLatin1String("CONF:"))
                       || header.startsWith(QLatin1String("TEMP:")) || header.startsWith(QLatin1String("CALC:SCAL:"))
                       || header.contains(QLatin1String("RANG"));
    if (!known)
        return false;
    if (!query) {
        // A sensor or range command chooses what the channel measures.
        const QString function = functionSetBy(header);
        if (channel > 0 && !function.isEmpty())
            m_function.insert(channel, function);
        // A command without a value records only the function.
        if (!value.isEmpty())
            m_settings.insert({header, channel}, value);
        return true;
    }
    if (header == QLatin1String("CONF")) {
        // After a reset a channel measures DC volts.
        replyLine(QLatin1Char('"') + m_function.value(channel, QStringLiteral("VOLT")) + QLatin1Char('"'));
        return true;
    }
    // The defaults of a reset.
    static const QMap<QString, QString> defaults{
        {QStringLiteral("RATE"), QStringLiteral("SLOW")},
        {QStringLiteral("UNIT:TEMP"), QStringLiteral("C")},
        {QStringLiteral("TEMP:TC:TYPE"), QStringLiteral("K")},
        {QStringLiteral("TEMP:TC:RJUN:TYPE"), QStringLiteral("INT")},
        {QStringLiteral("CALC:SCAL:STAT"), QStringLiteral("OFF")},
        {QStringLiteral("CALC:SCAL:GAIN"), QStringLiteral("1")},
    };
    // Answers the stored value for this header and channel, else the reset default, else 0.
    const QString set = m_settings.value({header, channel}, defaults.value(header, QStringLiteral("0")));
    // A state is answered 1 or 0.
    if (set.toUpper() == QLatin1String("ON") || set.toUpper() == QLatin1String("OFF"))
        replyLine(set.toUpper() == QLatin1String("ON") ? QStringLiteral("1") : QStringLiteral("0"));
    else
        replyLine(answered(set));
    return true;
}

void Sim1586A::command(const QString& line)
{
    static const QRegularExpression channelList(QStringLiteral("\\(@(\\d{3})\\)$"));
    // The head is the first space-separated word, upper-cased; the rest of the line is the
    // argument.
    const QString head = line.section(QLatin1Char(' '), 0, 0).toUpper();
    const QString arg = line.section(QLatin1Char(' '), 1).trimmed();
    const qint64 now = nowMs();
    // Storing the scans due by now first means every branch below sees the memory as it stands at
    // this command.
    catchUp(now);

    if (head == QLatin1String("*IDN?")) {
        replyLine(QStringLiteral("FLUKE,1586A,SIM1586,1.00"));
    } else if (head == QLatin1String("*RST")) {
        reset();
    } else if (head == QLatin1String("SYST:DATE")) {
        setClock(arg, true);
    } else if (head == QLatin1String("SYST:TIME")) {
        setClock(arg, false);
    } else if (head == QLatin1String("ROUT:CHAN:STAT")) {
        const QRegularExpressionMatch m = channelList.match(arg);
        // Handles only one three-digit channel at the end of the argument: ON adds it, and any
        // other state removes it.
        if (m.hasMatch() && arg.startsWith(QLatin1String("ON"))) {
            m_channels.insert(m.captured(1).toInt(), true);
        } else if (m.hasMatch()) {
            m_channels.remove(m.captured(1).toInt());
        }
    } else if (head == QLatin1String("ROUT:CHAN:STAT?")) {
        const QRegularExpressionMatch m = channelList.match(arg);
        if (m.hasMatch())
            replyLine(m_channels.contains(m.captured(1).toInt()) ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (head == QLatin1String("TRIG:SOUR")) {
        m_triggerSource = arg.toUpper();
    } else if (head == QLatin1String("TRIG:SOUR?")) {
        replyLine(m_triggerSource);
    } else if (head == QLatin1String("TRIG:TIM?")) {
        replyLine(QString::number(m_triggerSeconds));
    } else if (head == QLatin1String("TRIG:COUN?")) {
        replyLine(QString::number(m_triggerCount));
    } else if (head == QLatin1String("TRIG:TIM")) {
        // Stored as given; dueMs() treats values under 1 as 1 s, and a count of 0 or less runs
        // until ABOR.
        m_triggerSeconds = arg.toInt();
    } else if (head == QLatin1String("TRIG:COUN")) {
        m_triggerCount = arg.toInt();
    } else if (head == QLatin1String("DATA:CLE")) {
        m_memory.clear();
    } else if (head == QLatin1String("DATA:LOG:AUTO")) {
        // A SCPI boolean: a word or a number; anything else changes nothing.
        const QString state = arg.toUpper();
        if (state == QLatin1String("ON") || state == QLatin1String("1"))
            m_autoLog = true;
        else if (state == QLatin1String("OFF") || state == QLatin1String("0"))
            m_autoLog = false;
    } else if (head == QLatin1String("DATA:LOG:AUTO?")) {
        replyLine(m_autoLog ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (head == QLatin1String("INIT")) {
        // Everything waits for a start the instrument gets to late: the
        // questions after it too.
        qint64 at = now;
        if (activeFaults().holdStartMs > 0) {
            Clock::instance().sleepMs(activeFaults().holdStartMs);
            at = nowMs();
        }
        m_running = true;
        ++m_timerStarts;
        m_initMs = at;
        // A new start drops earlier hold-ups; below it also restarts the record numbers and closes
        // the current log.
        m_holds.clear();
        // Both clocks read together: a thread that sleeps meanwhile moves a
        // test's clock.
        for (int tries = 0; tries < 10; ++tries) {
            const qint64 before = nowMs();
            m_initAt = Clock::instance().now().addMSecs(at - before);
            // If the process clock moved while both clocks were being read, they are read again,
            // at most ten times.
            if (nowMs() == before)
                break;
        }
        m_timedScans = 0;
        m_currentLog = -1;
        if (m_autoLog)
            startLog();
        // Stores the first scan at once when it needs no measuring time.
        catchUp(at);
    } else if (head == QLatin1String("ABOR")) {
        m_running = false;
        m_currentLog = -1;
    } else if (head == QLatin1String("READ?")) {
        // An immediate scan takes the next reading index and reads at the current time; the
        // reading faults can replace the answer.
        replyReading(scanText(m_scanCounter++, now));
    } else if (head == QLatin1String("DATA:POIN?")) {
        // The count passes through both the reading faults and the inflation setting.
        replyReading(QString::number(m_memory.size() + m_countInflated));
    } else if (head == QLatin1String("DATA:READ?")) {
        if (m_memory.isEmpty()) {
            replyLine(QString());
        } else {
            // Takes the oldest stored scan off the memory.
            replyScan(m_memory.takeFirst());
        }
    } else if (head == QLatin1String("DATA?")) {
        if (m_memory.isEmpty())
            replyLine(QString());
        else if (m_dataQuery == DataQuery::NewestKept)
            replyScan(m_memory.last());
        else if (m_dataQuery == DataQuery::OldestTaken)
            replyScan(m_memory.takeFirst());
        else
            replyScan(m_memory.first());
    } else if (head == QLatin1String("MEM:LOG:NFIL?")) {
        // A fileCount fault answers its own text in place of the true count.
        replyReading(activeFaults().fileCount.isEmpty() ? QString::number(m_logs.size()) : activeFaults().fileCount);
    } else if (head == QLatin1String("MEM:LOG:NAME?")) {
        const int i = arg.toInt();
        // A device that claims absurdly many files names every one asked for.
        if (!activeFaults().fileCount.isEmpty())
            replyLine(QStringLiteral("LOG%1").arg(i));
        else if (i >= 1 && i <= m_logs.size())
            replyLine(m_logs.at(i - 1).name);
    } else if (setting(line)) {
    } else if (head == QLatin1String("MEM:LOG:READ?")) {
        // Strips the first and last characters, the quotes around the name; an unknown name gets
        // no answer.
        const QString name = arg.mid(1, arg.size() - 2);
        for (const Log& log : qAsConst(m_logs)) {
            if (log.name == name) {
                // An empty line ends the file.
                replyLines(log.lines + QStringList{QString()});
                break;
            }
        }
    }
    // Every other command changes nothing the simulation shows; tests read
    // it from the request log.
}
