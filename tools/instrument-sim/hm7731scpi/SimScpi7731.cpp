/*
 * Simulates the SCPI 7731B-VS and -HT. handleInput cuts the byte stream into commands and passes
 * each to answer, which either changes stored settings or builds a reply. Readings go through scan
 * and probe, which pick a block, a profile or the set readings. Log files are kept as ready lines
 * in m_logs. Static makeLog fills canned files, and while automatic logging runs, switchLogging
 * and catchUpLiveLog keep one entry rebuilt from a SimScpiLiveLog.
 */
#include "hm7731scpi/SimScpi7731.h"

#include "core/SimBlock.h"
#include "core/SimLogCheck.h"
#include "common/Clock.h"
#include "profile/SimProfile.h"

#include <QMutexLocker>

// The VS has 69 thermocouple channels and log rows with milliseconds and check digits.
SimScpi7731::Profile SimScpi7731::vs()
{
    return {QStringLiteral("7731B-VS"), QStringLiteral("OV,7731B-VS,SIM0731V,1.00"), 69, true, true,
            QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")};
}

// The HT has 19 channels, a status column and a closing row of maxima instead of check digits.
SimScpi7731::Profile SimScpi7731::ht()
{
    return {QStringLiteral("7731B-HT"), QStringLiteral("OV,7731B-HT,SIM0731H,1.00"), 19, false, false,
            QStringLiteral("yyyy-MM-dd hh:mm:ss")};
}

SimScpi7731::SimScpi7731(const Profile& profile)
    : m_profile(profile)
{
    // Channels are keyed from 1, half a degree apart, so channel 3 starts at 21.5.
    for (int ch = 1; ch <= profile.channels; ++ch)
        m_readings[ch] = 20.0 + ch * 0.5;
    // The VS file starts at 400 ms, which its millisecond time format shows; the HT starts on the
    // whole second.
    const QDateTime start(QDate(2024, 3, 5), QTime(12, 0, 0, profile.checkedLogLines ? 400 : 0));
    m_logs << makeLog(profile, QStringLiteral("LOG0001"), start, 10, {1, 2, 3, 4});
}

SimScpi7731::LogFile SimScpi7731::makeLog(const Profile& profile, const QString& name,
                                          const QDateTime& start, int rows, const QList<int>& channels)
{
    // Default values rise by one per channel and a tenth per row: channel 2 in row 3 reads 22.300.
    return makeLog(profile, name, start, rows, channels,
                   [](int channel, int row) { return 20.0 + channel + row * 0.1; });
}

static QString headerLine(const SimScpi7731::Profile& profile, const QList<int>& channels)
{
    QStringList header = {QStringLiteral("Record"), QStringLiteral("Time")};
    for (int ch : channels) {
        // Without thermocouples, channels from 16 up are humidity columns. The VS labels every
        // channel "C".
        const bool humidity = !profile.thermocouple && ch >= 16;
        header << QStringLiteral("CH%1(%2)").arg(ch).arg(profile.thermocouple ? "C" : humidity ? "%RH" : "℃");
    }
    header << (profile.checkedLogLines ? QStringLiteral("Check(X)") : QStringLiteral("Status"));
    return header.join(QLatin1Char(','));
}

static QByteArray rowLine(const SimScpi7731::Profile& profile, int record, const QDateTime& time,
                          const QStringList& values)
{
    const QStringList fields = QStringList{QString::number(record), time.toString(profile.timeFormat)} + values;
    // The VS line gets a trailing comma and its check digits from withXorCheck; the HT line ends
    // with a status of 0.
    if (profile.checkedLogLines)
        return SimLogCheck::withXorCheck((fields.join(QLatin1Char(',')) + QLatin1Char(',')).toUtf8(), false);
    return (fields.join(QLatin1Char(',')) + QStringLiteral(",0")).toUtf8();
}

// The HT ends its files with a row of each channel's largest reading.
static QByteArray maxLine(const QStringList& maxima)
{
    return (QStringList{QStringLiteral("Max"), QString()} + maxima).join(QLatin1Char(',')).toUtf8() + ",0";
}

SimScpi7731::LogFile SimScpi7731::makeLog(const Profile& profile, const QString& name, const QDateTime& start,
                                          int rows, const QList<int>& channels,
                                          const std::function<double(int, int)>& value)
{
    LogFile f;
    f.name = name;
    f.lines << headerLine(profile, channels).toUtf8();
    // The maxima start from row 0's values and are raised row by row; with no rows the list stays
    // empty.
    QList<double> max;
    for (int r = 0; r < rows; ++r) {
        QStringList values;
        for (int i = 0; i < channels.size(); ++i) {
            const double v = value(channels[i], r);
            values << QString::number(v, 'f', 3);
            if (r == 0)
                max << v;
            else
                max[i] = qMax(max[i], v);
        }
        f.lines << rowLine(profile, r + 1, start.addSecs(r), values);
    }
    if (!profile.checkedLogLines) {
        QStringList maxima;
        for (int i = 0; i < channels.size(); ++i)
            maxima << (rows > 0 ? QString::number(max[i], 'f', 3) : QString());
        f.lines << maxLine(maxima);
    }
    return f;
}

static QString spanName(int number, const QDateTime& first, const QDateTime& last)
{
    // Number 2 from 12:00:00 to 12:05:30 gives LOG0002_, the start date, then _120000-120530. Only
    // the start carries a date.
    return QStringLiteral("LOG%1_%2-%3")
        .arg(number, 4, 10, QLatin1Char('0'))
        .arg(first.toString(QStringLiteral("yyyyMMdd_hhmmss")), last.toString(QStringLiteral("hhmmss")));
}

void SimScpi7731::setReading(int channel, double value)
{
    QMutexLocker lock(&mutex());
    m_readings[channel] = value;
}

void SimScpi7731::setLogFiles(const QList<LogFile>& files)
{
    QMutexLocker lock(&mutex());
    // Replaces every file, a live one included. catchUpLiveLog then writes only while m_liveIndex
    // still lies inside the new list.
    m_logs = files;
}

void SimScpi7731::followBlock(const SimBlock* block, const QMap<int, double>& bias)
{
    QMutexLocker lock(&mutex());
    m_block = block;
    m_bias = bias;
}

void SimScpi7731::setProfile(std::shared_ptr<SimProfile> profile)
{
    QMutexLocker lock(&mutex());
    m_cycle = std::move(profile);
}

void SimScpi7731::setProbeNoise(const QMap<int, double>& peak)
{
    QMutexLocker lock(&mutex());
    m_probeNoise = peak;
}

void SimScpi7731::setRecordWhileLogging(bool on)
{
    QMutexLocker lock(&mutex());
    m_recordWhileLogging = on;
}

QStringList SimScpi7731::logNames() const
{
    QMutexLocker lock(&mutex());
    QStringList names;
    for (const LogFile& f : m_logs)
        names << f.name;
    return names;
}

double SimScpi7731::probe(int channel, qint64 monotonicMs) const
{
    // A block wins over a profile, and a profile over the set readings. In a block, each channel
    // reads the block with its own noise peak plus its bias, both 0 when unset. A profile is read
    // at the given clock time, so live-log rows match when they were due. An unset channel reads
    // 0.0.
    if (m_block)
        return m_block->reading(m_probeNoise.value(channel)) + m_bias.value(channel);
    if (m_cycle)
        return m_cycle->readingAtClock(channel, monotonicMs);
    return m_readings.value(channel);
}

void SimScpi7731::switchLogging(bool on)
{
    // Does nothing unless setRecordWhileLogging(true) was called and the state really changes, so
    // a repeated DATA:LOG:AUTO 1 keeps the running file.
    if (!m_recordWhileLogging || on == m_live.active())
        return;
    if (on) {
        // The live file logs the channels enabled at this moment and takes a new slot at the end
        // of m_logs; its number comes from that position.
        m_live.start(m_enabled, Clock::instance().now(), Clock::instance().monotonicMs());
        m_logs << LogFile();
        m_liveIndex = m_logs.size() - 1;
    } else {
        // Adds the rows due up to now while the log is still active, because catchUp adds nothing
        // once it is stopped.
        catchUpLiveLog();
        m_live.stop();
    }
    // After a start, this adds the first row, which is due at once, and sets the open-ended name.
    // After a stop, it rebuilds the file under its closed span name.
    catchUpLiveLog();
}

// The file of the running log is rebuilt from the rows due by now; its name
// shows its span, open-ended while logging goes on.
void SimScpi7731::catchUpLiveLog()
{
    // Nothing is written before logging was first switched on (index -1), or when the list no
    // longer reaches the index.
    if (m_liveIndex < 0 || m_liveIndex >= m_logs.size())
        return;
    m_live.catchUp(
        Clock::instance().monotonicMs(),
        [this](const QStringList& channels, qint64 at) {
            // Live rows hold the raw probe readings at each row's due time, without the gain and
            // offsets that scan() applies.
            QStringList values;
            for (const QString& ch : channels)
                values << QString::number(probe(ch.toInt(), at), 'f', 3);
            return values;
        },
        [this](int record, const QDateTime& time, const QStringList& values) {
            return rowLine(m_profile, record, time, values);
        });
    LogFile& f = m_logs[m_liveIndex];
    QList<int> channels;
    for (const QString& ch : m_live.channels())
        channels << ch.toInt();
    // The whole file is rebuilt on every call from the header, all rows so far and, on the HT, the
    // row of maxima, so the maxima stay current.
    f.lines = QList<QByteArray>{headerLine(m_profile, channels).toUtf8()} + m_live.rows();
    if (!m_profile.checkedLogLines)
        f.lines << maxLine(m_live.maxima());
    const QString number = QStringLiteral("%1").arg(m_liveIndex + 1, 4, 10, QLatin1Char('0'));
    // While logging, the name ends after the start time with "-"; once stopped it shows the whole
    // span.
    f.name = m_live.active()
                 ? QStringLiteral("LOG%1_%2-").arg(number, m_live.startTime().toString(QStringLiteral("yyyyMMdd_hhmmss")))
                 : spanName(m_liveIndex + 1, m_live.startTime(), m_live.lastTime());
}

void SimScpi7731::setTransferCut(int lines)
{
    QMutexLocker lock(&mutex());
    m_transferCut = lines;
}

QStringList SimScpi7731::enabledChannels() const { QMutexLocker l(&mutex()); return m_enabled; }
QString SimScpi7731::clockText() const { QMutexLocker l(&mutex()); return m_clock; }
bool SimScpi7731::panelLocked() const { QMutexLocker l(&mutex()); return m_locked; }
bool SimScpi7731::autoLog() const { QMutexLocker l(&mutex()); return m_autoLog; }
QString SimScpi7731::thermocoupleType() const { QMutexLocker l(&mutex()); return m_tcType; }
QString SimScpi7731::gain(int ch) const { QMutexLocker l(&mutex()); return m_gain.value(QString::number(ch)); }
QString SimScpi7731::offset(int ch) const { QMutexLocker l(&mutex()); return m_offset.value(QString::number(ch)); }
QString SimScpi7731::temperatureOffset(int ch) const { QMutexLocker l(&mutex()); return m_tempOffset.value(QString::number(ch)); }
QString SimScpi7731::voltageMode(int ch) const { QMutexLocker l(&mutex()); return m_volt.value(QString::number(ch)); }

void SimScpi7731::handleInput(QByteArray& buffer)
{
    // Rows due before this input are added before any command is answered, so a download or file
    // count sees them.
    if (m_live.active())
        catchUpLiveLog();
    for (;;) {
        // A command ends in CR, LF or CR LF; an LF that comes after its CR
        // in a later piece reads as an empty command below.
        int end = 0;
        // Finds the first CR or LF; without one the command is incomplete and stays in the buffer
        // for the next piece.
        while (end < buffer.size() && buffer.at(end) != '\r' && buffer.at(end) != '\n')
            ++end;
        if (end == buffer.size())
            return;
        const QByteArray line = buffer.left(end);
        // CR LF is removed as one line end only when both bytes have arrived.
        const bool crLf = buffer.at(end) == '\r' && end + 1 < buffer.size() && buffer.at(end + 1) == '\n';
        buffer.remove(0, end + (crLf ? 2 : 1));
        const QString command = QString::fromLatin1(line).trimmed();
        if (command.isEmpty())
            continue;
        recordRequest(command);
        // When activeFaults() reports crOnly, every reply, echo included, ends in CR alone.
        const QByteArray eol = activeFaults().crOnly ? QByteArray("\r") : QByteArray("\r\n");
        if (activeFaults().echo)
            reply(command.toLatin1() + eol);
        const QByteArray a = answer(command);
        if (a.isNull())
            continue; // a log download answers line by line itself
        reply(a + eol);
    }
}

bool SimScpi7731::splitList(const QString& args, QStringList& values, QStringList& channels)
{
    // For "1.5,2,(@3,4)" the values are "1.5" and "2" and the channels "3" and "4"; mid() skips
    // ",(@" and the closing bracket.
    const int at = args.indexOf(QStringLiteral(",(@"));
    if (at < 0 || !args.endsWith(QLatin1Char(')')))
        return false;
    values = args.left(at).split(QLatin1Char(','));
    channels = args.mid(at + 3, args.size() - at - 4).split(QLatin1Char(','));
    return values.size() == channels.size();
}

QByteArray SimScpi7731::scan() const
{
    // When activeFaults() reports nonNumeric, the whole scan becomes ERR.
    if (activeFaults().nonNumeric)
        return "ERR";
    QStringList out;
    const qint64 now = Clock::instance().monotonicMs();
    for (const QString& ch : m_enabled) {
        // Channels come in their enabled order; gain defaults to 1 and both offsets to 0. A probe
        // of 25.0 with gain 1.01 and offset -0.1 gives 25.150.
        const double v = probe(ch.toInt(), now) * m_gain.value(ch, "1").toDouble()
                         + m_offset.value(ch, "0").toDouble() + m_tempOffset.value(ch, "0").toDouble();
        out << QString::number(v, 'f', 3);
    }
    // Overload marks only the first reported value as OL.
    if (activeFaults().overload && !out.isEmpty())
        out[0] = QStringLiteral("OL");
    return out.join(QLatin1Char(',')).toLatin1();
}

QByteArray SimScpi7731::answer(const QString& command)
{
    const QByteArray ok = "SET OK";
    const QByteArray err = "ERR";
    // The head is the text before the first space and args is everything after it; a command
    // without a space has empty args.
    const QString head = command.section(QLatin1Char(' '), 0, 0);
    const QString args = command.section(QLatin1Char(' '), 1);
    QStringList values, channels;

    if (command == QLatin1String("*IDN?"))
        return m_profile.idn.toLatin1();
    if (command == QLatin1String("*RST")) {
        // Clears the channel list, gain, offset, voltage mode and thermocouple type; the lock,
        // clock, logging state and files stay.
        m_enabled.clear();
        m_gain.clear();
        m_offset.clear();
        m_volt.clear();
        m_tcType.clear();
        return ok;
    }
    // Any argument other than 0 or 1 falls through to ERR at the end.
    if (head == QLatin1String("SYST:KLOC") && (args == "0" || args == "1")) {
        m_locked = args == "1";
        return ok;
    }
    if (head == QLatin1String("SYST:DATE")) {
        // Expects year,month,day,hour,minute,second. An impossible time fails to parse and gets
        // ERR; a valid one is stored as sent.
        const QDateTime t = QDateTime::fromString(args, QStringLiteral("yyyy,MM,dd,hh,mm,ss"));
        if (!t.isValid())
            return err;
        m_clock = args;
        return ok;
    }
    if (head == QLatin1String("DATA?") || head == QLatin1String("DATA:OFFS?"))
        return scan();
    if (head == QLatin1String("DATA:LOG:AUTO") && (args == "0" || args == "1")) {
        m_autoLog = args == "1";
        // The flag follows the command even when live recording is off and switchLogging does
        // nothing.
        switchLogging(m_autoLog);
        return ok;
    }
    if (head == QLatin1String("MEM:LOG:NFIL?"))
        return QByteArray::number(m_logs.size());
    if (head == QLatin1String("MEM:LOG:NAME?")) {
        const int i = args.toInt();
        // The index is 1-based; text that is not a number reads as 0 and gets ERR.
        return (i >= 1 && i <= m_logs.size()) ? m_logs[i - 1].name.toLatin1() : err;
    }
    if (head == QLatin1String("MEM:LOG:READ?")) {
        // The name must come in double quotes, which are stripped before comparing.
        const QString name = args.mid(1, args.size() - 2);
        for (const LogFile& f : m_logs)
            if (f.name == name && args.startsWith('"') && args.endsWith('"')) {
                const QByteArray eol = activeFaults().crOnly ? QByteArray("\r") : QByteArray("\r\n");
                // The file goes out in one piece, as a large transfer reaches
                // the program; an empty line ends it.
                const int count = m_transferCut < 0 ? f.lines.size() : qMin(m_transferCut, f.lines.size());
                QByteArray out;
                for (int i = 0; i < count; ++i)
                    out += f.lines.at(i) + eol;
                if (m_transferCut < 0)
                    out += eol;
                if (!out.isEmpty())
                    reply(out);
                // A null array tells handleInput the reply has already gone out.
                return QByteArray();
            }
        return err;
    }
    if (head == QLatin1String("ROUT:CHAN:STAT")) {
        if (!splitList(args, values, channels))
            return err;
        // Each channel must lie between 1 and the model's channel count; text that is not a number
        // reads as 0 and fails. The list replaces the enabled channels in the order given.
        for (const QString& ch : channels)
            if (ch.toInt() < 1 || ch.toInt() > m_profile.channels)
                return err;
        m_enabled = channels;
        return ok;
    }
    // Only the VS knows these commands; on the HT they end in ERR.
    if (m_profile.thermocouple) {
        if (head == QLatin1String("TEMP:TC:TYPE")) {
            if (!QStringList({"B", "E", "J", "K", "N", "R", "S", "T"}).contains(args))
                return err;
            m_tcType = args;
            return ok;
        }
        QMap<QString, QString>* target = nullptr;
        if (head == QLatin1String("CALC:SCAL:GAIN")) target = &m_gain;
        else if (head == QLatin1String("CALC:SCAL:OFFS")) target = &m_offset;
        else if (head == QLatin1String("CALC:SCAL:TEMP")) target = &m_tempOffset;
        else if (head == QLatin1String("TEMP:TC:VOLT")) target = &m_volt;
        if (target) {
            if (!splitList(args, values, channels))
                return err;
            // Every value is checked before any is stored, so a list with one bad value changes
            // nothing.
            for (int i = 0; i < values.size(); ++i) {
                bool isNumber = false;
                values[i].toDouble(&isNumber);
                if (!isNumber)
                    return err;
            }
            for (int i = 0; i < values.size(); ++i)
                (*target)[channels[i]] = values[i];
            return ok;
        }
    }
    // Any other command, or a known one with bad arguments, gets ERR.
    return err;
}
