/*
 * Runs the program's start in a fixed order in its constructor: claim the working folder, show a
 * splash, open the database, read settings, remove copies a stopped backup or restore left,
 * install the language, settle the administrator and log in. Only then does it start the backup
 * and lock timers. Ribbon buttons go through permitted(), which checks a right of the current user
 * and may ask for the password again. They then either show one embedded page via SwitchPage and
 * the pageBuilders table or run a chain of application-modal dialogs. Every page and dialog is
 * handed the SystemContext the window owns.
 */
#include "HMQR5800.h"

#include "AboutUs.h"
#include "AuditedChange.h"
#include "AcquisitionDevice.h"
#include "ChannelConfig.h"
#include "ChannelConfirm.h"
#include "ChannelSet.h"
#include "DatabaseBackup.h"
#include "RestoreTakeIn.h"
#include "DatabaseFile.h"
#include "DatabaseKey.h"
#include "HelpLauncher.h"
#include "IdleSource.h"
#include "Layout.h"
#include "Login.h"
#include "LoginUser.h"
#include "Message.h"
#include "ParametersChannel.h"
#include "ParametersDisconnection.h"
#include "ParametersImport.h"
#include "ParametersMode.h"
#include "ParametersOnLine.h"
#include "PosterioriCalibrationReport.h"
#include "PosterioriIndex.h"
#include "PriorCalibration.h"
#include "PriorCalibrationReport.h"
#include "PriorIndex.h"
#include "Pictures.h"
#include "Prompt.h"
#include "StartUp.h"
#include "SystemContext.h"
#include "SystemSet.h"
#include "TempCriteria.h"
#include "ThermalField.h"
#include "Translations.h"
#include "UserAdd.h"
#include "UserQuery.h"
#include "VerifyDevice.h"
#include "VerificationReport.h"
#include "ViewLog.h"
#include "common/Clock.h"
#include "ui_HMQR5800.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QLabel>
#include <QMap>
#include <QSplashScreen>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

namespace {
// A page number no builder uses and above the titled range, so it stands for no page shown; m_page
// and SwitchPage use it for the empty state.
constexpr int kNoPage = 100;
constexpr int kClockPeriod = 1000;
// Five minutes between backup checks; whether a backup actually runs is decided by the cycle in
// BackupTimer_slots.
constexpr int kBackupPeriod = 300000;
// Idle time is checked every ten seconds, so a lock comes up to ten seconds after the limit is
// passed.
constexpr int kLockPeriod = 10000;
constexpr int kSplashMs = 2000;

template <typename Page>
QWidget* buildPage(HMQR5800& window, void (HMQR5800::*add)(QWidget*), SystemContext* context)
{
    // The page is put into the window's layout before it is handed the context, the same order the
    // settings page's builder keeps.
    auto* page = new Page();
    (window.*add)(page);
    page->SetSystemContext(context);
    return page;
}

// A device page keeps its place while its connection test runs.
bool testIdle(QWidget* page)
{
    if (auto* p = qobject_cast<AcquisitionDevice*>(page))
        return p->IsTestIdle();
    if (auto* p = qobject_cast<ThermalField*>(page))
        return p->IsTestIdle();
    if (auto* p = qobject_cast<TempCriteria*>(page))
        return p->IsTestIdle();
    // Any other page, and no page at all, counts as idle, so SwitchPage is held back only by these
    // three device pages.
    return true;
}
}

