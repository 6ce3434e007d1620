#pragma once

#include "ReportExportSettings.h"
#include "ReportSettings.h"
#include "RunValues.h"
#include "Tool.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

class ChartView;
class QAction;
class QContextMenuEvent;
class QMenu;
class QTreeWidgetItem;
class QWaiting;
class ReportWorker;
struct SystemContext;

namespace Ui {
class VerificationReport;
}

// The verification report page (page 11): lists the stored runs, shows one
// as a chart of its corrected readings with statistics and marker lines,
// deletes a run, edits the report settings and writes the report on a
// worker thread it owns.
class VerificationReport : public QWidget
{
    Q_OBJECT

public:
    explicit VerificationReport(QWidget* parent = nullptr);
    ~VerificationReport() override;

    void SetSystemContext(SystemContext* context);

    void queryProjectList(const QString& filter);
    void openProject();
    void deleteProject();
    void showProjectInfo();
    void initChart();
    void fillChart();
    void initExportSettings();
    QList<bool> getReportPages() const { return ExportSet.pageFlags(); }

    ChartView* chart() const { return Chart; }
    ReportExportSettings& exportSettings() { return ExportSet; }
    ReportSettings& reportSettings() { return ReportSet; }
    const QList<Tool::Struct_Parameters>& projects() const { return Projects; }
    const Tool::Struct_Parameters& project() const { return Project; }
    bool isReportRunning() const;
    // The most values a run may hold to be opened: RunValues::MaxValues
    // unless a test asks for fewer (-1).
    void setValueLimit(qint64 values) { m_valueLimit = values; }
    QWaiting* waiting() const { return Waiting; }

signals:
    void MessageBox_signals(bool ok);

public slots:
    void pt_Query_clicked();
    void pt_Range_clicked();
    void pt_DisplayRange_clicked();
    void pt_TaggingAdd_clicked();
    void pt_TaggingDelete_clicked();
    void pt_SetRecord_clicked();
    void pt_CalibrationReport_clicked();
    void onGrpMenuTriggered(QAction* action);
    void treeItemChanged(QTreeWidgetItem* item, int column);
    void treeDoubleChanged(QTreeWidgetItem* item, int column);
    void MessageBox_slots(bool ok);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Widens the run list to its widest run, up to a start time and a name as wide as a date.
    void fitRunList();
    QTreeWidgetItem* tickedProjectItem() const;
    void stopReport();
    QString operatorName() const;

    Ui::VerificationReport* ui;
    QString m_hint;
    QString m_warning;
    QMenu* Menu = nullptr;
    QAction* ViewAction = nullptr;
    QAction* DeleteAction = nullptr;
    QWaiting* Waiting = nullptr;
    ChartView* Chart = nullptr;
    SystemContext* Context = nullptr;
    QImage ChartImage;
    Tool::Struct_Layout ProjectLayout;
    QList<bool> ChannelChecked;
    Tool::Struct_Parameters Project;
    Tool::Struct_VerifyDevice ProjectVerifyDevice;
    QList<Tool::Struct_Parameters> Projects;
    RunValues ProjectRows;
    ReportSettings ReportSet;
    QString m_signers;  // the electronic signatures the running report prints
    ReportExportSettings ExportSet;
    QPointer<ReportWorker> m_worker;
    int m_stopper = 0;
    qint64 m_valueLimit = -1;
};
