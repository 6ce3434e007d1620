#pragma once

#include "core/SimInstrument.h"
#include "hm7731scpi/SimScpiLiveLog.h"

#include <QDateTime>
#include <QMap>
#include <QPair>

#include <functional>
#include <memory>

class SimBlock;
class SimProfile;

// Simulated 7731B-VS and 7731B-HT: SCPI lines in, "SET OK" or data lines out.
// Readings are what a test set with setReading(), reported for the enabled
// channels in their order, with the instrument's gain, offset and
// temperature offset applied.
class SimScpi7731 : public SimInstrument
{
    Q_OBJECT
public:
    struct Profile
    {
        QString model;
        QString idn;
        int channels;          // 69 for the VS, 19 for the HT
        bool thermocouple;     // knows TEMP:TC:*, CALC:SCAL:* (VS)
        bool checkedLogLines;  // log rows end in lowercase check digits (VS)
        QString timeFormat;    // of the log rows
    };
    static Profile vs();
    static Profile ht();

    explicit SimScpi7731(const Profile& profile);
    QString model() const override { return m_profile.model; }

    struct LogFile
    {
        QString name;
        QList<QByteArray> lines; // without line ends
    };
    // A log file in the layout of the model: `rows` rows one second apart.
    static LogFile makeLog(const Profile& profile, const QString& name, const QDateTime& start,
                           int rows, const QList<int>& channels);
    // The same with the value of channel c in row r given by value(c, r).
    static LogFile makeLog(const Profile& profile, const QString& name, const QDateTime& start,
                           int rows, const QList<int>& channels,
                           const std::function<double(int channel, int row)>& value);

    void setReading(int channel, double value);
    // Readings follow a temperature profile (shared, may be null: the set
    // readings) unless the probes are in a block.
    void setProfile(std::shared_ptr<SimProfile> profile);
    // In a block, channel c also carries noise of this peak (an unsteady probe).
    void setProbeNoise(const QMap<int, double>& peak);
    // Automatic logging ("DATA:LOG:AUTO 1") keeps a log file of its own, one
    // row a second of the enabled channels, until it is switched off.
    void setRecordWhileLogging(bool on);
    QStringList logNames() const;
    // Probes in a block (not owned): channel c reads the block plus
    // bias(c) instead of its set reading; the gain and offsets still apply.
    void followBlock(const SimBlock* block, const QMap<int, double>& bias);
    void setLogFiles(const QList<LogFile>& files);
    // A log download sends only its first `lines` lines and then nothing more
    // (a stalled transfer); negative sends whole files, ended by an empty line.
    void setTransferCut(int lines);
    QStringList enabledChannels() const;
    QString clockText() const;
    bool panelLocked() const;
    bool autoLog() const;
    QString thermocoupleType() const;
    QString gain(int channel) const;
    QString offset(int channel) const;
    QString temperatureOffset(int channel) const;
    QString voltageMode(int channel) const;

protected:
    void handleInput(QByteArray& buffer) override;

private:
    QByteArray answer(const QString& command);
    QByteArray scan() const;
    double probe(int channel, qint64 monotonicMs) const;
    void catchUpLiveLog();
    void switchLogging(bool on);
    // "v1,v2,(@c1,c2)" into values and channels; false when the counts differ.
    static bool splitList(const QString& args, QStringList& values, QStringList& channels);

    Profile m_profile;
    QMap<int, double> m_readings;
    QStringList m_enabled;
    QMap<QString, QString> m_gain, m_offset, m_tempOffset, m_volt;
    QString m_clock;
    QString m_tcType;
    bool m_locked = false;
    bool m_autoLog = false;
    QList<LogFile> m_logs;
    const SimBlock* m_block = nullptr;
    QMap<int, double> m_bias;
    int m_transferCut = -1;
    std::shared_ptr<SimProfile> m_cycle;
    QMap<int, double> m_probeNoise;
    bool m_recordWhileLogging = false;
    SimScpiLiveLog m_live;
    int m_liveIndex = -1; // in m_logs
};
