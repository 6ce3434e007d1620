/*
 * Turns the play options into a running job. The constructor checks every option and stops at the
 * first bad one, leaving its message in m_error. For a single instrument, prepare gives it the
 * shared profile, then builds a dated log ending now, reports it and may copy it as CSV. For a
 * bench, startBench builds one SimBlock from the profile's ambient. It wires the source to drive
 * the block, the references and 7731 probes to follow it, and keeps one SimServer per instrument
 * alive in m_servers.
 */
#include "play/SimPlay.h"

#include "common/Clock.h"
#include "core/SimBlock.h"
#include "core/SimInstrument.h"
#include "core/SimRegistry.h"
#include "core/SimServer.h"
#include "field/SimSource.h"
#include "fluke1586a/Sim1586A.h"
#include "flukeref/SimFlukeRef.h"
#include "hm582c/Sim582C.h"
#include "hm7731b/Sim7731B.h"
#include "hm7731scpi/SimScpi7731.h"
#include "hm7732b/Sim7732B.h"

#include <QCommandLineParser>
#include <QDir>
#include <QSaveFile>
#include <QTextStream>

#include <cmath>

namespace {
// A day of history at one row a second is the most a simulator keeps.
constexpr int MaxHistoryMinutes = 24 * 60;
// The logged cycle ends this long before the simulator started.
constexpr int HistoryTailSecs = 600;
// Noise of the reference in the block: far inside the reference stability
// index a calibration starts with (0.02 ℃ of spread).
constexpr double ReferenceNoise = 0.003;
// Peak noise a bench probe gets when --unsteady names no value for its channel. The next constant
// is the half-width of the default biases.
constexpr double ProbeNoise = 0.01;
constexpr double DefaultBiasBand = 0.2;

// Trims, then rejects text that is not a number and also "inf" or "nan", so no infinite or
// undefined value reaches a range check.
bool number(const QString& text, double& value)
{
    bool ok = false;
    value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}
} // namespace

void SimPlay::addOptions(QCommandLineParser& p)
{
    p.addOption({"profile", "What the probes read: constant (default), or cycle with optional settings, e.g. "
                            "cycle:hold=122,ramp=10,hold-time=15,cool=10,spread=0.5,noise=0.05,time-scale=10,ambient=25 "
                            "(minutes of the process; time-scale runs that many process minutes a minute).",
                 "PROFILE"});
    p.addOption({"history", "Minutes of logged rows, one a second, ending when the simulator starts (default 60, "
                            "0 keeps the built-in log).",
                 "MINUTES"});
    p.addOption({"log-dir", "Also write the logged history as CSV files into DIR, for an import.", "DIR"});
    p.addOption({"instrument", "One instrument of a calibration bench sharing one block: MODEL=tcp:HOST:PORT or "
                               "MODEL=pty:PATH. Repeatable; replaces --model.",
                 "MODEL=LINK"});
    p.addOption({"bias", "Bench: probe CH reads the block plus DEG (default: within ±0.2). Repeatable.", "CH=DEG"});
    p.addOption({"unsteady", "Bench: probe CH carries noise of PEAK degrees (default 0.01). Repeatable.", "CH=PEAK"});
    p.addOption({"source-rate", "Bench: how fast the source heats and cools, ℃ per minute (default 10).", "RATE"});
}

// Each step returns on the first bad option, so error() names only that one and the later options
// keep their defaults.
SimPlay::SimPlay(const QCommandLineParser& p)
{
    if (p.isSet("profile") && !readProfile(p.value("profile")))
        return;
    if (p.isSet("history")) {
        bool ok = false;
        m_historyMinutes = p.value("history").toInt(&ok);
        if (!ok || m_historyMinutes < 0 || m_historyMinutes > MaxHistoryMinutes) {
            m_error = QStringLiteral("--history takes 0 to %1 minutes").arg(MaxHistoryMinutes);
            return;
        }
    }
    m_logDir = p.value("log-dir");
    m_benchInstruments = p.values("instrument");
    if (!readChannelValues(p.values("bias"), "--bias", m_bias)
        || !readChannelValues(p.values("unsteady"), "--unsteady", m_unsteady))
        return;
    // m_sourceRate stays at -1 unless the option is given, and startBench then leaves the source's
    // own rate. Values from just above 0 up to 1000 ℃/min pass.
    if (p.isSet("source-rate") && (!number(p.value("source-rate"), m_sourceRate) || m_sourceRate <= 0.0
                                   || m_sourceRate > 1000.0)) {
        m_error = QStringLiteral("--source-rate takes a rate above 0 and up to 1000 ℃/min");
        return;
    }
}

SimPlay::~SimPlay()
{
    // Servers stop their threads first: an instrument may be reading the block.
    m_servers.clear();
}

