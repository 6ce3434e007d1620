#pragma once

#include "ReportExportSettings.h"
#include "ReportSettings.h"
#include "RunValues.h"
#include "Tool.h"

#include <QImage>
#include <QThread>

#include <atomic>

// Everything one report needs, copied on the GUI thread before the worker
// starts, so the worker reads nothing the page may change.
struct ReportJob
{
    Tool::Struct_Parameters Project;
    RunValues Rows;
    QList<bool> ChannelChecked;
    ReportExportSettings Export;
    ReportSettings Settings;
    Tool::Struct_VerifyDevice Device;
    Tool::Struct_Layout Layout;
    QImage Chart;
    int Decimals = 2;
    QString Version;
    QString Company;
};

// Writes one verification report off the GUI thread: keeps the ticked
// channels, thins the rows to the print interval and drives the PDF or the
// Excel writer. Owned by the report page, which joins it before it goes;
// cancel() makes the writers stop at their next row and leave no file.
class ReportWorker : public QThread
{
    Q_OBJECT

public:
    explicit ReportWorker(ReportJob job, QObject* parent = nullptr);
    ~ReportWorker() override;

    void cancel() { m_cancel = true; }
    // Why the file system refused the report (the file or folder and the
    // system's reason); empty when it did not or the content failed. Read
    // once the thread has finished.
    QString fileError() const { return m_fileError; }

    // The run record as reported: the export dialog's sterilisation values,
    // the print interval as scan interval, the unticked channels removed.
    static Tool::Struct_Parameters reportProject(const ReportJob& job);
    // Rows 0, k, 2k, ... (k = print interval / scan interval) with the values
    // of the ticked channels only; the job's own rows when that is all of them.
    static RunValues reportRows(const ReportJob& job);

signals:
    void finished_signals(bool ok);

protected:
    void run() override;

private:
    bool exportPdfReport(const Tool::Struct_Parameters& project, const RunValues& rows);
    bool exportExcelReport(const Tool::Struct_Parameters& project, const RunValues& rows);

    ReportJob m_job;
    std::atomic_bool m_cancel{false};
    QString m_fileError;
};
