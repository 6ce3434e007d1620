#include "SystemSet.h"

#include "AuditedChange.h"
#include "DatabaseBackup.h"
#include "RestoreSwap.h"
#include "DatabaseFile.h"
#include "DatabaseKey.h"
#include "ExitHook.h"
#include "Prompt.h"
#include "QWaiting.h"
#include "SystemContext.h"
#include "Tool.h"
#include "ui_SystemSet.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpressionValidator>

#include <cerrno>
#include <cstring>


namespace {
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// A day; a lock after a longer idle time would not protect anything.
constexpr qlonglong kMaxLockMinutes = 1440;

// The database layer hands over the driver's words alone. SQLite's words for
// a full disk are fixed in its code, not translated, and the driver adds the
// system's reason to a write the system refused.
bool diskFull(const QString& driverWords)
{
    return driverWords.contains(QLatin1String("database or disk is full"))
           || driverWords.contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))
           || driverWords.contains(QString::fromLocal8Bit(std::strerror(EDQUOT)));
}

// What the user can do about a full disk, a line of its own, or nothing.
QString fullDiskAdvice(const QString& driverWords)
{
    if (!diskFull(driverWords))
        return QString();
    return SystemSet::tr("工作目录%1所在的磁盘已满。请在该磁盘上腾出空间后重试。")
               .arg(QFileInfo(DatabaseBackup::workingFile()).absolutePath())
           + QLatin1Char('\n');
}

// SQLite names up to a hundred pages it found broken; the first few tell
// the user enough, the log keeps them all.
QString firstLines(const QString& text)
{
    constexpr int kShown = 4;
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() <= kShown)
        return text;
    return lines.mid(0, kShown).join(QLatin1Char('\n')) + QStringLiteral("\n…");
}
}

SystemSet::SystemSet(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::SystemSet)
{
    ui->setupUi(this);
    m_info = tr("提示");
    m_warning = tr("警告");
    m_languages = QStringList{QStringLiteral("中文"), QStringLiteral("English")};
    m_accuracies = QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                               QStringLiteral("4")};
    ui->comboBox_Language->addItems(m_languages);
    ui->comboBox_DataNumber->addItems(m_accuracies);
    const QRegularExpression digits(QStringLiteral("[0-9]+$"));
    ui->lineEdit_BackupsCycle->setValidator(new QRegularExpressionValidator(digits, this));
    ui->lineEdit_LockScreenTime->setValidator(new QRegularExpressionValidator(digits, this));

    connect(ui->pushButton_Backups, &QPushButton::clicked, this, &SystemSet::pt_Backups_clicked);
    connect(ui->pushButton_Recovery, &QPushButton::clicked, this, &SystemSet::pt_Recovery_clicked);
    connect(ui->pushButton_Set, &QPushButton::clicked, this, &SystemSet::pt_Set_clicked);
    connect(ui->checkBox_AutoBackup, &QCheckBox::clicked, this, &SystemSet::pt_AutoBackup_clicked);
    connect(ui->pushButton_Select1, &QPushButton::clicked, this, &SystemSet::pt_Select1_clicked);
    m_stopper = ExitHook::addStopper([this] { stopRestore(); });
}

SystemSet::~SystemSet()
{
    ExitHook::removeStopper(m_stopper);
    stopRestore();
    delete ui;
}