bool SimPlay::readProfile(const QString& text)
{
    const QString kind = text.section(QLatin1Char(':'), 0, 0).trimmed();
    // Only a bare "constant" is accepted; "constant:x" falls to the error below. It leaves
    // m_profile null.
    if (kind == QLatin1String("constant") && !text.contains(QLatin1Char(':')))
        return true;
    if (kind != QLatin1String("cycle")) {
        m_error = QStringLiteral("--profile is constant or cycle[:key=value,...]");
        return false;
    }
    // A bare "cycle" keeps every Cycle default. Each "key=value" item overrides one field, and a
    // key given twice keeps its last value.
    SimProfile::Cycle c;
    const QString settings = text.section(QLatin1Char(':'), 1);
    const QStringList items = settings.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& item : items) {
        const QString key = item.section(QLatin1Char('='), 0, 0).trimmed();
        double v = 0.0;
        // An item without '=' has an empty value and fails here.
        if (!number(item.section(QLatin1Char('='), 1), v)) {
            m_error = QStringLiteral("--profile: '%1' needs a number").arg(item);
            return false;
        }
        // Ranges a sterilisation cycle can have; beyond them a typing error.
        struct Key
        {
            const char* name;
            double* field;
            double low, high;
        };
        // The table ties each key to its Cycle field and range. For example, "hold=450" is refused
        // as lying within -50 to 400.
        const Key keys[] = {{"ambient", &c.ambient, -50, 100},   {"hold", &c.hold, -50, 400},
                            {"ramp", &c.rampMinutes, 0, 1440},   {"hold-time", &c.holdMinutes, 0, 1440},
                            {"cool", &c.coolMinutes, 0, 1440},   {"spread", &c.spread, 0, 50},
                            {"noise", &c.noise, 0, 10},          {"time-scale", &c.timeScale, 0.01, 1000}};
        bool known = false;
        for (const Key& k : keys) {
            if (key != QLatin1String(k.name))
                continue;
            known = true;
            if (v < k.low || v > k.high) {
                m_error = QStringLiteral("--profile: %1 lies within %2 to %3").arg(key).arg(k.low).arg(k.high);
                return false;
            }
            *k.field = v;
        }
        if (!known) {
            m_error = QStringLiteral("--profile: unknown setting '%1' (ambient, hold, ramp, hold-time, cool, "
                                     "spread, noise, time-scale)")
                          .arg(key);
            return false;
        }
    }
    // The profile is shared: prepare hands this same pointer to the instrument, and its start and
    // noise state go with it.
    m_profile = std::make_shared<SimProfile>(c);
    return true;
}

bool SimPlay::readChannelValues(const QStringList& items, const QString& option, QMap<int, double>& into)
{
    for (const QString& item : items) {
        bool chOk = false;
        const int ch = item.section(QLatin1Char('='), 0, 0).toInt(&chOk);
        double v = 0.0;
        // Accepts channels 1 to 999 and values within ±100. A channel given twice keeps its last
        // value.
        if (!chOk || ch < 1 || ch > 999 || !number(item.section(QLatin1Char('='), 1), v) || std::fabs(v) > 100.0) {
            m_error = QStringLiteral("%1 takes CHANNEL=DEGREES, e.g. %1 3=0.8 (got '%2')").arg(option, item);
            return false;
        }
        into[ch] = v;
    }
    return true;
}

double SimPlay::bias(int channel) const
{
    if (m_bias.contains(channel))
        return m_bias.value(channel);
    // Fixed small biases of either sign, so corrections are there to see.
    const double x = std::fmod(channel * 0.3819660112501051, 1.0);
    // Channel 1: x = 0.381966, 2x−1 = −0.236068, times 0.2 gives −0.0472, rounded to thousandths
    // −0.047. Channel 2 gives +0.106. Defaults always lie within ±0.2.
    return std::round(DefaultBiasBand * (2.0 * x - 1.0) * 1000.0) / 1000.0;
}

double SimPlay::probeNoise(int channel) const
{
    return m_unsteady.value(channel, ProbeNoise);
}

bool SimPlay::prepare(SimInstrument* instrument)
{
    // Only these six models take a profile; any other model keeps its fixed readings but still
    // goes through addHistory.
    if (auto* s = qobject_cast<SimScpi7731*>(instrument)) {
        s->setProfile(m_profile);
        s->setRecordWhileLogging(true);
    } else if (auto* f = qobject_cast<Sim1586A*>(instrument)) {
        f->setProfile(m_profile);
    } else if (auto* b = qobject_cast<Sim7731B*>(instrument)) {
        b->setProfile(m_profile);
    } else if (auto* b2 = qobject_cast<Sim7732B*>(instrument)) {
        b2->setProfile(m_profile);
    } else if (auto* r = qobject_cast<SimFlukeRef*>(instrument)) {
        r->setProfile(m_profile);
    } else if (auto* c = qobject_cast<Sim582C*>(instrument)) {
        c->setProfile(m_profile);
    }
    addHistory(instrument);
    // ok() reports a CSV write that failed in addHistory, and also any earlier option error.
    return ok();
}

