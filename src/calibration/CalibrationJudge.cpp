/*
 * Implements the verdict arithmetic. judgeWindow() checks the reference's stability first, then
 * each probe's stability and deviation; corrections() derives per-probe offsets from the first
 * after-calibration rows; afterFails() tests one corrected reading. The word helpers build and
 * overwrite the stored verdict texts.
 */
#include "CalibrationJudge.h"

#include "WindowStatistics.h"

#include <QtMath>

#include <cmath>

QString CalibrationJudge::windowFailed(bool unstable, bool deviant)
{
    QString word = QStringLiteral("不合格:");
    // With both flags set the parts join as "不合格:稳定前偏差"; with neither, only the prefix remains.
    if (unstable)
        word += QStringLiteral("稳定");
    if (deviant)
        word += QStringLiteral("前偏差");
    return word;
}

void CalibrationJudge::markAfterFailure(QString& verdict)
{
    // A verdict that has already failed, or reads unused(), keeps its own words.
    if (verdict.startsWith(passed()))
        verdict = afterFailed();
}

CalibrationJudge::WindowVerdict CalibrationJudge::judgeWindow(const WindowStatistics& window, double criteriaStability,
                                                              double stabilityTemp, double offset,
                                                              const QStringList& channelNumbers)
{
    WindowVerdict verdict;
    // When the reference moved too much the probes are not judged, so both lists stay empty and
    // probesFailed() is false.
    if (exceeds(window.referenceSpread(), criteriaStability)) {
        verdict.referenceFailed = true;
        return verdict;
    }
    const int probes = window.probes();
    for (int i = 0; i < probes; ++i) {
        verdict.unstable << exceeds(window.spread(i), stabilityTemp);
        if (verdict.unstable.last())
            verdict.message += QStringLiteral("CH") + channelNumbers.value(i) + tr(":稳定指标不合格，") + QLatin1Char('\n');
    }
    for (int i = 0; i < probes; ++i) {
        verdict.deviant << (i < window.probes() && exceeds(window.deviation(i), offset));
        if (verdict.deviant.last())
            verdict.message += QStringLiteral("CH") + channelNumbers.value(i) + tr(":偏差指标不合格，") + QLatin1Char('\n');
    }
    return verdict;
}

QList<double> CalibrationJudge::corrections(const QList<double>& setPoints, const AfterRow& first0,
                                            const AfterRow& first2)
{
    QList<double> result;
    const bool interpolate = setPoints.size() == 3 && qAbs(first2.reference - first0.reference) > Tolerance;
    for (int i = 0; i < first0.values.size(); ++i) {
        const double e0 = first0.values[i] - first0.reference;
        double c = e0;
        if (interpolate && i < first2.values.size()) {
            const double e2 = first2.values[i] - first2.reference;
            // Example: set points 0, 50, 100, references 0.1 and 100.0, errors 0.2 and 0.6: 0.2 +
            // 0.4 / 99.9 × 50 ≈ 0.400.
            c = e0 + (e2 - e0) / (first2.reference - first0.reference) * (setPoints[1] - setPoints[0]);
            // A non-finite result falls back to the error at set point 0.
            if (!std::isfinite(c))
                c = e0;
        }
        result << c;
    }
    return result;
}

bool CalibrationJudge::afterFails(double value, double correction, double reference, double limit)
{
    return reaches(qAbs(value - correction - reference), limit);
}
