#include "HMQR5800.h"

#include "AboutUs.h"
#include "CipherDriver.h"
#include "DatabaseBackup.h"
#include "DatabaseFile.h"
#include "DatabaseKey.h"
#include "ExitHook.h"
#include "FirstRun.h"
#include "HelpLauncher.h"
#include "IdleSource.h"
#include "Login.h"
#include "LoginUser.h"
#include "Message.h"
#include "ParametersChannel.h"
#include "ParametersDisconnection.h"
#include "ParametersImport.h"
#include "ParametersMode.h"
#include "ParametersOnLine.h"
#include "PasswordRule.h"
#include "Pictures.h"
#include "Prompt.h"
#include "SystemContext.h"
#include "SystemSet.h"
#include "Translations.h"
#include "UserAdd.h"
#include "UserQuery.h"
#include "ViewLog.h"
#include "ui_HMQR5800.h"

#include <QCloseEvent>
#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QSplashScreen>
#include <QStatusBar>
#include <QThread>
#include <QTimer>

namespace {
constexpr int kNoPage = 100;
constexpr int kClockPeriod = 1000;
constexpr int kBackupPeriod = 300000;
constexpr int kLockPeriod = 10000;
const char* const kAdminPasswordVariable = "HMQR5800_ADMIN_PASSWORD";
}

HMQR5800::HMQR5800(QWidget* parent)
    : QMainWindow(parent)
    , ui(new Ui::HMQR5800Class)
{
    Pictures::init();
    ui->setupUi(this);
    connectRibbon();

    QSplashScreen splash(QPixmap(QStringLiteral(":/HMQR5800/Image/Open.png")));
    splash.show();
    QCoreApplication::processEvents();
    QThread::msleep(2000);

    m_context = new SystemContext();

    if (!openDatabase()) {
        Prompt::instance().information(this, tr("警告"), tr("打开数据库失败！"));
        ExitHook::exitProgram(0);
        return;
    }
    LoadSystemSet();
    Translations::install(m_translator, m_context->SystemLanguage);
    ui->retranslateUi(this);
    markUnavailable();
    splash.hide();

    if (m_databaseCreated && !createAdministrator())
        return;

    Login login;
    login.SetSystemContext(m_context);
    if (login.exec() != QDialog::Accepted)
        return;  // the dialog has ended the program; only a replaced exit hook comes back

    Tool::writeAuditLog(m_context->CurrentUser.Name, tr("用户登录"), tr("用户登录:") + m_context->CurrentUser.Name);
    CleanLogFiles();
    InitStatusBar();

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
    if (m_context && !m_context->CurrentUser.Name.isEmpty())
        Tool::writeAuditLog(m_context->CurrentUser.Name, tr("用户退出"),
                            tr("用户退出软件:") + m_context->CurrentUser.Name);
    QWidget* page = shownPage();
    delete page;
    QCoreApplication::removeTranslator(&m_translator);
    DatabaseFile::close();
    delete m_context;
    delete ui;
}

bool HMQR5800::openDatabase()
{
    CipherDriver::registerDriver();
    const QString key = DatabaseKey::value();
    if (key.isEmpty())
        return false;
    const QString file = DatabaseBackup::workingFile();
    if (QFile::exists(file))
        return DatabaseFile::open(file, key);
    // A new file takes the working name only once it holds the default
    // account: a first start that is killed before would otherwise leave a
    // database without a user, which no later start could log in to.
    const QString fresh = newDatabaseFile();
    QFile::remove(fresh);
    if (!DatabaseFile::create(fresh, key))
        return false;
    m_databaseCreated = true;
    return DatabaseFile::open(fresh, key);
}

QString HMQR5800::newDatabaseFile()
{
    return DatabaseBackup::workingFile() + QStringLiteral(".first");
}

