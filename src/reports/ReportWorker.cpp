/*
 * Runs one report export on its own thread. run first narrows the job's project and rows to the
 * checked channels and the print interval, then hands both to the PDF or the Excel writer. It
 * emits true only when that writer succeeded and m_cancel is not set. Each writer polls m_cancel
 * and leaves its file error in m_fileError.
 */
#include "ReportWorker.h"

#include "VerificationReportExcel.h"
#include "VerificationReportPDF.h"

#include <algorithm>

ReportWorker::ReportWorker(ReportJob job, QObject* parent)
    : QThread(parent)
    , m_job(std::move(job))
{
}

ReportWorker::~ReportWorker()
{
    // wait() blocks until run returns, so the job and the cancel flag the writers poll stay alive
    // while the thread still reads them.
    cancel();
    wait();
}

// The scan interval takes the print interval because reportRows thins the rows to it.
Tool::Struct_Parameters ReportWorker::reportProject(const ReportJob& job)
{
    Tool::Struct_Parameters project = job.Project;
    project.Type = job.Export.Type;
    project.T0 = job.Export.T0;
    project.Z = job.Export.Z;
    project.CalcMode = job.Export.CalcMode;
    project.CalcValue = job.Export.CalcValue;
    project.ScanInterval = job.Export.PrintInterval;
    // Goes from the last channel to the first so each removal leaves the indices still to visit in
    // place. Unchecked channels 1 and 3 of five leave 0, 2 and 4.
    for (int i = job.ChannelChecked.size() - 1; i >= 0; --i) {
        if (job.ChannelChecked.at(i))
            continue;
        for (QStringList* list : {&project.ChannelNumber, &project.ChannelLabel, &project.ChannelUnit,
                                  &project.ChannelState, &project.ChannelOffset}) {
            if (i < list->size())
                list->removeAt(i);
        }
    }
    return project;
}

RunValues ReportWorker::reportRows(const ReportJob& job)
{
    const int scan = job.Project.ScanInterval.toInt();
    // k is how many stored rows one printed row spans. Scan 2 and print 10 give k = 5, keeping
    // rows 0, 5, 10 and so on. A print interval below the scan, or an unreadable scan, gives 1.
    const int k = scan > 0 ? qMax(1, job.Export.PrintInterval.toInt() / scan) : 1;
    // Every row of every channel: the page's rows are shared, not copied.
    if (k == 1 && std::all_of(job.ChannelChecked.cbegin(), job.ChannelChecked.cend(), [](bool on) { return on; }))
        return job.Rows;
    RunValues rows;
    rows.reserve(job.Rows.size() / k + 1, job.Rows.isEmpty() ? 0 : job.Rows.width(0));
    QVector<double> kept;
    for (int i = 0; i < job.Rows.size(); i += k) {
        const double* values = job.Rows.values(i);
        kept.clear();
        for (int c = 0; c < job.Rows.width(i); ++c) {
            // Channels beyond the checked list count as checked and are kept.
            if (c >= job.ChannelChecked.size() || job.ChannelChecked.at(c))
                kept << values[c];
        }
        rows.append(job.Rows.time(i), kept);
    }
    return rows;
}

void ReportWorker::run()
{
    const Tool::Struct_Parameters project = reportProject(m_job);
    const RunValues rows = reportRows(m_job);
    const bool ok = m_job.Export.Format == QStringLiteral("PDF") ? exportPdfReport(project, rows)
                                                                 : exportExcelReport(project, rows);
    // A cancelled export reports failure even when its writer returned true.
    emit finished_signals(ok && !m_cancel);
}

bool ReportWorker::exportPdfReport(const Tool::Struct_Parameters& project, const RunValues& rows)
{
    VerificationReportPDF pdf(m_job.Export.Path);
    pdf.setCancelFlag(&m_cancel);
    pdf.setReportData(m_job.Decimals, !m_job.Layout.Image.isEmpty(), m_job.Export.pageFlags(), project, rows,
                      m_job.Export.segmentGroups(), m_job.Version);
    pdf.setPrintSettings(m_job.Settings.Time, m_job.Settings.Logo, m_job.Company);
    pdf.setAutograph(m_job.Settings.AutographMode, m_job.Settings.Verifier, m_job.Settings.VerifierTime,
                       m_job.Settings.Reviewer, m_job.Settings.ReviewerTime);
    const bool drawn = pdf.writeHomePage(m_job.Settings.Device, m_job.Device)
                       && pdf.writeLayout(m_job.Layout.Name, m_job.Layout.Image) && pdf.writeTables()
                       && pdf.writeTrendChart(m_job.Chart);
    // Closed in every case; the file replaces the target only when complete.
    const bool saved = pdf.closeReport() && drawn;
    // Copied out before the local writer is destroyed, so the caller can still read it.
    m_fileError = pdf.fileError();
    return saved;
}

bool ReportWorker::exportExcelReport(const Tool::Struct_Parameters& project, const RunValues& rows)
{
    VerificationReportExcel excel(m_job.Export.Path);
    excel.setCancelFlag(&m_cancel);
    excel.setReportData(m_job.Decimals, m_job.Export.pageFlags(), project, rows, m_job.Export.segmentGroups(),
                        m_job.Version);
    excel.setPrintSettings(m_job.Settings.Time, m_job.Settings.Logo, m_job.Company);
    excel.setAutograph(m_job.Settings.AutographMode, m_job.Settings.Verifier, m_job.Settings.VerifierTime,
                       m_job.Settings.Reviewer, m_job.Settings.ReviewerTime);
    // Unlike the PDF path, the trend chart comes before the tables. A failed or cancelled step
    // skips saveReport altogether.
    const bool saved = excel.writeHomePage(m_job.Settings.Device, m_job.Device)
                       && excel.writeLayout(m_job.Layout.Name, m_job.Layout.Image)
                       && excel.writeTrendChart(m_job.Chart) && excel.writeTables() && excel.saveReport();
    m_fileError = excel.fileError();
    return saved;
}