HMQR5800::HMQR5800(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::HMQR5800Class)
{
    Pictures::init();
    ui->setupUi(this);
    connectRibbon();
    // Each step of the start that fails has said why and ended the program;
    // only a replaced exit hook comes back, and the window then stays empty.
    m_startUp.reset(new StartUp(this));
    if (!m_startUp->claimWorkingDirectory())
        return;

    QSplashScreen splash(QPixmap(QStringLiteral(":/HMQR5800/Image/Open.png")));
    splash.show();
    // Lets the splash paint before the blocking sleep below.
    QCoreApplication::processEvents();
    Clock::instance().sleepMs(kSplashMs);

    // Until this line m_context is null, which the destructor allows for when the folder claim
    // returns early.
    m_context = new SystemContext();

    if (!m_startUp->openDatabase())
        return;
    // Settings are read first because the backup folder and the language used below come from
    // them.
    LoadSystemSet();
    // Copies that a stopped backup or restore left (each as large as the
    // database) go where they were made; one another program is writing
    // into a shared backup folder is held locked and stays.
    QStringList leftovers = RestoreTakeIn::removeRestoreLeftovers();
    // Only a configured backup folder is searched; an empty BackupPath leaves just the restore
    // leftovers.
    if (!m_context->BackupPath.isEmpty())
        leftovers << DatabaseBackup::removeBackupLeftovers(m_context->BackupPath);
    if (!leftovers.isEmpty())
        qWarning().noquote() << "已删除中断的备份或恢复留下的临时文件：" << leftovers.join(QStringLiteral(", "));
    Translations::install(m_translator, m_qtTranslator, m_context->SystemLanguage);
    ui->retranslateUi(this);
    splash.hide();

    if (!m_startUp->settleAdministrator())
        return;

    Login login;
    login.SetSystemContext(m_context);
    if (login.exec() != QDialog::Accepted)
        return;  // the dialog has ended the program; only a replaced exit hook comes back
    // The login's entry is stored: the dialog accepts no login without it.
    CleanLogFiles();
    InitStatusBar();

    // Timers start only after an accepted login, so neither a backup nor a lock check runs without
    // a current user; the first backup check comes five minutes later.
    m_backupTimer = new QTimer(this);
    connect(m_backupTimer, &QTimer::timeout, this, &HMQR5800::BackupTimer_slots);
    m_backupTimer->start(kBackupPeriod);
    IdleSource::instance();  // starts measuring now, not at the first check
    m_lockTimer = new QTimer(this);
    connect(m_lockTimer, &QTimer::timeout, this, &HMQR5800::LockScreenTimer_slots);
    m_lockTimer->start(kLockPeriod);
}

HMQR5800::~HMQR5800()
{
    // Only a window whose user name is set writes the exit entry; the database is closed before
    // the context is deleted.
    if (m_context && !m_context->CurrentUser.Name.isEmpty())
        // The window is going: a lost entry is logged with its reason.
        AuditedChange::noteLogged(m_context->CurrentUser.Name, tr("用户退出"),
                                  tr("用户退出软件:") + m_context->CurrentUser.Name);
    // The page still shown, when closing could not clear it, is deleted here before the database
    // is closed.
    QWidget* page = shownPage();
    delete page;
    QCoreApplication::removeTranslator(&m_translator);
    QCoreApplication::removeTranslator(&m_qtTranslator);
    DatabaseFile::close();
    delete m_context;
    delete ui;
}

// Reading the settings is part of the start; the window keeps its name for
// its callers.
void HMQR5800::LoadSystemSet()
{
    StartUp::loadSettings(*m_context);
}

void HMQR5800::InitStatusBar()
{
    m_noticeLabel = new QLabel(this);
    m_noticeLabel->setObjectName(QStringLiteral("label_Notice"));
    m_noticeLabel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    m_noticeLabel->setTextFormat(Qt::RichText);
    m_noticeLabel->setOpenExternalLinks(true);
    statusBar()->addPermanentWidget(m_noticeLabel);

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("label_PageTitle"));
    m_titleLabel->setMinimumSize(100, 20);
    m_clockLabel = new QLabel(this);
    m_clockLabel->setObjectName(QStringLiteral("label_Clock"));
    m_clockLabel->setMinimumSize(200, 20);
    m_userLabel = new QLabel(this);
    m_userLabel->setObjectName(QStringLiteral("label_User"));
    m_userLabel->setMinimumSize(200, 20);
    statusBar()->addWidget(m_titleLabel);
    statusBar()->addWidget(m_clockLabel);
    statusBar()->addWidget(m_userLabel);
    retranslateStatusBar();

    m_clockTimer = new QTimer(this);
    connect(m_clockTimer, &QTimer::timeout, this, &HMQR5800::TimeUpdate_slots);
    m_clockTimer->start(kClockPeriod);
}

void HMQR5800::retranslateStatusBar()
{
    // Each label is null until InitStatusBar, so this may run before it; the page title is
    // refreshed only while a page is shown.
    if (m_noticeLabel)
        m_noticeLabel->setText(tr("HMQR5800 开发组 版权所有 ") + m_context->Version);
    if (m_userLabel)
        m_userLabel->setText(tr("当前用户为：") + m_context->CurrentUser.Name);
    if (m_titleLabel && m_page != kNoPage)
        m_titleLabel->setText(pageTitle(m_page));
}