// A new database holds no user; the default account gets its password from
// the installer's environment or from the first-run dialog. Only then does
// the new file become the working database; leaving the dialog removes it,
// so that the next start asks again.
bool HMQR5800::createAdministrator()
{
    QString password = qEnvironmentVariable(kAdminPasswordVariable);
    if (!password.isEmpty() && !PasswordRule::acceptable(password)) {
        Prompt::instance().warning(this, tr("警告"), tr("环境变量HMQR5800_ADMIN_PASSWORD中的密码不符合要求！"));
        password.clear();
    }
    if (password.isEmpty()) {
        FirstRun dialog;
        if (dialog.exec() == QDialog::Accepted)
            password = dialog.password();
    }
    const QString fresh = newDatabaseFile();
    if (password.isEmpty() || !Tool::addUesrManagement(FirstRun::administrator(password))) {
        DatabaseFile::close();
        QFile::remove(fresh);
        if (!password.isEmpty())
            Prompt::instance().warning(this, tr("警告"), tr("创建默认用户失败！"));
        ExitHook::exitProgram(0);
        return false;
    }
    Tool::writeAuditLog(QStringLiteral("Admin"), tr("用户管理"), tr("添加用户：") + QStringLiteral("Admin"));
    DatabaseFile::close();
    const QString file = DatabaseBackup::workingFile();
    if (!QFile::rename(fresh, file) || !DatabaseFile::open(file, DatabaseKey::value())) {
        QFile::remove(fresh);
        Prompt::instance().information(this, tr("警告"), tr("打开数据库失败！"));
        ExitHook::exitProgram(0);
        return false;
    }
    return true;
}

void HMQR5800::LoadSystemSet()
{
    SystemContext& c = *m_context;
    QString text;
    bool flag = false;
    auto readText = [&](const char* key) { return Tool::getSystemSet(QString::fromLatin1(key), text); };
    auto readFlag = [&](const char* key) { return Tool::getSystemSetBool(QString::fromLatin1(key), flag); };

    if (!readText("DataAccuracy")) return;
    c.DataAccuracy = text.toInt();
    if (!readText("LockScreenTime")) return;
    c.LockScreenTime = text.toInt();
    if (!readText("SystemLanguage")) return;
    c.SystemLanguage = text;
    if (!readText("CorporateName")) return;
    c.CorporateName = text;
    if (!readFlag("UserVerification")) return;
    c.UserVerification = flag;
    if (!readFlag("AutoBackup")) return;
    c.AutoBackup = flag;
    if (!readText("BackupCycle")) return;
    c.BackupCycle = text.toInt();
    if (!readText("BackupPath")) return;
    c.BackupPath = text;
    if (!readText("BackupTime")) return;
    c.BackupTime = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd hh:mm:ss"));

    FieldConnection field;
    if (!readText("Field_Mode")) return;
    field.Mode = text;
    if (!readText("Field_COM")) return;
    field.COM = text;
    if (!readText("Field_BaudRate")) return;
    field.BaudRate = text.toInt();
    if (!readFlag("Field_TempState")) return;
    field.TempState = flag;
    if (!readText("Field_SetTemp")) return;
    field.SetTemp = text.toDouble();
    if (!readText("Field_TempUnit")) return;
    field.TempUnit = text;
    if (!readText("Field_StabilityAccuracy")) return;
    field.StabilityAccuracy = text.toDouble();
    if (!readText("Field_StabilityTime")) return;
    field.StabilityTime = text.toInt();
    c.FieldDevice = field;

    CriteriaConnection criteria;
    if (!readText("Criteria_Type")) return;
    criteria.Type = text;
    if (!readText("Criteria_COM")) return;
    criteria.COM = text;
    if (!readText("Criteria_BaudRate")) return;
    criteria.BaudRate = text.toInt();
    if (!readText("Criteria_Range")) return;
    criteria.Range = text;
    if (!readText("Criteria_Wire")) return;
    criteria.Wire = text;
    const std::pair<const char*, double CriteriaConnection::*> coefficients[] = {
        {"Criteria_R0", &CriteriaConnection::R0}, {"Criteria_A4", &CriteriaConnection::A4},
        {"Criteria_B4", &CriteriaConnection::B4}, {"Criteria_A", &CriteriaConnection::A},
        {"Criteria_B", &CriteriaConnection::B},   {"Criteria_C", &CriteriaConnection::C},
        {"Criteria_D", &CriteriaConnection::D}};
    for (const auto& coefficient : coefficients) {
        if (!readText(coefficient.first))
            return;
        criteria.*(coefficient.second) = text.toDouble();
    }
    c.CriteriaDevice = criteria;
}