void SystemSet::SetSystemContext(SystemContext* context)
{
    m_context = context;
    const SystemContext& c = *context;
    ui->checkBox_AutoBackup->setChecked(c.AutoBackup);
    ui->lineEdit_BackupsCycle->setText(QString::number(c.BackupCycle));
    ui->lineEdit_BackupPath->setText(c.BackupPath);
    ui->lineEdit_CompanyName->setText(c.CorporateName);
    ui->lineEdit_LockScreenTime->setText(QString::number(c.LockScreenTime));
    ui->comboBox_Language->setCurrentIndex(qMax(0, m_languages.indexOf(c.SystemLanguage)));
    ui->comboBox_DataNumber->setCurrentIndex(qBound(0, c.DataAccuracy, m_accuracies.size() - 1));
    ui->checkBox_Password->setChecked(c.UserVerification);
    ui->lineEdit_BackupPath->setEnabled(c.AutoBackup);

    const Tool::Struct_UesrManagement& user = c.CurrentUser;
    ui->groupBox_Backups->setEnabled(user.SQLBackups);
    ui->lineEdit_CompanyName->setEnabled(user.CompanyName);
    ui->comboBox_Language->setEnabled(user.Language);
    ui->comboBox_DataNumber->setEnabled(user.Accuracy);
    ui->checkBox_Password->setEnabled(user.LockScreen);
    ui->lineEdit_LockScreenTime->setEnabled(user.LockScreen);

    audit(tr("进入系统设置界面"));
}

void SystemSet::Retranslate()
{
    ui->retranslateUi(this);
    m_info = tr("提示");
    m_warning = tr("警告");
}

// For entries of no change of the database (the page opened, a backup
// copied): one that cannot be stored is named to the user on the page.
void SystemSet::audit(const QString& content)
{
    AuditedChange::noteShown(this, m_context->CurrentUser.Name, tr("系统设置"), content);
}

// For use inside the transaction of the store the entry records.
QString SystemSet::notStored()
{
    const QString error = Tool::lastError();
    qDebug() << "设置失败！" << error;
    if (error.isEmpty())
        return tr("设置失败！");
    return tr("设置失败！") + QLatin1Char('\n') + fullDiskAdvice(error) + tr("数据库报告：%1").arg(error);
}

bool SystemSet::auditStored(const QString& content)
{
    return Tool::appendAuditLog(m_context->CurrentUser.Name, tr("系统设置"), content);
}

void SystemSet::pt_Set_clicked()
{
    Prompt& prompt = Prompt::instance();
    const QString company = ui->lineEdit_CompanyName->text();
    const QString language = ui->comboBox_Language->currentText();
    const int accuracy = ui->comboBox_DataNumber->currentText().toInt();
    // Read wide, so that a long row of digits is refused as too long instead
    // of overflowing into 0 or some other number.
    const qlonglong typedMinutes = ui->lineEdit_LockScreenTime->text().toLongLong();
    const bool verification = ui->checkBox_Password->isChecked();
    if (typedMinutes == 0 && ui->lineEdit_LockScreenTime->text().count(QLatin1Char('0'))
                                 == ui->lineEdit_LockScreenTime->text().size()) {
        prompt.information(this, m_warning, tr("锁屏时间不能为0！"));
        return;
    }
    if (typedMinutes < 1 || typedMinutes > kMaxLockMinutes) {
        prompt.information(this, m_warning, tr("锁屏时间必须在%1到%2分钟之间！").arg(1).arg(kMaxLockMinutes));
        return;
    }
    const int lockMinutes = int(typedMinutes);

    SystemContext& c = *m_context;
    const bool languageChanged = language != c.SystemLanguage;
    QStringList changes;
    if (company != c.CorporateName)
        changes << tr("修改公司名称为：") + company;
    if (languageChanged)
        changes << tr("修改语言为：") + language;
    if (accuracy != c.DataAccuracy)
        changes << tr("修改精度为：") + QString::number(accuracy);
    if (lockMinutes != c.LockScreenTime)
        changes << tr("修改锁屏时间为：") + QString::number(lockMinutes);
    if (verification != c.UserVerification)
        changes << (verification ? tr("修改用户验证是否启用为:启用") : tr("修改用户验证是否启用为:不启用"));
    // One press, one transaction: all five rows and their entries, or none.
    const bool stored = Tool::runInTransaction([&] {
        if (!(Tool::modifySystemSet(QStringLiteral("DataAccuracy"), QString::number(accuracy))
              && Tool::modifySystemSet(QStringLiteral("LockScreenTime"), QString::number(lockMinutes))
              && Tool::modifySystemSet(QStringLiteral("SystemLanguage"), language)
              && Tool::modifySystemSet(QStringLiteral("CorporateName"), company)
              && Tool::modifySystemSetBool(QStringLiteral("UserVerification"), verification)))
            return false;
        for (const QString& change : qAsConst(changes))
            if (!auditStored(change))
                return false;
        return true;
    });
    if (!stored) {
        prompt.information(this, m_warning, notStored());
        return;
    }

    c.CorporateName = company;
    c.SystemLanguage = language;
    c.UserVerification = verification;
    c.DataAccuracy = accuracy;
    c.LockScreenTime = lockMinutes;
    if (languageChanged)
        emit Language_signals(language);
    // The Chinese box keeps its usual title; in English a success does not
    // read as a warning.
    prompt.information(this, tr("警告", "title of a success notice"), tr("设置成功！"));
}

