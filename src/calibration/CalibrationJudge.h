#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>

class WindowStatistics;

// Verdict words, the judgement of a before-calibration window, the
// correction of a batch and the after-calibration checks. Pure arithmetic:
// no database, no widgets.
class CalibrationJudge
{
    Q_DECLARE_TR_FUNCTIONS(CalibrationJudge)
public:
    // Stored verdict words (never translated).
    static QString passed() { return QStringLiteral("合格"); }
    static QString unused() { return QStringLiteral("无效"); }
    static QString afterFailed() { return QStringLiteral("不合格:后偏差"); }
    // "不合格:" followed by "稳定" and/or "前偏差".
    static QString windowFailed(bool unstable, bool deviant);
    // "不合格:后偏差" replaces only a verdict that begins with "合格".
    static void markAfterFailure(QString& verdict);

    // Figures come from decimal texts, so a value "equal" to its index may
    // differ from it in the last binary digit; within this it counts equal.
    static constexpr double Tolerance = 1e-9;
    // Before-calibration figures pass when equal to their index.
    static bool exceeds(double value, double index) { return value > index + Tolerance; }
    // A corrected deviation fails when it reaches its limit.
    static bool reaches(double deviation, double limit) { return deviation >= limit - Tolerance; }

    struct WindowVerdict
    {
        bool referenceFailed = false;
        QList<bool> unstable;  // per probe of the batch
        QList<bool> deviant;
        QString message;       // one line per failure, stability lines first
        bool probesFailed() const { return unstable.contains(true) || deviant.contains(true); }
    };
    // channelNumbers: the batch's channel numbers, in batch order.
    static WindowVerdict judgeWindow(const WindowStatistics& window, double criteriaStability,
                                     double stabilityTemp, double offset, const QStringList& channelNumbers);

    // One after-calibration sample: reference and the batch's readings.
    struct AfterRow
    {
        double reference = 0.0;
        QList<double> values;
    };
    // Corrections of a batch from the first after-rows: with three set
    // points interpolated between set points 0 and 2 over the nominal
    // distance of set points 0 and 1; otherwise (and when the references of
    // set points 0 and 2 are equal) the error at set point 0.
    static QList<double> corrections(const QList<double>& setPoints, const AfterRow& first0, const AfterRow& first2);
    // |value - correction - reference| reaches the limit.
    static bool afterFails(double value, double correction, double reference, double limit);
};
