#pragma once

#include "CalibrationJudge.h"
#include "collection/Collection.h"
#include "SystemContext.h"
#include "Tool.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QStringList>

// The bookkeeping of one calibration run, in the GUI thread: the channel
// configuration and its batches, the verdict and correction per channel,
// the record and the sample rows in the database. The dialog owns one; the
// worker never sees it.
class CalibrationSession
{
    Q_DECLARE_TR_FUNCTIONS(CalibrationSession)
public:
    struct Batch
    {
        Tool::Struct_ChannelConfig config;  // only the batch's channels
        QList<double> offsets;               // correction per probe (prior ones in a post run)
        QList<int> channelIndex;             // each probe's place in the configuration
    };
    using ChannelOffset = QPair<QString, double>;

    // Reads what the run needs and fills the record's columns 0 to 40.
    // problem() tells why a run cannot start (empty when it can).
    void setUp(const SystemContext& context, const QDateTime& now);
    QString problem() const { return m_problem; }

    bool posteriori() const { return m_posteriori; }
    QString prefix() const { return m_posteriori ? QStringLiteral("Posteriori") : QStringLiteral("Prior"); }
    QString name() const { return m_record.Name; }
    const QList<Batch>& batches() const { return m_batches; }
    const Tool::Struct_ChannelConfig& config() const { return m_config; }
    const Tool::Struct_Calibration& record() const { return m_record; }
    const QStringList& states() const { return m_states; }
    const QList<double>& offsets() const { return m_offsets; }
    QList<Collection::Channel> channelList(int batch) const;

    Tool::Struct_CalibrationData makeRow(int setPoint, int batch, int phase, const QDateTime& time, double reference,
                                         const QStringList& readings) const;

    // The verdicts of an ignored window.
    void applyWindowVerdict(int batch, const CalibrationJudge::WindowVerdict& verdict);
    // A judged window, all or nothing.
    bool storeRows(const QList<Tool::Struct_CalibrationData>& rows);
    bool storeRow(const Tool::Struct_CalibrationData& row);
    // Rows and record of this name, all or nothing; `rows` receives how
    // many sample rows went. Joins a transaction the caller holds.
    bool discard(int* rows = nullptr);

    // Corrections (pre-verification) or the check against the limits per
    // set point (post-verification) from the stored after-rows; false when
    // a query fails or finds no row.
    bool judgeAfterRows();
    // Columns 41 and 42, then the record; false when it was not stored.
    bool storeRecord();

    // What goes into the instrument at the end: the stored record's
    // corrections, or in a post-verification run the prior ones.
    QList<ChannelOffset> recordOffsets() const;
    QList<ChannelOffset> priorOffsets() const;

    // Column texts.
    static QString setPointsText(const QList<double>& setPoints);
    static QString limitsText(const QList<double>& limits);
    static QString offsetsText(const QList<double>& offsets);

private:
    bool afterRows(int setPoint, int batch, QList<CalibrationJudge::AfterRow>& rows) const;
    void fillRecord(const SystemContext& context, const QDateTime& now);
    QString check(const SystemContext& context) const;

    QString m_problem;
    bool m_posteriori = false;
    QList<double> m_setPoints;
    double m_afterLimit = 0.0;
    QList<double> m_limits;
    Tool::Struct_Calibration m_record;
    Tool::Struct_Calibration m_prior;
    bool m_priorFound = false;
    Tool::Struct_ChannelConfig m_config;
    bool m_configFound = false;
    QList<bool> m_enable;
    QStringList m_states;
    QList<double> m_offsets;
    QList<Batch> m_batches;
};