void SystemSet::pt_AutoBackup_clicked()
{
    Prompt& prompt = Prompt::instance();
    const bool on = ui->checkBox_AutoBackup->isChecked();
    const int cycle = ui->lineEdit_BackupsCycle->text().toInt();
    if (cycle == 0) {
        ui->checkBox_AutoBackup->setChecked(!on);
        prompt.information(this, m_warning, tr("备份周期不能为0！"));
        return;
    }
    if (on && !QFileInfo(m_context->BackupPath).isDir()) {
        ui->checkBox_AutoBackup->setChecked(false);
        prompt.information(this, m_info, tr("备份路径不存在！"));
        return;
    }
    const bool stored = Tool::runInTransaction([&] {
        return Tool::modifySystemSetBool(QStringLiteral("AutoBackup"), on)
               && Tool::modifySystemSet(QStringLiteral("BackupCycle"), QString::number(cycle))
               && auditStored(on ? tr("自动数据备份开") : tr("自动数据备份关"));
    });
    if (!stored) {
        // The box shows what is stored, not what was wished for.
        ui->checkBox_AutoBackup->setChecked(m_context->AutoBackup);
        ui->lineEdit_BackupPath->setEnabled(m_context->AutoBackup);
        prompt.information(this, m_warning, notStored());
        return;
    }
    ui->lineEdit_BackupPath->setEnabled(on);
    m_context->AutoBackup = on;
    m_context->BackupCycle = cycle;
}

void SystemSet::pt_Select1_clicked()
{
    const QString folder = Prompt::instance().getExistingDirectory(this, tr("选择目录"), QStringLiteral("./"));
    if (folder.isEmpty())
        return;
    if (folder == m_context->BackupPath) {
        ui->lineEdit_BackupPath->setText(folder);
        return;
    }
    const bool stored = Tool::runInTransaction([&] {
        return Tool::modifySystemSet(QStringLiteral("BackupPath"), folder)
               && auditStored(tr("修改备份路径：") + folder);
    });
    if (!stored) {
        ui->lineEdit_BackupPath->setText(m_context->BackupPath);
        Prompt::instance().information(this, m_warning, notStored());
        return;
    }
    ui->lineEdit_BackupPath->setText(folder);
    m_context->BackupPath = folder;
}

void SystemSet::pt_Backups_clicked()
{
    Prompt& prompt = Prompt::instance();
    const QString folder = ui->lineEdit_BackupPath->text();
    if (folder.isEmpty()) {
        prompt.information(this, m_warning, tr("请选择备份路径！"));
        return;
    }
    Tool::ensureAppName();
    QString why;
    QString note;
    switch (DatabaseBackup::copy(folder, nullptr, &why, &note)) {
    case DatabaseBackup::Result::FolderMissing:
        prompt.information(this, m_info, tr("备份失败：路径不存在！"));
        return;
    case DatabaseBackup::Result::Failed:
        qDebug().noquote() << "备份失败！" << why;
        prompt.information(this, m_info, tr("备份失败！") + QLatin1Char('\n') + why);
        return;
    case DatabaseBackup::Result::Done:
        break;
    }
    const QString now = QDateTime::currentDateTime().toString(kTimeFormat);
    // The copy exists whatever happens to the time row; its entry is kept
    // even when the row cannot be stored.
    const bool timeStored = Tool::runInTransaction([&] {
        return Tool::modifySystemSet(QStringLiteral("BackupTime"), now) && auditStored(tr("手动备份数据库"));
    });
    if (timeStored)
        m_context->BackupTime = QDateTime::fromString(now, kTimeFormat);
    else
        audit(tr("手动备份数据库"));
    prompt.information(this, m_info, note.isEmpty() ? tr("备份成功！") : tr("备份成功！") + QLatin1Char('\n') + note);
}