void HMQR5800::InitStatusBar()
{
    auto* notice = new QLabel(this);
    notice->setFrameStyle(QFrame::Box | QFrame::Sunken);
    notice->setTextFormat(Qt::RichText);
    notice->setOpenExternalLinks(true);
    notice->setText(tr("HMQR5800 开发组 版权所有 ") + m_context->Version);
    statusBar()->addPermanentWidget(notice);

    m_titleLabel = new QLabel(this);
    m_titleLabel->setObjectName(QStringLiteral("label_PageTitle"));
    m_titleLabel->setMinimumSize(100, 20);
    m_clockLabel = new QLabel(this);
    m_clockLabel->setObjectName(QStringLiteral("label_Clock"));
    m_clockLabel->setMinimumSize(200, 20);
    auto* user = new QLabel(this);
    user->setObjectName(QStringLiteral("label_User"));
    user->setMinimumSize(200, 20);
    user->setText(tr("当前用户为：") + m_context->CurrentUser.Name);
    statusBar()->addWidget(m_titleLabel);
    statusBar()->addWidget(m_clockLabel);
    statusBar()->addWidget(user);

    m_clockTimer = new QTimer(this);
    connect(m_clockTimer, &QTimer::timeout, this, &HMQR5800::TimeUpdate_slots);
    m_clockTimer->start(kClockPeriod);
}

void HMQR5800::CleanLogFiles()
{
    const QDate today = QDate::currentDate();
    const QDir dir(QStringLiteral("."));
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.log")},
                                                  QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        const QString base = file.completeBaseName();
        if (!base.startsWith(QStringLiteral("log_")))
            continue;
        const QDate date = QDate::fromString(base.mid(4), QStringLiteral("yyyy-MM-dd"));
        const qint64 age = date.isValid() ? date.daysTo(today) : 0;
        if (age > 31)
            QFile::remove(QStringLiteral("./") + file.fileName());
    }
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
    if (m_context->BackupTime.isValid() && now < m_context->BackupTime.addDays(m_context->BackupCycle))
        return;
    Tool::ensureAppName();
    QString target;
    switch (DatabaseBackup::copy(m_context->BackupPath, &target)) {
    case DatabaseBackup::Result::FolderMissing:
        // One entry when the folder goes missing, not one every check.
        if (!m_backupFolderMissing)
            Tool::writeAuditLog(m_context->CurrentUser.Name, tr("系统设置"), tr("数据库备份失败：路径不存在"));
        m_backupFolderMissing = true;
        return;
    case DatabaseBackup::Result::Failed:
        m_backupFolderMissing = false;
        qDebug() << "备份失败！";
        return;
    case DatabaseBackup::Result::Done:
        m_backupFolderMissing = false;
        qDebug() << "路径为：" << target;
        m_context->BackupTime = QDateTime::fromString(now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")),
                                                      QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (!Tool::modifySystemSet(QStringLiteral("BackupTime"),
                                   m_context->BackupTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))))
            qDebug() << "写入失败！";
        return;
    }
}

