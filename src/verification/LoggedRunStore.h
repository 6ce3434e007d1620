#pragma once

#include "RunChannel.h"
#include "Tool.h"
#include "collection/Collection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

struct SystemContext;

// Stores a verification run from the log files its instruments wrote, one
// file per instrument: the offline dialog's downloads or the files an import
// picked. The readings go in as the logs hold them, one ParametersData row
// per project and time step, followed by the run's Parameters rows.
//
// Everything of one save is a single transaction: a run is stored whole or
// not at all, and rows of an older run with the same project name are never
// touched. GUI thread only; the instrument objects serve only to read their
// own log format and never talk to an instrument here.
class LoggedRunStore
{
    Q_DECLARE_TR_FUNCTIONS(LoggedRunStore)
public:
    struct Run
    {
        QList<Tool::Struct_Parameters> records;        // one per project, index = ProjectIndex
        QList<RunChannel> channels;                    // run-channel order
        QList<Tool::Struct_ChannelConfig> configs;     // per instrument, the run's channels only
        QList<Tool::Struct_AcquisitionDevice> devices; // per instrument
        QDateTime start;
        QDateTime end;
        int interval = 0;                              // seconds, of the first instrument
    };

    enum class Failure {
        None,
        NoChannels,       // a log missing, not readable, or lacking a channel (or no driver for the model)
        Mismatch,         // some log has no row for a step (see failedStep)
        DataInsert,       // a ParametersData row was not stored
        ParametersInsert, // a Parameters row was not stored, or the commit failed
        BadReading,       // a reading that is no finite number in range (see failedFile, failedStep, failedText)
        LongLine,         // a line far longer than any log row (see failedFile, failedLine)
        Unrecorded,       // the rows went in, their audit entries (or the commit) did not: nothing kept
    };

    // Longest line a log file may hold: a row of the largest instrument is a
    // few kilobytes.
    static constexpr qint64 MaxLineLength = 64 * 1024;
    // Largest magnitude a logged reading may have (pressure in Pa included).
    static constexpr double LargestReading = 1e9;

    // The run set up in the context: its channels, configurations and
    // instruments, its times, and every project's record as RunRecordBuilder
    // builds it (taken at the run's start).
    static Run fromContext(const SystemContext& context);

    // Creates one instrument object per run instrument by its model; a model
    // outside the factory gets none and fails every save with NoChannels.
    explicit LoggedRunStore(const Run& run);
    ~LoggedRunStore();
    LoggedRunStore(const LoggedRunStore&) = delete;
    LoggedRunStore& operator=(const LoggedRunStore&) = delete;

    const Run& run() const { return m_run; }
    int deviceCount() const { return m_run.devices.size(); }
    int projectCount() const { return m_run.records.size(); }
    // The instrument object of run instrument i, or nullptr.
    Collection* collector(int i) const;

    // Reads every log from its first line and stores the run; paths[i] is
    // the log of instrument i. Each call starts afresh, so a retry after a
    // failure reads corrected files from their start.
    // With an audit type the entry (content: auditPrefix and the project
    // names) commits in the same transaction as the rows it records.
    Failure save(const QStringList& paths, const QString& operatorName = QString(),
                 const QString& auditType = QString(), const QString& auditPrefix = QString());
    // The time of the step no log row was found for, after Mismatch, or of
    // the row holding the bad reading, after BadReading.
    QDateTime failedStep() const { return m_failedStep; }
    // After BadReading or LongLine: the file, the reading as it stands, the
    // line number (from 1).
    QString failedFile() const { return m_failedFile; }
    QString failedText() const { return m_failedText; }
    qint64 failedLine() const { return m_failedLine; }
    // The message to show for a failed save. A mismatch says which times
    // were asked and which the failing log holds when no logged row lies in
    // the asked span; otherwise it names the step time on a second line.
    QString failureText(Failure failure) const;

    // Step times of a run: start, start + s, ... up to the end; none when the
    // end is not after the start.
    static int stepCount(const QDateTime& start, const QDateTime& end, int interval);

    // The first line of the file longer than MaxLineLength (from 1), 0 when
    // there is none; read in pieces, so a file of one endless line costs no
    // more memory than a short one. Lines end in LF, CR LF or CR alone.
    static qint64 overlongLine(const QString& path);
    // The number (from 1) of the line that begins at byte `offset`, counted
    // as overlongLine counts.
    static qint64 lineAt(const QString& path, qint64 offset);
    // After Mismatch: the row a driver turned down in the failing log (fault
    // None when no row was turned down, only a time missing).
    const Collection::CsvRefusal& refusedRow() const { return m_refusal; }
    qint64 refusedLine() const { return m_refusedLine; }

private:
    bool openLogs(const QStringList& paths);
    // Keeps an open probe as the mark; false for any other text that is no
    // finite number in range.
    bool checkReadings(QStringList& readings, const QString& path, const QDateTime& step);
    void closeLogs(int upTo);
    Failure storeRows();
    void readLogSpan(int device);

    Run m_run;
    std::array<std::unique_ptr<Collection>, 4> m_collectors;
    QDateTime m_failedStep;
    QString m_failedFile;
    QString m_failedText;
    qint64 m_failedLine = 0;
    QStringList m_paths;
    int m_failedDevice = -1;
    QDateTime m_logFirst;
    QDateTime m_logLast;
    Collection::CsvRefusal m_refusal;
    QString m_unrecordedReason;  // the database's words when Unrecorded
    QString m_storeReason;       // the database's words when DataInsert or ParametersInsert
    qint64 m_refusedLine = 0;
    // The line after the message's first, naming the refused row and why.
    QString refusalText() const;
};