void SystemSet::pt_Recovery_clicked()
{
    if (m_restore)
        return;
    const QString chosen =
        Prompt::instance().getOpenFileName(this, tr("选择文件"), QStringLiteral("/"), tr("Config Files (*.db3)"));
    if (chosen.isEmpty())
        return;
    m_restoreSource = chosen;
    m_restoreSource.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // A restore goes into the file the program runs on, or nowhere: a name
    // pointed at another file since the start would take it there, and
    // the next start would run on the old database all the same.
    QString notRunning;
    if (!RestoreSwap::inUse(m_running, &notRunning)) {
        qWarning().noquote() << "恢复被拒绝：" << m_restoreSource << notRunning;
        Prompt::instance().information(this, m_info, tr("恢复失败！") + QLatin1Char('\n') + notRunning);
        return;
    }
    // The copy and its whole check take about 19 s a GB: they run on a
    // worker while the page shows that it waits.
    m_waiting = new QWaiting(this);
    m_waiting->SetText(tr("正在检查备份文件，请稍等..."));
    m_waiting->setClosable(false);
    m_waiting->show();
    m_restore = std::make_unique<RestoreWorker>(m_restoreSource, DatabaseKey::value());
    connect(m_restore.get(), &QThread::finished, this, &SystemSet::restoreChecked, Qt::QueuedConnection);
    m_restore->start();
}

void SystemSet::restoreChecked()
{
    if (!m_restore)
        return;
    m_restore->wait();
    const RestoreWorker::Result result = m_restore->result();
    m_restore.reset();
    if (m_waiting) {
        m_waiting->setClosable(true);
        m_waiting->hide();
        m_waiting->deleteLater();
        m_waiting = nullptr;
    }
    QString kept;
    if (!restoreFrom(result, kept))
        return;
    Prompt::instance().information(this, m_info, tr("恢复成功！") + QLatin1Char('\n') + tr("恢复前的数据库已保存为：") + kept);
    ExitHook::exitProgram(0);
}

// Leaving the program, or the page going, while a backup is checked waits
// for the check to end; its copy goes.
void SystemSet::stopRestore()
{
    if (!m_restore)
        return;
    m_restore->wait();
    RestoreTakeIn::discard(m_restore->result().candidate);
    m_restore.reset();
}

