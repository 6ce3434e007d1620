#pragma once

#include "DatabaseBackup.h"
#include "Tool.h"

#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QTranslator>

#include <functional>
#include <memory>

class QCloseEvent;
class QLabel;
class QTimer;
class QWidget;
class StartUp;
struct SystemContext;

namespace Ui {
class HMQR5800Class;
}

// The main window: it runs the start (StartUp) and the login, then the
// ribbon, the page switcher, the dialog chains, the status bar with its clock,
// the backup and lock timers, and the end of the program. It only switches
// pages and runs dialog chains; the pages do the work.
class HMQR5800 : public QMainWindow
{
    Q_OBJECT

public:
    explicit HMQR5800(QWidget* parent = nullptr);
    ~HMQR5800() override;

    void SwitchPage(int page);
    bool CheckRight(bool right);
    bool VerifyUser();
    void LoadSystemSet();
    void InitStatusBar();
    static void CleanLogFiles();

    SystemContext* context() const { return m_context; }
    int currentPage() const { return m_page; }

public slots:
    void TimeUpdate_slots();
    void BackupTimer_slots();
    void LockScreenTimer_slots();
    void SQListOpen_slots();
    void SQListClose_slots();
    void Language_slots(QString language);

    void pt_SystemSet_clicked();
    void pt_ChannelConfig_clicked();
    void pt_AcquisitionDevice_clicked();
    void pt_ThermalField_clicked();
    void pt_TempCriteria_clicked();
    void pt_VerifyDevice_clicked();
    void pt_Layout_clicked();
    void pt_Parameters_clicked();
    void pt_PriorCalibration_clicked();
    void pt_PosterioriCalibration_clicked();
    void pt_VerificationReport_clicked();
    void pt_PriorCalibrationReport_clicked();
    void pt_PosterioriCalibrationReport_clicked();
    void pt_UserAdd_clicked();
    void pt_UserQuery_clicked();
    void pt_UserModify_clicked();
    void pt_UserDelete_clicked();
    void pt_ViewLog_clicked();
    void pt_DownloadLog_clicked();
    void pt_Help_clicked();
    void pt_Message_clicked();
    void pt_AboutUs_clicked();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    using Right = bool Tool::Struct_UesrManagement::*;
    using PageBuilder = std::function<QWidget*(HMQR5800&)>;

    static const QMap<int, PageBuilder>& pageBuilders();
    void addPage(QWidget* page);

    void retranslateStatusBar();
    bool permitted(Right right);
    bool calibrationReady();
    void connectRibbon();
    QWidget* shownPage() const;
    QString pageTitle(int page) const;

    Ui::HMQR5800Class* ui;
    SystemContext* m_context = nullptr;
    QTranslator m_translator;
    QTranslator m_qtTranslator;  // Qt's own buttons and dialogs
    std::unique_ptr<StartUp> m_startUp;  // holds the working directory while the window lives
    int m_page = 100;
    QPointer<QWidget> m_pageWidget;
    QTimer* m_clockTimer = nullptr;
    QTimer* m_backupTimer = nullptr;
    QTimer* m_lockTimer = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_clockLabel = nullptr;
    QLabel* m_noticeLabel = nullptr;
    QLabel* m_userLabel = nullptr;
    // How the last automatic backup ended: a failure is audited once, when it begins.
    DatabaseBackup::Result m_backupFailure = DatabaseBackup::Result::Done;
};
