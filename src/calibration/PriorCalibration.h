/*
 * Declares the dialog that runs a calibration. The run's session, handshake and window statistics
 * are held by value. The instruments, the worker, its thread, the timer and the sample model are
 * raw pointers that start null. The system context arrives through SetSystemContext rather than
 * the constructor.
 */
#pragma once

#include "CalibrationHandshake.h"
#include "CalibrationSession.h"
#include "WindowStatistics.h"

#include <QDateTime>
#include <QDialog>
#include <QStringList>

#include <memory>

namespace Ui {
class PriorCalibration;
}
class CalibrationWorker;
class Collection;
class Criteria;
class Field;
class QThread;
class QTimer;
class CalibrationSampleModel;
struct SystemContext;

// The dialog of a calibration run, for both the pre-verification
// calibration and the post-verification check. It owns the instruments,
// the worker and its thread (joined before the dialog goes), and does all
// the bookkeeping of the run in its slots.
class PriorCalibration : public QDialog
{
    Q_OBJECT
public:
    explicit PriorCalibration(QWidget* parent = nullptr);
    // Declared out of line because ui is a unique_ptr to Ui::PriorCalibration, which is only
    // forward-declared here and must be complete where the destructor is generated.
    ~PriorCalibration() override;

    void SetSystemContext(SystemContext* context);

    // Running depends only on m_thread being non-null, so this reads true until that pointer is
    // cleared, whatever the worker itself is doing.
    bool isRunning() const { return m_thread != nullptr; }
    // May return null until the model is created; callers get read-only access only.
    const CalibrationSampleModel* sampleModel() const { return m_model; }

public slots:
    void pt_StartUp_clicked();
    void pt_Stability_clicked();
    void pt_CriteriaTemp_clicked(const QString& text);
    void TimeUpdate_slots();
    void SaveData_slots();
    void DeleteData_slots();
    void StabilityJudge_slots(int batch);
    void Information_slots(const QString& text);
    void MessageBox_slots(const QString& title, const QString& text);
    void WindowStart_slots(int setPoint, int batch, int phase);
    void TempDate_slots(int setPoint, int batch, int phase, const QStringList& readings, double reference,
                        const QDateTime& time);
    void ClockStep_slots(qint64 stepMs);
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void fitToTexts();
    void Finished_slots(bool opened);
    void CreateInstruments();
    void ShowCalibrationInfo();
    void InitSampleTable();
    void UpdateWindowStatistics(int batch, const QList<double>& values, double reference);
    void ShowSampleRow(int batch, int phase, const QList<double>& values, double reference, const QString& time);
    void RedoWindow();
    void AbortRun(const QString& auditText);
    void Audit(const QString& content);
    QString Category() const;
    bool RefuseWhileRunning();
    void stopForExit();
    bool removeLeftRows();

    std::unique_ptr<Ui::PriorCalibration> ui;
    SystemContext* m_context = nullptr;
    CalibrationSession m_session;
    CalibrationHandshake m_handshake;
    WindowStatistics m_window;
    QList<Tool::Struct_CalibrationData> m_windowRows;
    int m_decimals = 0;
    bool m_rowStoreFailed = false;

    Collection* m_collection = nullptr;
    Field* m_field = nullptr;
    Criteria* m_criteria = nullptr;
    QString m_instrumentProblem;

    QThread* m_thread = nullptr;
    CalibrationWorker* m_worker = nullptr;
    int m_stopper = -1;
    bool m_leaving = false;
    QTimer* m_timer = nullptr;
    CalibrationSampleModel* m_model = nullptr;
    QString m_info;
    QString m_warning;
};