void HMQR5800::LockScreenTimer_slots()
{
    const quint64 idleSeconds = quint64(IdleSource::instance().idleMilliseconds()) / 1000;
    const quint64 limit = quint64(qMax(0, m_context->LockScreenTime)) * 60;
    if (limit >= idleSeconds)
        return;
    m_lockTimer->stop();
    LoginUser lock;
    lock.SetSystemContext(m_context, true);
    if (lock.exec() == QDialog::Accepted && !m_lockTimer->isActive())
        m_lockTimer->start(kLockPeriod);
}

// Only the start creates a missing file; here a missing file is a failure.
void HMQR5800::SQListOpen_slots()
{
    if (!DatabaseFile::open(DatabaseBackup::workingFile(), DatabaseKey::value()))
        Prompt::instance().information(this, tr("警告"), tr("打开数据库失败！"));
}

void HMQR5800::SQListClose_slots()
{
    DatabaseFile::close();
}

void HMQR5800::Language_slots(QString language)
{
    Translations::install(m_translator, language);
    ui->retranslateUi(this);
    markUnavailable();
    if (auto* systemSet = qobject_cast<SystemSet*>(shownPage()))
        systemSet->Retranslate();
}

void HMQR5800::closeEvent(QCloseEvent* event)
{
    if (Prompt::instance().question(this, tr("退出"), tr("确认退出程序？"), QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::NoButton)
        == QMessageBox::Yes) {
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
    default: return QString();
    }
}

// One row per page the window can show: the page number and how to build it.
// A page missing here cannot be shown (its subsystem is not built yet).
const QMap<int, HMQR5800::PageBuilder>& HMQR5800::pageBuilders()
{
    static const QMap<int, PageBuilder> builders = {
        {0,
         [](HMQR5800& window) -> QWidget* {
             auto* page = new SystemSet();
             connect(page, &SystemSet::SQListOpen_signals, &window, &HMQR5800::SQListOpen_slots);
             connect(page, &SystemSet::SQListClose_signals, &window, &HMQR5800::SQListClose_slots);
             connect(page, &SystemSet::Language_signals, &window, &HMQR5800::Language_slots);
             window.addPage(page);
             page->SetSystemContext(window.m_context);
             return page;
         }},
        {6,
         [](HMQR5800& window) -> QWidget* {
             auto* page = new UserAdd();
             window.addPage(page);
             page->SetSystemContext(window.m_context);
             return page;
         }},
        {7,
         [](HMQR5800& window) -> QWidget* {
             auto* page = new UserQuery();
             window.addPage(page);
             page->SetSystemContext(window.m_context);
             return page;
         }},
        {8,
         [](HMQR5800& window) -> QWidget* {
             auto* page = new ViewLog();
             window.addPage(page);
             page->SetSystemContext(window.m_context);
             return page;
         }},
    };
    return builders;
}

void HMQR5800::addPage(QWidget* page)
{
    ui->verticalLayout_Widget->addWidget(page);
}

