#pragma once

#include "ReportSettings.h"
#include "Tool.h"

#include <QWidget>

#include <memory>

namespace Ui {
class CalibrationReportPage;
}
class QAction;
class QMenu;
struct SystemContext;

// The stored calibrations of one kind: list and filter, details, deletion
// with the calibration's rows, export as a calibration report PDF, report
// settings. PriorCalibrationReport and PosterioriCalibrationReport are this
// page over their own tables, rights and texts.
class CalibrationReportPage : public QWidget
{
    Q_OBJECT
public:
    ~CalibrationReportPage() override;

    void SetSystemContext(SystemContext* context);

    bool isPosterior() const { return m_posterior; }
    const Tool::Struct_Calibration& currentProject() const { return m_current; }
    const ReportSettings& reportSettings() const { return m_settings; }

public slots:
    void pt_Query_clicked();
    void pt_Export_clicked();
    void pt_SetRecord_clicked();
    void onGrpMenuTriggered(QAction* action);
    void tw_cellDoubleClicked(int row, int column);

protected:
    CalibrationReportPage(bool posterior, QWidget* parent);
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setTableHeader();
    void listProjects(const QString& filter);
    void showDetails();
    void deleteProject();
    void audit(const QString& content);
    QString prefix() const { return m_posterior ? QStringLiteral("Posteriori") : QStringLiteral("Prior"); }

    std::unique_ptr<Ui::CalibrationReportPage> ui;
    bool m_posterior;
    SystemContext* m_context = nullptr;
    QString m_info, m_warning;
    Tool::Struct_Calibration m_current;
    QList<Tool::Struct_Calibration> m_projects;
    QMenu* m_menu = nullptr;
    QAction* m_view = nullptr;
    QAction* m_delete = nullptr;
    ReportSettings m_settings;
};
