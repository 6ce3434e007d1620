#pragma once

#include <QString>
#include <QVector>

// Accumulated sterilisation value (FH, F0 or A0) of a group of channels:
// F = Δt · Σ 10^((T − T0) / z), Δt the sample spacing in minutes, summed from
// the sample that met the project's start condition on.
//
// T0 and the start threshold are entered in ℃ on the project form, so
// readings in ℉ are converted to ℃ before the start test and before the
// lethal rate; F of a ℉ channel is therefore the same as that of a ℃ channel
// holding the same temperature. The live statistics page and the report
// writers share this class so that both print the same numbers.
class FValueCalculator
{
public:
    // Stored words of the calculation mode, in this order.
    enum StartMode { WholeCycle = 0, HighestAbove = 1, LowestAbove = 2, MeanAbove = 3 };

    // "整个验证周期" 0, "最高温度>xx" 1, "最低温度>xx" 2, "平均温度>xx" 3, any other word 0.
    static StartMode startModeOf(const QString& calcMode);
    // False for the stored type "冻干验证": a freeze-drying run never accumulates F.
    static bool accumulatesFor(const QString& type);
    static bool isTemperatureUnit(const QString& unit);
    // (T − 32) × 5/9 for "℉"; any other unit is returned unchanged.
    static double toCelsius(double value, const QString& unit);
    // The start test over one sample's values in ℃: the largest, the smallest
    // or the mean strictly above the threshold; WholeCycle starts at once.
    static bool isStartReached(bool accumulates, StartMode mode, double threshold,
                               const QVector<double>& celsius);

    // An inactive calculator: every F stays 0.
    FValueCalculator() = default;
    // type, calcMode: stored words of the project; t0 and threshold in ℃;
    // intervalSeconds: spacing of the samples; unit: the unit of the values
    // that addSample receives; channels: number of values per sample.
    FValueCalculator(const QString& type, double t0, double z, int intervalSeconds,
                     const QString& calcMode, double threshold, const QString& unit, int channels);

    // Starts a new accumulation (a new report segment): sums 0, start test again.
    void reset();

    // One sample of the group's values in the calculator's unit; returns the
    // F value of every channel after it. A sample with another number of
    // values than channels leaves everything unchanged. A NaN value (an open
    // probe) takes no part in the start test and adds nothing to its
    // channel's F; that channel's F after such a sample is NaN (unknown).
    const QVector<double>& addSample(const QVector<double>& values);

    const QVector<double>& fValues() const { return m_f; }
    bool started() const { return m_started; }
    // False for freeze-drying, a unit that is no temperature, or z = 0: F stays 0.
    bool active() const { return m_active; }
    // 10^((T − T0) / z) for a temperature in ℃.
    double lethalRate(double celsius) const;

private:
    bool m_active = false;
    StartMode m_mode = WholeCycle;
    double m_t0 = 0.0;
    double m_z = 0.0;
    double m_minutes = 0.0;
    double m_threshold = 0.0;
    QString m_unit;
    bool m_started = false;
    QVector<double> m_sums;
    QVector<double> m_f;
    QVector<double> m_celsius;
};