QString SystemSet::unfitness(const QList<DatabaseLayout::Gap>& gaps, const QList<DatabaseLayout::Foreign>& foreign,
                             bool writeAheadLog)
{
    QStringList missing;
    QStringList extra;
    QStringList reordered;
    QStringList redeclared;
    QStringList declaredMore;
    for (const DatabaseLayout::Gap& gap : gaps) {
        if (gap.missing)
            missing << tr("表%1").arg(gap.table);
        if (!gap.missingColumns.isEmpty())
            missing << tr("表%1的列%2").arg(gap.table, gap.missingColumns.join(tr("、")));
        if (!gap.extraColumns.isEmpty())
            extra << tr("表%1的列%2").arg(gap.table, gap.extraColumns.join(tr("、")));
        if (gap.reordered)
            reordered << tr("表%1").arg(gap.table);
        for (const QString& index : gap.missingIndexes)
            missing << tr("索引%1（表%2）").arg(index, gap.table);
        // A clause of this version's missing names its column, or the table.
        QStringList columns = gap.redeclaredColumns;
        bool wholeTable = false;
        for (const auto& clause : gap.missingClauses) {
            wholeTable = wholeTable || clause.first.isEmpty();
            if (!clause.first.isEmpty() && !columns.contains(clause.first, Qt::CaseInsensitive))
                columns << clause.first;
        }
        if (wholeTable)
            redeclared << tr("表%1").arg(gap.table);
        if (!columns.isEmpty())
            redeclared << tr("表%1的列%2").arg(gap.table, columns.join(tr("、")));
        for (const auto& clause : gap.extraClauses)
            declaredMore << (clause.first.isEmpty() ? tr("表%1的%2").arg(gap.table, clause.second)
                                                    : tr("表%1的列%2：%3").arg(gap.table, clause.first, clause.second));
    }
    QStringList lines;
    if (!missing.isEmpty())
        lines << tr("缺少：%1").arg(missing.join(tr("；")));
    if (!extra.isEmpty())
        lines << tr("本版本没有的列：%1").arg(extra.join(tr("；")));
    if (!reordered.isEmpty())
        lines << tr("列的顺序与本版本不同：%1").arg(reordered.join(tr("；")));
    if (!redeclared.isEmpty())
        lines << tr("列的定义与本版本不同：%1").arg(redeclared.join(tr("；")));
    if (!declaredMore.isEmpty())
        lines << tr("本版本的表没有的声明：%1").arg(declaredMore.join(tr("；")));
    QStringList objects;
    for (const DatabaseLayout::Foreign& object : foreign) {
        if (object.type == QLatin1String("trigger"))
            objects << tr("触发器%1（表%2）").arg(object.name, object.table);
        else if (object.type == QLatin1String("view"))
            objects << tr("视图%1").arg(object.name);
        else if (object.type == QLatin1String("virtual table"))
            objects << tr("虚拟表%1").arg(object.name);
        else  // an index: SQLite's schema holds nothing else but tables
            objects << tr("索引%1（表%2）").arg(object.name, object.table);
    }
    if (!objects.isEmpty())
        lines << tr("本程序不会建立的对象：%1").arg(objects.join(tr("；")));
    if (writeAheadLog)
        lines << tr("它使用预写日志（WAL）：本程序在这样的数据库上无法确认备份和恢复。");
    return lines.join(QLatin1Char('\n'));
}