// Like the settings, the log clean-up lives with the start.
void HMQR5800::CleanLogFiles()
{
    StartUp::cleanLogFiles();
}

void HMQR5800::TimeUpdate_slots()
{
    if (m_clockLabel)
        m_clockLabel->setText(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

void HMQR5800::BackupTimer_slots()
{
    if (!m_context->AutoBackup)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    // An invalid BackupTime (no backup yet) backs up at the first check; with BackupCycle 7, a
    // backup made three days ago returns here until four more days pass.
    if (m_context->BackupTime.isValid() && now < m_context->BackupTime.addDays(m_context->BackupCycle))
        return;
    Tool::ensureAppName();
    QString target;
    QString why;
    QString note;
    const DatabaseBackup::Result result = DatabaseBackup::copy(m_context->BackupPath, &target, &why, &note);
    // One entry when backups start to fail or fail another way, not one
    // every check.
    const bool newFailure = result != m_backupFailure;
    m_backupFailure = result;
    switch (result) {
    case DatabaseBackup::Result::FolderMissing:
        if (newFailure)
            AuditedChange::noteLogged(m_context->CurrentUser.Name, tr("系统设置"), tr("数据库备份失败：路径不存在"));
        return;
    case DatabaseBackup::Result::Failed:
        qDebug().noquote() << "备份失败！" << why;
        if (newFailure)
            AuditedChange::noteLogged(m_context->CurrentUser.Name, tr("系统设置"), tr("数据库备份失败：%1").arg(why));
        return;
    case DatabaseBackup::Result::Done:
        qDebug() << "路径为：" << target;
        if (!note.isEmpty())
            qWarning().noquote() << note;
        // The round trip through the stored format drops milliseconds, so the time kept in memory
        // equals the one written to the settings.
        m_context->BackupTime = QDateTime::fromString(now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                                      QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        // A failed write is only reported to the debug log; the time in memory is already updated,
        // so the next backup still waits a full cycle.
        if (!Tool::modifySystemSet(QStringLiteral("BackupTime"),
                                   m_context->BackupTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))))
            qDebug() << "写入失败！";
        return;
    }
}

void HMQR5800::LockScreenTimer_slots()
{
    // Whole seconds against minutes: LockScreenTime 5 gives 300, so 300 idle seconds keep the
    // screen open and 301 lock it; a negative setting counts as 0.
    const quint64 idleSeconds = quint64(IdleSource::instance().idleMilliseconds()) / 1000;
    const quint64 limit = quint64(qMax(0, m_context->LockScreenTime)) * 60;
    if (limit >= idleSeconds)
        return;
    // Stopped while the lock dialog runs so later checks cannot open a second one; it restarts
    // only after the dialog is accepted.
    m_lockTimer->stop();
    LoginUser lock;
    lock.SetSystemContext(m_context, true);
    if (lock.exec() == QDialog::Accepted && !m_lockTimer->isActive())
        m_lockTimer->start(kLockPeriod);
}

// Only the start creates a missing file; here a missing file is a failure.
void HMQR5800::SQListOpen_slots()
{
    // Reopens the working file with the program's key after the settings page closed it; a failure
    // only warns.
    if (!DatabaseFile::open(DatabaseBackup::workingFile(), DatabaseKey::value()))
        Prompt::instance().information(this, tr("警告"), tr("打开数据库失败！"));
}

void HMQR5800::SQListClose_slots()
{
    DatabaseFile::close();
}

void HMQR5800::Language_slots(QString language)
{
    // Only the window's own widgets, the status bar and a shown SystemSet page are retranslated;
    // other pages keep their texts until rebuilt.
    Translations::install(m_translator, m_qtTranslator, language);
    ui->retranslateUi(this);
    retranslateStatusBar();
    if (auto* systemSet = qobject_cast<SystemSet*>(shownPage()))
        systemSet->Retranslate();
}

void HMQR5800::closeEvent(QCloseEvent* event)
{
    if (Prompt::instance().question(this, tr("退出"), tr("确认退出程序？"), QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::NoButton)
        == QMessageBox::Yes) {
        // Clears the page before the window goes; a busy device page refuses and stays until the
        // destructor deletes it.
        SwitchPage(kNoPage);
        event->accept();
    } else {
        event->ignore();
    }
}

QWidget* HMQR5800::shownPage() const
{
    return m_pageWidget;
}

QString HMQR5800::pageTitle(int page) const
{
    switch (page) {
    case 0: return tr("系统设置");
    case 1: return tr("通道参数");
    case 2: return tr("采集设备");
    case 3: return tr("温场设备");
    case 4: return tr("温度标准");
    case 5: return tr("验证设备");
    case 6: return tr("用户添加");
    case 7: return tr("用户查询");
    case 8: return tr("查看审计日志");
    case 9: return tr("布点图");
    case 11: return tr("验证报告");
    case 12: return tr("验前报告");
    case 13: return tr("验后报告");
    // Page 10 and any number without a builder get no title.
    default: return QString();
    }
}

// One row per page the window can show: the page number and how to build it.
// A page missing here cannot be shown (its subsystem is not built yet).
const QMap<int, HMQR5800::PageBuilder>& HMQR5800::pageBuilders()
{
    // Built once on first use; each builder takes the window, so the same table serves every
    // switch, and page 10 has no entry.
    static const QMap<int, PageBuilder> builders = {
        {0,
         [](HMQR5800& window) -> QWidget* {
             auto* page = new SystemSet();
             // Only the settings page reports back: its signals reopen or close the database and
             // change the language of the whole window.
             connect(page, &SystemSet::SQListOpen_signals, &window, &HMQR5800::SQListOpen_slots);
             connect(page, &SystemSet::SQListClose_signals, &window, &HMQR5800::SQListClose_slots);
             connect(page, &SystemSet::Language_signals, &window, &HMQR5800::Language_slots);
             window.addPage(page);
             page->SetSystemContext(window.m_context);
             return page;
         }},
        {1, [](HMQR5800& w) { return buildPage<ChannelConfig>(w, &HMQR5800::addPage, w.m_context); }},
        {2, [](HMQR5800& w) { return buildPage<AcquisitionDevice>(w, &HMQR5800::addPage, w.m_context); }},
        {3, [](HMQR5800& w) { return buildPage<ThermalField>(w, &HMQR5800::addPage, w.m_context); }},
        {4, [](HMQR5800& w) { return buildPage<TempCriteria>(w, &HMQR5800::addPage, w.m_context); }},
        {5, [](HMQR5800& w) { return buildPage<VerifyDevice>(w, &HMQR5800::addPage, w.m_context); }},
        {6, [](HMQR5800& w) { return buildPage<UserAdd>(w, &HMQR5800::addPage, w.m_context); }},
        {7, [](HMQR5800& w) { return buildPage<UserQuery>(w, &HMQR5800::addPage, w.m_context); }},
        {8, [](HMQR5800& w) { return buildPage<ViewLog>(w, &HMQR5800::addPage, w.m_context); }},
        {9, [](HMQR5800& w) { return buildPage<Layout>(w, &HMQR5800::addPage, w.m_context); }},
        {11, [](HMQR5800& w) { return buildPage<VerificationReport>(w, &HMQR5800::addPage, w.m_context); }},
        {12, [](HMQR5800& w) { return buildPage<PriorCalibrationReport>(w, &HMQR5800::addPage, w.m_context); }},
        {13, [](HMQR5800& w) { return buildPage<PosterioriCalibrationReport>(w, &HMQR5800::addPage, w.m_context); }},
    };
    return builders;
}

void HMQR5800::addPage(QWidget* page)
{
    ui->verticalLayout_Widget->addWidget(page);
}

// An unknown number is refused before anything changes, and a device page whose test runs keeps
// its place; only then is the old page removed and deleted and m_pageWidget cleared, so it never
// points at a deleted page.
void HMQR5800::SwitchPage(int page)
{
    if (page == m_page)
        return;
    const auto& builders = pageBuilders();
    if (page != kNoPage && !builders.contains(page))
        return;
    if (!testIdle(shownPage()))
        return;

    QSpacerItem* spacer = ui->verticalSpacer_Page;
    // The spacer is expanded whenever a page is left and shrunk to nothing once a new one is
    // built, so an empty area is filled by it: going from page 2 to kNoPage leaves it at 20 by 20,
    // expanding.
    if (m_page != kNoPage)
        spacer->changeSize(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    // Every built page is below 14, so kNoPage keeps the last title.
    if (page < 14 && m_titleLabel)
        m_titleLabel->setText(pageTitle(page));

    if (QWidget* old = shownPage()) {
        ui->verticalLayout_Widget->removeWidget(old);
        delete old;
    }
    m_pageWidget = nullptr;

    if (page == kNoPage) {
        m_page = kNoPage;
        return;
    }

    // The builder adds the page to the layout itself and returns it.
    m_pageWidget = builders.value(page)(*this);
    spacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    ui->verticalLayout_Widget->invalidate();
    m_page = page;
}

bool HMQR5800::CheckRight(bool right)
{
    if (!right)
        Prompt::instance().information(this, tr("警告"), tr("当前用户没有权限使用该功能！"));
    // Returns the right unchanged, warning only when it is false, so it can be used directly in a
    // condition.
    return right;
}

bool HMQR5800::VerifyUser()
{
    // Re-verification is asked only when the UserVerification setting is on; the dialog gets false
    // here and true for the screen lock.
    if (!m_context->UserVerification)
        return true;
    LoginUser check;
    check.SetSystemContext(m_context, false);
    return check.exec() == QDialog::Accepted;
}

bool HMQR5800::permitted(Right right)
{
    // Right points at a bool member of the user record and null needs no right; with AddUser
    // false, &Tool::Struct_UesrManagement::AddUser warns and never asks for the password again.
    if (right && !CheckRight(m_context->CurrentUser.*right))
        return false;
    return VerifyUser();
}

void HMQR5800::connectRibbon()
{
    // One row per ribbon button; a button left out of this table does nothing when clicked.
    const std::pair<QToolButton*, void (HMQR5800::*)()> buttons[] = {
        {ui->toolButton_SystemSet, &HMQR5800::pt_SystemSet_clicked},
        {ui->toolButton_ChannelConfig, &HMQR5800::pt_ChannelConfig_clicked},
        {ui->toolButton_AcquisitionDevice, &HMQR5800::pt_AcquisitionDevice_clicked},
        {ui->toolButton_ThermalField, &HMQR5800::pt_ThermalField_clicked},
        {ui->toolButton_TempCriteria, &HMQR5800::pt_TempCriteria_clicked},
        {ui->toolButton_VerifyDevice, &HMQR5800::pt_VerifyDevice_clicked},
        {ui->toolButton_Layout, &HMQR5800::pt_Layout_clicked},
        {ui->toolButton_Parameters, &HMQR5800::pt_Parameters_clicked},
        {ui->toolButton_PriorCalibration, &HMQR5800::pt_PriorCalibration_clicked},
        {ui->toolButton_PosterioriCalibration, &HMQR5800::pt_PosterioriCalibration_clicked},
        {ui->toolButton_VerificationReport, &HMQR5800::pt_VerificationReport_clicked},
        {ui->toolButton_PriorCalibrationReport, &HMQR5800::pt_PriorCalibrationReport_clicked},
        {ui->toolButton_PosterioriCalibrationReport, &HMQR5800::pt_PosterioriCalibrationReport_clicked},
        {ui->toolButton_UserAdd, &HMQR5800::pt_UserAdd_clicked},
        {ui->toolButton_UserQuery, &HMQR5800::pt_UserQuery_clicked},
        {ui->toolButton_UserModify, &HMQR5800::pt_UserModify_clicked},
        {ui->toolButton_UserDelete, &HMQR5800::pt_UserDelete_clicked},
        {ui->toolButton_ViewLog, &HMQR5800::pt_ViewLog_clicked},
        {ui->toolButton_DownloadLog, &HMQR5800::pt_DownloadLog_clicked},
        {ui->toolButton_Help, &HMQR5800::pt_Help_clicked},
        {ui->toolButton_Message, &HMQR5800::pt_Message_clicked},
        {ui->toolButton_AboutUs, &HMQR5800::pt_AboutUs_clicked},
    };
    for (const auto& button : buttons)
        connect(button.first, &QToolButton::clicked, this, button.second);
}

bool HMQR5800::calibrationReady()
{
    QString missing;
    // Checked in this order, and only the first missing device is reported.
    if (m_context->ConnectedDevices.isEmpty())
        missing = tr("请选择采集设备！");
    else if (!m_context->FieldDevice.ConnectState)
        missing = tr("请选择温场设备！");
    else if (!m_context->CriteriaDevice.ConnectState)
        missing = tr("请选择温度标准！");
    if (missing.isEmpty())
        return true;
    Prompt::instance().information(this, tr("警告"), missing);
    return false;
}

void HMQR5800::pt_SystemSet_clicked()
{
    if (permitted(nullptr))
        SwitchPage(0);
}

void HMQR5800::pt_ChannelConfig_clicked()
{
    if (permitted(nullptr))
        SwitchPage(1);
}

void HMQR5800::pt_AcquisitionDevice_clicked()
{
    if (permitted(nullptr))
        SwitchPage(2);
}

void HMQR5800::pt_ThermalField_clicked()
{
    if (permitted(nullptr))
        SwitchPage(3);
}

void HMQR5800::pt_TempCriteria_clicked()
{
    if (permitted(nullptr))
        SwitchPage(4);
}

void HMQR5800::pt_VerifyDevice_clicked()
{
    if (permitted(nullptr))
        SwitchPage(5);
}

void HMQR5800::pt_Layout_clicked()
{
    if (permitted(nullptr))
        SwitchPage(9);
}

namespace {
// A chain dialog has no parent, so only application modality keeps the main
// window (pages, ribbon, backup, restore, close) out of reach while it runs;
// the dialogs it opens in turn are application-modal as well. True when it
// was accepted.
bool runModal(QDialog& dialog)
{
    dialog.setWindowModality(Qt::ApplicationModal);
    return dialog.exec() == QDialog::Accepted;
}
} // namespace

void HMQR5800::pt_Parameters_clicked()
{
    if (!permitted(&Tool::Struct_UesrManagement::Parameters))
        return;
    // The embedded page is cleared before the chain, and each dialog must be accepted for the next
    // to open.
    SwitchPage(kNoPage);
    ParametersMode mode;
    mode.SetSystemContext(m_context);
    if (!runModal(mode))
        return;
    ParametersChannel channels;
    channels.SetSystemContext(m_context);
    if (!runModal(channels))
        return;
    const QString chosen = m_context->VerificationMode;
    // The chosen mode is matched against the translated words, so a value none of the three
    // matches opens no third dialog.
    if (chosen == tr("导入")) {
        ParametersImport import;
        import.SetSystemContext(m_context);
        runModal(import);
    } else if (chosen == tr("脱机")) {
        ParametersDisconnection offline;
        offline.SetSystemContext(m_context);
        runModal(offline);
    } else if (chosen == tr("在线")) {
        ParametersOnLine online;
        online.SetSystemContext(m_context);
        runModal(online);
    }
}

void HMQR5800::pt_PriorCalibration_clicked()
{
    if (!permitted(&Tool::Struct_UesrManagement::PriorCalibration))
        return;
    SwitchPage(kNoPage);
    if (!calibrationReady())
        return;
    PriorIndex index;
    // The same index dialog starts both calibrations, given 0 here and 1 in
    // pt_PosterioriCalibration_clicked.
    index.SetSystemContext(m_context, 0);
    if (!runModal(index))
        return;
    ChannelConfirm channels;
    channels.SetSystemContext(m_context);
    if (!runModal(channels))
        return;
    PriorCalibration calibration;
    calibration.SetSystemContext(m_context);
    runModal(calibration);
}

void HMQR5800::pt_PosterioriCalibration_clicked()
{
    if (!permitted(&Tool::Struct_UesrManagement::PosterioriCalibration))
        return;
    SwitchPage(kNoPage);
    if (!calibrationReady())
        return;
    PriorIndex index;
    index.SetSystemContext(m_context, 1);
    if (!runModal(index))
        return;
    // Unlike the chain above, this one adds PosterioriIndex and uses ChannelSet in place of
    // ChannelConfirm; both end in PriorCalibration.
    PosterioriIndex limits;
    limits.SetSystemContext(m_context);
    if (!runModal(limits))
        return;
    ChannelSet channels;
    channels.SetSystemContext(m_context);
    if (!runModal(channels))
        return;
    PriorCalibration calibration;
    calibration.SetSystemContext(m_context);
    runModal(calibration);
}

void HMQR5800::pt_VerificationReport_clicked()
{
    if (!permitted(&Tool::Struct_UesrManagement::VerificationReport))
        return;
    SwitchPage(11);
    // SwitchPage may refuse while a device test runs, so the viewing is logged only when the
    // report page is really shown.
    if (m_page == 11)
        AuditedChange::noteShown(this, m_context->CurrentUser.Name, tr("报告管理"), tr("查看验证报告"));
}

void HMQR5800::pt_PriorCalibrationReport_clicked()
{
    if (!permitted(&Tool::Struct_UesrManagement::PriorReport))
        return;
    SwitchPage(12);
    if (m_page == 12)
        AuditedChange::noteShown(this, m_context->CurrentUser.Name, tr("报告管理"), tr("查看验前报告"));
}

void HMQR5800::pt_PosterioriCalibrationReport_clicked()
{
    if (!permitted(&Tool::Struct_UesrManagement::PosterioriReport))
        return;
    SwitchPage(13);
    if (m_page == 13)
        AuditedChange::noteShown(this, m_context->CurrentUser.Name, tr("报告管理"), tr("查看验后报告"));
}

void HMQR5800::pt_UserAdd_clicked()
{
    if (permitted(&Tool::Struct_UesrManagement::AddUser))
        SwitchPage(6);
}

void HMQR5800::pt_UserQuery_clicked()
{
    if (permitted(&Tool::Struct_UesrManagement::QueryUser))
        SwitchPage(7);
}

void HMQR5800::pt_UserModify_clicked()
{
    if (!permitted(&Tool::Struct_UesrManagement::ModifyUser))
        return;
    // Modify works on the selection of a shown UserQuery page; otherwise the user is warned and
    // the query page is opened to choose from.
    if (auto* userQuery = qobject_cast<UserQuery*>(shownPage())) {
        userQuery->ModifySelected();
        return;
    }
    Prompt::instance().information(this, tr("警告"), tr("请先选择需要修改的用户!"));
    SwitchPage(7);
}

void HMQR5800::pt_UserDelete_clicked()
{
    if (!permitted(&Tool::Struct_UesrManagement::DeleteUser))
        return;
    if (auto* userQuery = qobject_cast<UserQuery*>(shownPage())) {
        userQuery->DeleteSelected();
        return;
    }
    Prompt::instance().information(this, tr("警告"), tr("请先选择需要删除的用户!"));
    SwitchPage(7);
}

void HMQR5800::pt_ViewLog_clicked()
{
    if (permitted(&Tool::Struct_UesrManagement::ViewLog))
        SwitchPage(8);
}

void HMQR5800::pt_DownloadLog_clicked()
{
    if (!permitted(&Tool::Struct_UesrManagement::DownloadLog))
        return;
    // Export needs the log page shown; from any other page that page is opened instead.
    if (auto* viewLog = qobject_cast<ViewLog*>(shownPage())) {
        viewLog->ExportLogPdf();
        return;
    }
    Prompt::instance().information(this, tr("警告"), tr("请先选择需要下载的日志!"));
    SwitchPage(8);
}

void HMQR5800::pt_Help_clicked()
{
    const QString file = QStringLiteral("./help.chm");
    // The path is relative to the current directory; each result other than Opened tells the user
    // why.
    switch (HelpLauncher::instance().open(file)) {
    case HelpLauncher::Result::Opened:
        break;
    case HelpLauncher::Result::FileMissing:
        Prompt::instance().information(this, tr("提示"), tr("帮助文件不存在：") + file);
        break;
    case HelpLauncher::Result::NoViewer:
        Prompt::instance().information(this, tr("提示"), tr("没有可以打开帮助文件的程序：") + file);
        break;
    }
}

void HMQR5800::pt_Message_clicked()
{
    // Message and AboutUs open without permitted(), so they need no right or re-verification.
    Message dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.exec();
}

void HMQR5800::pt_AboutUs_clicked()
{
    AboutUs dialog;
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setVersion(m_context->Version);
    dialog.exec();
}