void HMQR5800::SwitchPage(int page)
{
    if (page == m_page)
        return;
    const auto& builders = pageBuilders();
    if (page != kNoPage && !builders.contains(page))
        return;

    QSpacerItem* spacer = ui->verticalSpacer_Page;
    if (m_page != kNoPage)
        spacer->changeSize(20, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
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

    m_pageWidget = builders.value(page)(*this);
    spacer->changeSize(0, 0, QSizePolicy::Minimum, QSizePolicy::Minimum);
    ui->verticalLayout_Widget->invalidate();
    m_page = page;
}

bool HMQR5800::CheckRight(bool right)
{
    if (!right)
        Prompt::instance().information(this, tr("警告"), tr("当前用户没有权限使用该功能！"));
    return right;
}

bool HMQR5800::VerifyUser()
{
    if (!m_context->UserVerification)
        return true;
    LoginUser check;
    check.SetSystemContext(m_context, false);
    return check.exec() == QDialog::Accepted;
}

bool HMQR5800::permitted(Right right)
{
    if (right && !CheckRight(m_context->CurrentUser.*right))
        return false;
    return VerifyUser();
}

void HMQR5800::connectRibbon()
{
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

// The register, run, report and calibration pages come with their own
// subsystems; until then their buttons say so instead of doing nothing.
void HMQR5800::markUnavailable()
{
    const QList<QToolButton*> unavailable = {
        ui->toolButton_ChannelConfig,
        ui->toolButton_AcquisitionDevice,
        ui->toolButton_ThermalField,
        ui->toolButton_TempCriteria,
        ui->toolButton_VerifyDevice,
        ui->toolButton_Layout,
        ui->toolButton_PriorCalibration,
        ui->toolButton_PosterioriCalibration,
        ui->toolButton_VerificationReport,
        ui->toolButton_PriorCalibrationReport,
        ui->toolButton_PosterioriCalibrationReport,
    };
    for (QToolButton* button : unavailable) {
        button->setEnabled(false);
        button->setToolTip(tr("该功能尚未提供"));
    }
}

bool HMQR5800::calibrationReady()
{
    QString missing;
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

void HMQR5800::pt_Parameters_clicked()
{
    if (!permitted(&Tool::Struct_UesrManagement::Parameters))
        return;
    SwitchPage(kNoPage);
    ParametersMode mode;
    mode.SetSystemContext(m_context);
    mode.setWindowModality(Qt::WindowModal);
    if (mode.exec() != QDialog::Accepted)
        return;
    ParametersChannel channels;
    channels.SetSystemContext(m_context);
    channels.setWindowModality(Qt::WindowModal);
    if (channels.exec() != QDialog::Accepted)
        return;
    const QString chosen = m_context->VerificationMode;
    if (chosen == tr("导入")) {
        ParametersImport import;
        import.SetSystemContext(m_context);
        import.setWindowModality(Qt::WindowModal);
        import.exec();
    } else if (chosen == tr("脱机")) {
        ParametersDisconnection offline;
        offline.SetSystemContext(m_context);
        offline.setWindowModality(Qt::WindowModal);
        offline.exec();
    } else if (chosen == tr("在线")) {
        ParametersOnLine online;
        online.SetSystemContext(m_context);
        online.setWindowModality(Qt::WindowModal);
        online.exec();
    }
}

// The dialogs of both calibration chains belong to the calibration subsystem.
void HMQR5800::pt_PriorCalibration_clicked()
{
    if (!permitted(&Tool::Struct_UesrManagement::PriorCalibration))
        return;
    SwitchPage(kNoPage);
    calibrationReady();
}

void HMQR5800::pt_PosterioriCalibration_clicked()
{
    if (!permitted(&Tool::Struct_UesrManagement::PosterioriCalibration))
        return;
    SwitchPage(kNoPage);
    calibrationReady();
}

void HMQR5800::pt_VerificationReport_clicked()
{
    if (!permitted(&Tool::Struct_UesrManagement::VerificationReport))
        return;
    SwitchPage(11);
    if (m_page == 11)
        Tool::writeAuditLog(m_context->CurrentUser.Name, tr("报告管理"), tr("查看验证报告"));
}

void HMQR5800::pt_PriorCalibrationReport_clicked()
{
    if (!permitted(&Tool::Struct_UesrManagement::PriorReport))
        return;
    SwitchPage(12);
    if (m_page == 12)
        Tool::writeAuditLog(m_context->CurrentUser.Name, tr("报告管理"), tr("查看验前报告"));
}

void HMQR5800::pt_PosterioriCalibrationReport_clicked()
{
    if (!permitted(&Tool::Struct_UesrManagement::PosterioriReport))
        return;
    SwitchPage(13);
    if (m_page == 13)
        Tool::writeAuditLog(m_context->CurrentUser.Name, tr("报告管理"), tr("查看验后报告"));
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
    Message dialog;
    dialog.setWindowModality(Qt::WindowModal);
    dialog.exec();
}

void HMQR5800::pt_AboutUs_clicked()
{
    AboutUs dialog;
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setVersion(m_context->Version);
    dialog.exec();
}