// The copy was taken in beside the file it is to replace and checked there:
// it must open with the key, SQLite must find every page of it whole, it
// must be this program's and fit this version, and an account must be able
// to log in to it. Only then is the working connection closed; the file the
// program runs on is replaced by one rename, so it is either the old file or
// the whole restored one, never a mix or missing, whenever the program
// stops. Every refusal says why and leaves no copy behind.
//
// The file it replaces is kept beside it under a dated name, and the restored
// database learns who restored it from where before it goes into use: a
// restore can bring back rights and entries that were taken away since, so
// it must never pass without a trace.
bool SystemSet::restoreFrom(const RestoreWorker::Result& checked, QString& kept)
{
    Prompt& prompt = Prompt::instance();
    const QString& source = m_restoreSource;
    const RestoreTakeIn::Candidate& candidate = checked.candidate;
    const QString& why = checked.detail;
    bool closed = false;
    auto giveUp = [&](const QString& message, const QString& title) {
        RestoreTakeIn::discard(candidate);
        if (closed)
            emit SQListOpen_signals();
        qWarning().noquote() << "恢复被拒绝：" << source << message;
        prompt.information(this, title, message);
        return false;
    };
    const QString unfit = tr("备份文件不适用于本版本，未恢复：%1").arg(source) + QLatin1Char('\n');
    switch (checked.verdict) {
    case RestoreWorker::Verdict::Fit:
        break;
    case RestoreWorker::Verdict::WorkingFile:
        prompt.information(this, m_warning, tr("不能恢复正在使用的数据库文件！"));
        return false;
    case RestoreWorker::Verdict::NotTakenIn:
        return giveUp(tr("恢复失败！") + QLatin1Char('\n') + why, m_info);
    case RestoreWorker::Verdict::Empty:
        return giveUp(tr("备份文件%1是空的（0字节），不是数据库，未恢复。").arg(source), m_warning);
    case RestoreWorker::Verdict::NotOpened:
        return giveUp(tr("数据库识别失败！") + QLatin1Char('\n')
                          + tr("本程序的密钥打不开该文件：它是用另一个密钥加密的，或者不是数据库，或者它的第一页已损坏。")
                          + QLatin1Char('\n') + tr("数据库报告：%1").arg(why),
                      m_warning);
    case RestoreWorker::Verdict::Damaged:
        qWarning().noquote() << "备份文件的检查结果：" << why;
        return giveUp(tr("备份文件已损坏，未恢复：%1").arg(source) + QLatin1Char('\n')
                          + tr("数据库报告：%1").arg(firstLines(why)),
                      m_warning);
    case RestoreWorker::Verdict::Unchecked:
        return giveUp(tr("恢复失败！") + QLatin1Char('\n') + tr("备份文件%1无法检查。").arg(source) + QLatin1Char('\n')
                          + tr("数据库报告：%1").arg(why),
                      m_info);
    case RestoreWorker::Verdict::NoAppName:
        return giveUp(tr("数据库识别失败！") + QLatin1Char('\n') + tr("该文件中没有本软件的标识（系统设置中的AppName）。"),
                      m_warning);
    case RestoreWorker::Verdict::AppNameUnread:
        return giveUp(tr("数据库识别失败！") + QLatin1Char('\n') + tr("数据库报告：%1").arg(why), m_warning);
    case RestoreWorker::Verdict::OtherProgram:
        return giveUp(tr("不是当前软件数据库！") + QLatin1Char('\n')
                          + tr("该文件标识为“%1”，本软件为“%2”。").arg(why, QLatin1String(DatabaseFile::AppName)),
                      m_warning);
    case RestoreWorker::Verdict::Unfit:
        return giveUp(unfit + unfitness(checked.gaps, checked.foreign, checked.writeAheadLog), m_warning);
    case RestoreWorker::Verdict::NoAccount:
        return giveUp(unfit
                          + tr("其中没有可以登录的用户：需要一个有密码和角色、未锁定、未过期的用户，或默认用户Admin。"),
                      m_warning);
    }

    emit SQListClose_signals();
    closed = true;
    kept = RestoreSwap::keptName(m_running, QDateTime::currentDateTime());
    const QString user = m_context->CurrentUser.Name;
    const QString key = DatabaseKey::value();
    QString error;
    if (!DatabaseFile::open(candidate.path, key, QString(), &error))
        return giveUp(tr("恢复失败！") + QLatin1Char('\n') + tr("恢复的数据库无法打开，无法记下本次恢复。")
                          + QLatin1Char('\n') + tr("数据库报告：%1").arg(error),
                      m_info);
    const bool audited = Tool::appendAuditLog(user, tr("系统设置"),
                                              tr("恢复数据库：") + source + tr("，恢复前的数据库保存为：") + kept);
    error = audited ? QString() : Tool::lastError();
    DatabaseFile::close();
    if (!audited)
        return giveUp(tr("恢复失败！") + QLatin1Char('\n') + tr("本次恢复无法记入恢复的数据库的审计记录。")
                          + QLatin1Char('\n') + fullDiskAdvice(error) + tr("数据库报告：%1").arg(error),
                      m_info);
    if (!RestoreSwap::replaceWorking(candidate, m_running, kept, &error))
        return giveUp(tr("恢复失败！") + QLatin1Char('\n') + error, m_info);
    qDebug() << "数据库已从备份恢复：" << source << "原数据库保存为：" << kept;
    return true;
}
