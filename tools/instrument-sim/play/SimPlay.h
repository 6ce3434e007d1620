#pragma once

#include "core/SimFaults.h"
#include "profile/SimProfile.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QCommandLineParser;
class QTextStream;
class SimBlock;
class SimInstrument;
class SimServer;

// What hm-instrument-sim needs to play a whole job rather than answer
// commands: temperature profiles, logged history dated before the start,
// and a calibration bench of several instruments around one block. Kept
// apart from the command's link and fault options so each grows on its own.
class SimPlay
{
public:
    static void addOptions(QCommandLineParser& parser);

    // Reads the options; error() tells what was wrong.
    explicit SimPlay(const QCommandLineParser& parser);
    ~SimPlay();
    bool ok() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // One instrument served alone: profile, dated logs, logging while it runs.
    bool prepare(SimInstrument* instrument);
    // Lines for the user after the address line (the logs and their span).
    QStringList report() const { return m_report; }

    // Several instruments given by --instrument: they share one block.
    bool benchWanted() const { return !m_benchInstruments.isEmpty(); }
    // Starts them, prints "MODEL tcp HOST:PORT" / "MODEL pty PATH" per
    // instrument; false with error() when one cannot start.
    bool startBench(const SimFaults& faults, QTextStream& out);

    // For a probe in the block: its bias and its peak noise.
    double bias(int channel) const;
    double probeNoise(int channel) const;

    std::shared_ptr<SimProfile> profile() const { return m_profile; }

private:
    bool readProfile(const QString& text);
    bool readChannelValues(const QStringList& items, const QString& option, QMap<int, double>& into);
    void addHistory(SimInstrument* instrument);
    void writeLogFile(const QString& name, const QList<QByteArray>& lines);

    QString m_error;
    std::shared_ptr<SimProfile> m_profile; // null: constant readings
    int m_historyMinutes = 60;
    QString m_logDir;
    QStringList m_benchInstruments;
    QMap<int, double> m_bias;
    QMap<int, double> m_unsteady;
    double m_sourceRate = -1.0; // ℃/min; negative: the source's default
    QStringList m_report;
    std::unique_ptr<SimBlock> m_block;
    std::vector<std::unique_ptr<SimServer>> m_servers;
};