void SimPlay::addHistory(SimInstrument* instrument)
{
    if (m_historyMinutes == 0)
        return;
    // At 60 minutes this is 3600 rows. The default cycle lasts 35 minutes at time scale 1, so
    // cycleSecs is 2100 and cycleStart is 3600 − 2100 − 600 = 900. The cycle then fills rows 900
    // to 3000 and ambient the rest. For histories too short for that, cycleStart is 0 and the log
    // may end mid-cycle.
    const int rows = m_historyMinutes * 60;
    const QDateTime end = Clock::instance().now();
    // The logged cycle is a profile of its own: it started before the
    // simulator did, whatever the live profile does later.
    SimProfile past(m_profile ? m_profile->cycle() : SimProfile::Cycle{});
    const int cycleSecs = int(past.cycleMs() / 1000);
    const int cycleStart = qMax(0, rows - cycleSecs - HistoryTailSecs);
    // Rows before cycleStart give a negative elapsed time, which temperature turns into ambient.
    // Without a profile channel 3 logs 21.5 on every row.
    auto value = [&](int channel, int row) {
        // Constant readings log the instrument's own fixed values.
        return m_profile ? past.readingAt(channel, (row - cycleStart) * 1000LL) : 20.0 + channel * 0.5;
    };
    // Milliseconds are cut and the span ends one second before now. An end of 10:00:00.750 with
    // 3600 rows gives rows from 09:00:00 to 09:59:59.
    const QDateTime first = end.addMSecs(-end.time().msec()).addSecs(-rows);
    QString name;
    QList<QByteArray> lines;
    if (auto* s = qobject_cast<SimScpi7731*>(instrument)) {
        // The HT and VS profiles set how many channels the log carries, numbered from 1.
        const SimScpi7731::Profile model = s->model() == QLatin1String("7731B-HT") ? SimScpi7731::ht()
                                                                                   : SimScpi7731::vs();
        QList<int> channels;
        for (int ch = 1; ch <= model.channels; ++ch)
            channels << ch;
        SimScpi7731::LogFile f = SimScpi7731::makeLog(model, QString(), first, rows, channels, value);
        f.name = QStringLiteral("LOG0001_%1-%2")
                     .arg(first.toString(QStringLiteral("yyyyMMdd_hhmmss")),
                          first.addSecs(rows - 1).toString(QStringLiteral("hhmmss")));
        s->setLogFiles({f});
        name = f.name;
        lines = f.lines;
    } else if (auto* f = qobject_cast<Sim1586A*>(instrument)) {
        // The 1586A log has a header "Record,Time" and a column per channel 101 to 120. Each row
        // has a 1-based record number, a time with milliseconds and values to four decimals.
        QStringList text{QStringLiteral("Record,Time")};
        for (int ch = 101; ch <= 120; ++ch)
            text[0] += QStringLiteral(",CH %1 (C)").arg(ch);
        for (int r = 0; r < rows; ++r) {
            QStringList fields{QString::number(r + 1),
                               first.addSecs(r).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"))};
            for (int ch = 101; ch <= 120; ++ch)
                fields << QString::number(value(ch, r), 'f', 4);
            text << fields.join(QLatin1Char(','));
        }
        name = QStringLiteral("LOG%1-%2")
                   .arg(first.toString(QStringLiteral("yyyyMMdd_hhmmss")),
                        first.addSecs(rows - 1).toString(QStringLiteral("hhmmss")));
        f->addLogFile(name, text);
        for (const QString& l : text)
            lines << l.toUtf8();
    } else {
        // Other models get no history, no report line and no CSV.
        return;
    }
    QString line = QStringLiteral("log %1: %2 to %3, %4 rows one second apart")
                       .arg(name, first.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                            first.addSecs(rows - 1).toString(QStringLiteral("hh:mm:ss")))
                       .arg(rows);
    // The cycle's end is clipped to the last row, for histories shorter than cycleStart plus the
    // cycle.
    if (m_profile)
        line += QStringLiteral("; its cycle runs %1 to %2")
                    .arg(first.addSecs(cycleStart).toString(QStringLiteral("hh:mm:ss")),
                         first.addSecs(qMin(rows - 1, cycleStart + cycleSecs)).toString(QStringLiteral("hh:mm:ss")));
    m_report << line;
    writeLogFile(name, lines);
}

void SimPlay::writeLogFile(const QString& name, const QList<QByteArray>& lines)
{
    // Without --log-dir nothing is written and m_error stays untouched.
    if (m_logDir.isEmpty())
        return;
    const QString path = QDir(m_logDir).filePath(name + QStringLiteral(".csv"));
    // QSaveFile writes aside and replaces the path only on commit, so a failed write leaves no
    // partial CSV. Lines end in CRLF.
    QSaveFile file(path);
    if (!QDir().mkpath(m_logDir) || !file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write %1").arg(path);
        return;
    }
    for (const QByteArray& l : lines)
        file.write(l + "\r\n");
    if (!file.commit())
        m_error = QStringLiteral("cannot write %1").arg(path);
    else
        m_report << QStringLiteral("wrote %1").arg(path);
}

bool SimPlay::startBench(const SimFaults& faults, QTextStream& out)
{
    // Every probe and reference reads this one block, which starts at the profile's ambient or at
    // 25 ℃ without a profile.
    m_block = std::make_unique<SimBlock>(m_profile ? m_profile->cycle().ambient : 25.0);
    bool sourceFound = false;
    QStringList lines;
    for (const QString& entry : m_benchInstruments) {
        // The entry splits at its first '=' into model and link, so a pty path may itself hold
        // '='.
        const QString model = entry.section(QLatin1Char('='), 0, 0).trimmed();
        const QString link = entry.section(QLatin1Char('='), 1).trimmed();
        SimInstrument* instrument = createSimInstrument(model);
        if (!instrument) {
            m_error = QStringLiteral("unknown model '%1'; known: %2").arg(model, simModelNames().join(", "));
            return false;
        }
        instrument->setFaults(faults);
        // The first source drives the block and a second is refused. A bench with no source is not
        // refused here.
        if (auto* source = qobject_cast<SimSource*>(instrument)) {
            if (sourceFound) {
                delete instrument;
                m_error = QStringLiteral("a bench has one temperature source");
                return false;
            }
            sourceFound = true;
            // A rate is set only when --source-rate was given; otherwise the source keeps its own
            // settings.
            if (m_sourceRate > 0.0) {
                SimThermal::Settings s;
                s.ratePerMinute = m_sourceRate;
                source->setThermal(s);
            }
            source->driveBlock(*m_block);
        } else if (auto* ref = qobject_cast<SimFlukeRef*>(instrument)) {
            ref->followBlock(m_block.get(), ReferenceNoise);
        } else if (auto* ref582 = qobject_cast<Sim582C*>(instrument)) {
            ref582->followBlock(m_block.get(), ReferenceNoise);
        } else if (auto* scpi = qobject_cast<SimScpi7731*>(instrument)) {
            // The HT model is given 19 channels and every other 7731 model 69. Each channel gets
            // bias() and probeNoise(), so unset channels get the fixed defaults.
            const int channels = scpi->model() == QLatin1String("7731B-HT") ? 19 : 69;
            QMap<int, double> bias, noise;
            for (int ch = 1; ch <= channels; ++ch) {
                bias[ch] = this->bias(ch);
                noise[ch] = probeNoise(ch);
            }
            scpi->followBlock(m_block.get(), bias);
            scpi->setProbeNoise(noise);
        } else {
            delete instrument;
            m_error = QStringLiteral("%1 cannot sit at a bench: its probes cannot read the block (use 7731B-VS or "
                                     "7731B-HT, a Fluke readout or the 582C, and a source)")
                          .arg(model);
            return false;
        }
        auto server = std::make_unique<SimServer>(instrument);
        if (link.startsWith(QLatin1String("tcp:"))) {
            const QString hp = link.mid(4);
            const int colon = hp.lastIndexOf(QLatin1Char(':'));
            bool portOk = false;
            const int port = hp.mid(colon + 1).toInt(&portOk);
            if (colon < 0 || !portOk || port < 0 || port > 65535
                || !server->listenTcp(QHostAddress(hp.left(colon)), quint16(port))) {
                m_error = QStringLiteral("cannot listen on %1 for %2").arg(hp, model);
                return false;
            }
            lines << QStringLiteral("%1 tcp %2:%3").arg(model, server->tcpHost()).arg(server->tcpPort());
        } else if (link.startsWith(QLatin1String("pty:"))) {
            if (!server->openPty(link.mid(4))) {
                m_error = QStringLiteral("cannot create a pseudo-terminal at %1 for %2").arg(link.mid(4), model);
                return false;
            }
            lines << QStringLiteral("%1 pty %2").arg(model, server->ptyPath());
        } else {
            m_error = QStringLiteral("--instrument takes MODEL=tcp:HOST:PORT or MODEL=pty:PATH (got '%1')").arg(entry);
            return false;
        }
        // Servers are kept here so they outlive this call and keep serving during app.exec(). The
        // destructor clears them before the block goes.
        m_servers.push_back(std::move(server));
    }
    // Links are printed only after every instrument has started, so a failed bench prints none of
    // them.
    for (const QString& l : lines)
        out << l << Qt::endl;
    return true;
}
