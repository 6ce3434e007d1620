/*
 * Tests the application's main window end to end. initTestCase builds a fresh test database with
 * one administrator, logs in through startMainWindow and shows the window. Each test then calls
 * the window's ribbon slots by name, answers the modal dialogs they open through ModalDriver
 * callbacks, and checks the page, the prompts, the audit lines and the shared SystemContext. One
 * window, context and ScriptedPrompt serve every test, so init resets them before each row, and
 * tests that change devices or backup settings set them back themselves. The kSlots table feeds
 * several data functions, and mainWindowAnswers checks whether the window still reacts while a
 * dialog is open.
 */
#include "UnstarvedWaits.h"
#include "AboutUs.h"
#include "AcquisitionDevice.h"
#include "ChannelConfirm.h"
#include "ChannelSet.h"
#include "DatabaseBackup.h"
#include "DatabaseFile.h"
#include "Fakes.h"
#include "LoginUser.h"
#include "MainWindowFixture.h"
#include "Message.h"
#include "PosterioriIndex.h"
#include "PriorCalibration.h"
#include "PriorIndex.h"
#include "ParametersChannel.h"
#include "ParametersDisconnection.h"
#include "ParametersImport.h"
#include "ParametersMode.h"
#include "ParametersOnLine.h"
#include "RefusedBackup.h"
#include "ScriptedPrompt.h"
#include "SystemContext.h"
#include "TempCriteria.h"
#include "TestDatabase.h"
#include "ThermalField.h"
#include "UserRights.h"
#include "VerifyDevice.h"
#include "common/Clock.h"
#include "core/SimRegistry.h"
#include "core/SimServer.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <functional>

#include <sys/stat.h>

// QtTest runs the private slots in the order they are declared, on the one window that
// initTestCase creates, so closeAsks is the last test before cleanupTestCase deletes that window.
class tst_MainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Runs once. It leaves the database closed, the window logged in as m_user and the window
    // exposed on screen.
    void initTestCase();
    void cleanupTestCase();
    // Runs before every test row. It undoes what a row may leave behind on the shared window and
    // context.
    void init();
    void everyButtonIsAvailable();
    void ribbonRights_data();
    void ribbonRights();
    void refusedReentryRunsNothing_data();
    void refusedReentryRunsNothing();
    void calibrationPreconditions_data();
    void calibrationPreconditions();
    void devicePagesStayDuringTheirTest_data();
    void devicePagesStayDuringTheirTest();
    void registeredInstrumentReachesTheCalibration();
    void calibrationChains_data();
    void calibrationChains();
    void calibrationReportPages_data();
    void calibrationReportPages();
    void verificationChainByMode_data();
    void verificationChainByMode();
    void settingsReachTheContext();
    void statusBarAndTimers();
    void idleLock();
    void automaticBackup();
    void automaticBackupRefused_data();
    void automaticBackupRefused();
    void backupFolderMissingIsAuditedOncePerChange();
    void languageSwitch();
    void helpProblemsAreReported_data();
    void helpProblemsAreReported();
    void closeAsks();

private:
    // Finds the lock timer by its 10000 ms interval, not by name. It returns null if no child
    // timer has that interval.
    QTimer* lockTimer() const;

    // Records every message the window shows and answers questions from a queue. A close request
    // needs an answer queued first, as mainWindowAnswers and closeAsks do.
    ScriptedPrompt m_prompt;
    FakeExitHook m_exit;
    FakeIdleSource m_idle;
    FakeHelpLauncher m_help;
    FastClock m_clock{1000};  // the splash pause takes 2 ms
    // Declared after m_clock, so when it is constructed it receives the address of an already
    // built clock.
    ScopedClock m_scopedClock{&m_clock};
    // Built in initTestCase and deleted only in cleanupTestCase; no test creates its own main
    // window.
    HMQR5800* m_window = nullptr;
    // The window's own context, read once after login. Tests write to it directly to set up
    // preconditions such as connected devices.
    SystemContext* m_context = nullptr;
    // The stored administrator. init copies it back into the context, so a right that one row
    // clears is not missing in the next row.
    Tool::Struct_UesrManagement m_user;
};

namespace {
// The password of the administrator that initTestCase stores. The login and lock-screen dialogs
// are filled with it.
const QString kPassword = QStringLiteral("pw-admin");

// One ribbon action together with what the tests expect when it is invoked: whether it asks for
// the password again, where it lands, and what it shows or opens.
struct Slot
{
    // The slot name as passed to QMetaObject::invokeMethod; everyButtonIsAvailable also derives
    // the button's object name from it.
    const char* slot;
    // When it is set, it must match the name of a box in UserRights::boxes(); flagNamed looks it
    // up there.
    const char* right;  // empty: the slot checks no right
    // True when, with UserVerification on, the action first shows a LoginUser dialog.
    // refusedReentryRunsNothing only gets rows for these entries.
    bool reentry;
    // The page expected afterwards. 100 is the page init leaves the window on, so 100 means the
    // action did not switch pages.
    int page;
    // The single prompt expected, or empty for none; it is compared after converting from UTF-8.
    const char* message;
    // The class name of the dialog expected to open, compared against the ModalDriver counts.
    // ribbonRights handles Message, AboutUs and ParametersMode.
    const char* dialog;  // a dialog the action opens
    // True when the action should ask the help launcher to open ./help.chm.
    bool help;
};

// The 22 ribbon actions, 12 of which need a right. For each slot, ribbonRights_data makes rows
// with verification off and on, plus two "without right" rows when a right is named: 22 × 2 + 12 ×
// 2 = 68 rows.
const Slot kSlots[] = {
    {"pt_SystemSet_clicked", "", true, 0, "", "", false},
    {"pt_ChannelConfig_clicked", "", true, 1, "", "", false},
    {"pt_AcquisitionDevice_clicked", "", true, 2, "", "", false},
    {"pt_ThermalField_clicked", "", true, 3, "", "", false},
    {"pt_TempCriteria_clicked", "", true, 4, "", "", false},
    {"pt_VerifyDevice_clicked", "", true, 5, "", "", false},
    {"pt_Layout_clicked", "", true, 9, "", "", false},
    {"pt_Parameters_clicked", "Parameters", true, 100, "", "ParametersMode", false},
    {"pt_PriorCalibration_clicked", "PriorCalibration", true, 100, "请选择采集设备！", "", false},
    {"pt_PosterioriCalibration_clicked", "PosterioriCalibration", true, 100, "请选择采集设备！", "", false},
    {"pt_VerificationReport_clicked", "VerificationReport", true, 11, "", "", false},
    {"pt_PriorCalibrationReport_clicked", "PriorReport", true, 12, "", "", false},
    {"pt_PosterioriCalibrationReport_clicked", "PosterioriReport", true, 13, "", "", false},
    {"pt_UserAdd_clicked", "AddUser", true, 6, "", "", false},
    {"pt_UserQuery_clicked", "QueryUser", true, 7, "", "", false},
    {"pt_UserModify_clicked", "ModifyUser", true, 7, "请先选择需要修改的用户!", "", false},
    {"pt_UserDelete_clicked", "DeleteUser", true, 7, "请先选择需要删除的用户!", "", false},
    {"pt_ViewLog_clicked", "ViewLog", true, 8, "", "", false},
    {"pt_DownloadLog_clicked", "DownloadLog", true, 8, "请先选择需要下载的日志!", "", false},
    {"pt_Help_clicked", "", false, 100, "", "", true},
    {"pt_Message_clicked", "", false, 100, "", "Message", false},
    {"pt_AboutUs_clicked", "", false, 100, "", "AboutUs", false},
};

// Finds a named child of the given type under page and aborts the whole run with qFatal if it is
// missing. A null page counts as missing, so callers can chain it without checking.
template <typename T>
T* child(QWidget* page, const char* name)
{
    T* widget = page ? page->findChild<T*>(QLatin1String(name)) : nullptr;
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// Tries the main window from under a dialog as a user would, through the
// window system: a click on a ribbon button and a close request (Alt+F4, the
// close box). Says what got through: the dialog's own modality when it is
// not application-modal, "ribbon", "close"; empty when the window refused.
QStringList mainWindowAnswers(HMQR5800* window, QWidget* dialog, ScriptedPrompt& prompt)
{
    // Each entry names one way in which the window still reacted. The callers expect an empty
    // list, which means the dialog fully blocked the window.
    QStringList through;
    if (dialog->windowModality() != Qt::ApplicationModal)
        through << QStringLiteral("modality");
    // The page before the click. If it differs after the click, the ribbon click reached the
    // window.
    const int page = window->currentPage();
    auto* button = window->findChild<QToolButton*>(QStringLiteral("toolButton_ChannelConfig"));
    // The button's centre is mapped to window coordinates and clicked on the QWindow. The event
    // therefore takes the same path as a real click, and modality can block it.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, button->mapTo(window, button->rect().center()));
    if (window->currentPage() != page)
        through << QStringLiteral("ribbon");
    // The close is detected by counting prompts: if the window asked whether to quit, the count
    // grew.
    const int asked = prompt.messages().size();
    // Answers No in advance, so that if the close does get through, the window stays open and the
    // tests can go on.
    prompt.answers.enqueue(QMessageBox::No);
    // The close goes through the QWindow rather than the widget, in the same way as the close box
    // or Alt+F4.
    window->windowHandle()->close();
    if (prompt.messages().size() != asked)
        through << QStringLiteral("close");
    else
        prompt.answers.removeLast();
    return through;
}

// Turns a right's name from kSlots into the pointer to member that ribbonRights uses to clear that
// flag on the current user.
UserRights::Flag flagNamed(const QString& name)
{
    // A linear search over UserRights::boxes(). The first box whose name matches wins.
    for (const UserRights::Box& box : UserRights::boxes())
        if (name == QLatin1String(box.name))
            return box.flag;
    // Returned when no box has that name.
    return nullptr;
}
}

void tst_MainWindow::initTestCase()
{
    // Translations are copied before the window starts, so that languageSwitch can load them.
    copyTranslations();
    // Starts from an empty database, so audit counts and stored projects depend only on this run.
    QVERIFY(TestDatabase::reset());
    m_user = TestDatabase::add(TestDatabase::user(QStringLiteral("管理员甲"), kPassword));
    // Closes the connection the setup used before the window logs in through startMainWindow with
    // the stored name and password.
    DatabaseFile::close();
    m_window = startMainWindow(m_user.Name, kPassword);
    m_context = m_window->context();
    QCOMPARE(m_context->CurrentUser.Name, m_user.Name);
    // An empty list of exit codes shows that the start-up did not leave through the exit hook.
    QVERIFY(m_exit.codes.isEmpty());
    m_window->show();
    // mainWindowAnswers sends clicks and close requests through the window system, so the window
    // has to be shown and exposed first.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void tst_MainWindow::cleanupTestCase()
{
    // Deleting the window must write the logout entry. The database is then reopened with the
    // working file and key, and that entry must be the last audit line.
    delete m_window;
    QVERIFY(DatabaseFile::open(DatabaseBackup::workingFile(), TestDatabase::key()));
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("用户退出|用户退出软件:管理员甲"));
}

void tst_MainWindow::init()
{
    // Every row starts on page 100, so a test that still sees 100 afterwards knows that nothing
    // switched the page.
    m_window->SwitchPage(100);
    m_prompt.clear();
    m_help.opened.clear();
    // Verification is off by default. Rows that want the password check turn it on themselves.
    m_context->UserVerification = false;
    m_context->CurrentUser = m_user;
}

QTimer* tst_MainWindow::lockTimer() const
{
    // Returns the first child timer whose interval is exactly 10000 ms. idleLock also checks that
    // the interval is back at 10000 after unlocking.
    for (QTimer* timer : m_window->findChildren<QTimer*>())
        if (timer->interval() == 10000)
            return timer;
    return nullptr;
}

// Every page and dialog chain is built: no ribbon button is left disabled.
void tst_MainWindow::everyButtonIsAvailable()
{
    // Slot names follow the pattern pt_<Name>_clicked. mid(3) drops "pt_" and chopped(8) drops
    // "_clicked", so "pt_SystemSet_clicked" becomes "SystemSet" and the button looked up is
    // "toolButton_SystemSet".
    for (const Slot& slot : kSlots) {
        const QString name = QString::fromLatin1(slot.slot).mid(3).chopped(8);
        auto* button = m_window->findChild<QToolButton*>(QStringLiteral("toolButton_") + name);
        QVERIFY2(button, qPrintable(name));
        QVERIFY2(button->isEnabled(), qPrintable(name));
    }
}

void tst_MainWindow::ribbonRights_data()
{
    // An index into kSlots rather than the entry itself, since QTest columns need registered
    // types.
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("holdsRight");
    QTest::addColumn<bool>("verification");
    for (int i = 0; i < int(sizeof kSlots / sizeof kSlots[0]); ++i) {
        for (bool verification : {false, true}) {
            const QByteArray base = QByteArray(kSlots[i].slot) + (verification ? " verification on" : "");
            // Each slot gets a row with the right held. The row name is the slot, plus "
            // verification on" when verification is on.
            QTest::newRow(base.constData()) << i << true << verification;
            // Only slots that check a right get the extra row in which the user lacks it.
            if (*kSlots[i].right)
                QTest::newRow((base + " without right").constData()) << i << false << verification;
        }
    }
}

// Invokes one ribbon slot as the current user, with verification on or off, and checks everything
// the kSlots entry promises. It also checks that a dialog the slot opens blocks the window.
void tst_MainWindow::ribbonRights()
{
    QFETCH(int, index);
    QFETCH(bool, holdsRight);
    QFETCH(bool, verification);
    const Slot& slot = kSlots[index];
    m_context->UserVerification = verification;
    if (!holdsRight)
        m_context->CurrentUser.*flagNamed(QString::fromLatin1(slot.right)) = false;

    // Answers a password request with the right password, so that an action asking for it again
    // can go on.
    ModalDriver<LoginUser> reentry(
        [](LoginUser* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_UserPassword"))->setText(kPassword);
            dialog->findChild<QPushButton*>(QStringLiteral("btn_Login"))->click();
        },
        true);
    QStringList reached;
    // Message and AboutUs are probed from inside their callbacks while they are open. Whatever got
    // through is collected in reached, which must stay empty.
    ModalDriver<Message> contact(
        [&](Message* dialog) {
            reached << mainWindowAnswers(m_window, dialog, m_prompt);
            dialog->close();
        },
        true);
    ModalDriver<AboutUs> about(
        [&](AboutUs* dialog) {
            reached << mainWindowAnswers(m_window, dialog, m_prompt);
            dialog->close();
        },
        true);
    // Closing the parameters dialog at once stops the verification chain after its first dialog.
    ModalDriver<ParametersMode> run([](ParametersMode* dialog) { dialog->close(); }, true);
    // The audit count before the call. A refused action must leave it unchanged.
    const int auditBefore = TestDatabase::audit().size();

    QVERIFY(QMetaObject::invokeMethod(m_window, slot.slot));

    if (!holdsRight) {
        // Without the right, the action shows only the refusal prompt. It never asks for the
        // password, never leaves page 100 and writes no audit line.
        QCOMPARE(m_prompt.messages(), QStringList{"当前用户没有权限使用该功能！"});
        QCOMPARE(reentry.handled(), 0);
        QCOMPARE(m_window->currentPage(), 100);
        QCOMPARE(TestDatabase::audit().size(), auditBefore);
        return;
    }
    // The password is asked for again only when verification is on and the action's entry says it
    // asks.
    QCOMPARE(reentry.handled(), verification && slot.reentry ? 1 : 0);
    QCOMPARE(m_window->currentPage(), slot.page);
    QCOMPARE(m_prompt.messages(), *slot.message ? QStringList{QString::fromUtf8(slot.message)} : QStringList());
    QCOMPARE(m_help.opened, slot.help ? QStringList{"./help.chm"} : QStringList());
    // Exactly one of the three dialogs opens when the entry names a dialog, and none otherwise.
    // The next line checks that it was AboutUs exactly when the entry says so.
    QCOMPARE(contact.handled() + about.handled() + run.handled(), *slot.dialog ? 1 : 0);
    QCOMPARE(QByteArray(slot.dialog) == "AboutUs", about.handled() == 1);
    QCOMPARE(reached, QStringList());
}

void tst_MainWindow::refusedReentryRunsNothing_data()
{
    QTest::addColumn<int>("index");
    // Help, Message and AboutUs never ask for the password again, so they get no row here.
    for (int i = 0; i < int(sizeof kSlots / sizeof kSlots[0]); ++i)
        if (kSlots[i].reentry)
            QTest::newRow(kSlots[i].slot) << i;
}

// A cancelled password dialog stops the action without a word of the window.
void tst_MainWindow::refusedReentryRunsNothing()
{
    QFETCH(int, index);
    m_context->UserVerification = true;
    // Answers the password request with the Cancel button. The object name "btn_Cancle" is used as
    // it stands.
    ModalDriver<LoginUser> reentry([](LoginUser* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("btn_Cancle"))->click();
    });
    const int auditBefore = TestDatabase::audit().size();
    QVERIFY(QMetaObject::invokeMethod(m_window, kSlots[index].slot));
    QCOMPARE(reentry.handled(), 1);
    // After the cancel, the page, the prompts and the audit trail must all be as they were before
    // the call.
    QCOMPARE(m_window->currentPage(), 100);
    QCOMPARE(m_prompt.messages(), QStringList());
    QCOMPARE(TestDatabase::audit().size(), auditBefore);
}

void tst_MainWindow::verificationChainByMode_data()
{
    // Row 0 is the online mode, 1 offline and 2 import, as the row names and the expected dialogs
    // show.
    QTest::addColumn<int>("mode");  // entry of the mode list
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("import");
    QTest::addColumn<bool>("offline");
    // Every mode first shows the same prompt. Only the online row expects a second one, because
    // its run dialog tries to reach the instrument.
    QTest::newRow("在线") << 0 << QStringList{"未选择校准源，将保存原始数据！", "设备连接失败,请退出重试！"} << true
                        << false << false;
    QTest::newRow("脱机") << 1 << QStringList{"未选择校准源，将保存原始数据！"} << false << false << true;
    QTest::newRow("导入") << 2 << QStringList{"未选择校准源，将保存原始数据！"} << false << true << false;
}

// The chain runs the run parameters, the channels and then the dialog of the
// chosen mode; an instrument that nothing answers ends the online set-up.
void tst_MainWindow::verificationChainByMode()
{
    QFETCH(int, mode);
    QFETCH(QStringList, messages);
    QFETCH(bool, online);
    QFETCH(bool, import);
    QFETCH(bool, offline);
    // Sets up a one-channel configuration and a network device that uses it, so the channel dialog
    // has a row to check.
    Tool::Struct_ChannelConfig config;
    config.Name = QStringLiteral("链路配置");
    config.Mode = QStringLiteral("7731B-VS");
    config.Number = 1;
    // Every per-channel list gets one entry so that all lists hold exactly Number = 1 entries. The
    // unit list is then overwritten with a proper unit.
    for (QStringList* list : {&config.ChannelNumber, &config.ChannelLabel, &config.ChannelType, &config.ChannelRange,
                              &config.ChannelWire, &config.MX_B_M, &config.MX_B_B, &config.A_C0, &config.B_C1,
                              &config.C_C2, &config.D_C3, &config.R0_C4, &config.A4_C5, &config.B4_C6,
                              &config.ChannelUnit})
        *list << QStringLiteral("1");
    config.ChannelUnit = QStringList{QStringLiteral("℃")};
    Tool::addChannelConfig(config);
    Tool::Struct_AcquisitionDevice device;
    device.Number = 7;
    device.Mode = QStringLiteral("7731B-VS");
    device.SerialNumber = QStringLiteral("SN-CHAIN");
    device.ScanInterval = 10;
    device.ChannelConfig = config.Name;
    device.SignalMode = QStringLiteral("网络");
    device.IP_COM = QStringLiteral("127.0.0.1");
    device.Port_BaudRate = QStringLiteral("1");
    Tool::addAcquisitionDevice(device);
    // Only this device is connected, so the chain works on it.
    m_context->ConnectedDevices = {device};

    QStringList reached;  // what reached the main window under a chain dialog
    // Probes the main window from under the given dialog. Any way in which the window reacted is
    // recorded as "Class:way,way", so a failure names the dialog.
    const auto tryWindow = [&](QDialog* dialog) {
        const QStringList through = mainWindowAnswers(m_window, dialog, m_prompt);
        if (!through.isEmpty())
            reached << QString::fromLatin1(dialog->metaObject()->className()) + QLatin1Char(':')
                           + through.join(QLatin1Char(','));
    };
    // Picks the mode, sets the end an hour ahead, names the first project and its verify serial,
    // then confirms. These values are needed before pt_OK_clicked can accept.
    ModalDriver<ParametersMode> setUp([this, mode, &tryWindow](ParametersMode* dialog) {
        tryWindow(dialog);
        dialog->findChild<QComboBox*>(QStringLiteral("comboBox_Mode"))->setCurrentIndex(mode);
        dialog->findChild<QDateTimeEdit*>(QStringLiteral("dateTimeEdit_End"))
            ->setDateTime(QDateTime::currentDateTime().addSecs(3600));
        m_context->ProjectSet[0].Name = QStringLiteral("链路项目");
        m_context->ProjectSet[0].VerifySerialNumber = QStringLiteral("V-1");
        dialog->pt_OK_clicked();
    });
    ModalDriver<ParametersChannel> channels([&tryWindow](ParametersChannel* dialog) {
        tryWindow(dialog);
        // Ticks the first channel before confirming, so that at least one channel is chosen.
        dialog->checkBox(0)->setChecked(true);
        dialog->pt_OK_clicked();
    });
    ModalDriver<ParametersOnLine> run([&tryWindow](ParametersOnLine* dialog) {
        tryWindow(dialog);
        auto* button = dialog->findChild<QPushButton*>(QStringLiteral("pushButton_OK"));
        // The run dialog cannot be closed at once. A 20 ms timer polls until the OK button shows
        // the finish text and the dialog no longer reports work, then clicks it once and stops.
        auto closeWhenDone = std::make_shared<QTimer>();
        closeWhenDone->setInterval(20);
        // The lambda holds a copy of the shared pointer, which keeps the timer alive after this
        // callback returns. The dialog is the connection's context, so the connection, and with it
        // the timer, goes away when the dialog is destroyed.
        QObject::connect(closeWhenDone.get(), &QTimer::timeout, dialog, [dialog, button, closeWhenDone] {
            if (button->text() == QStringLiteral("结束") && !dialog->isWorking()) {
                closeWhenDone->stop();
                button->click();
            }
        });
        closeWhenDone->start();
    });

    ModalDriver<ParametersImport> files([&tryWindow](ParametersImport* dialog) {
        tryWindow(dialog);
        dialog->close();
    });
    ModalDriver<ParametersDisconnection> logs([&tryWindow](ParametersDisconnection* dialog) {
        tryWindow(dialog);
        dialog->close();
    });

    // The call returns only once the chain has ended, because every dialog in it is modal and
    // answered by the drivers above.
    QVERIFY(QMetaObject::invokeMethod(m_window, "pt_Parameters_clicked"));
    // Exactly one of the three mode dialogs runs: import, offline or online, as the row says.
    QCOMPARE(files.handled(), import ? 1 : 0);
    QCOMPARE(logs.handled(), offline ? 1 : 0);
    QCOMPARE(setUp.handled(), 1);
    QCOMPARE(channels.handled(), 1);
    QCOMPARE(run.handled(), online ? 1 : 0);
    // No page, ribbon button or close reached the window while a chain
    // dialog was open.
    QCOMPARE(reached, QStringList());
    // The prompts must match the row's list exactly, in order.
    QCOMPARE(m_prompt.messages(), messages);
    // The chain does not leave page 100.
    QCOMPARE(m_window->currentPage(), 100);
    // No run stored the project, so it is not audited as made.
    QVERIFY(!TestDatabase::auditLines().contains(QStringLiteral("数据验证|新建数据验证项目：链路项目")));
}

void tst_MainWindow::calibrationPreconditions_data()
{
    // Each flag says whether that piece of equipment counts as connected for this row.
    QTest::addColumn<bool>("device");
    QTest::addColumn<bool>("field");
    QTest::addColumn<bool>("criteria");
    QTest::addColumn<QString>("message");
    // The rows fix the order of the checks. The acquisition instrument is checked first, even when
    // the other two are connected; then the temperature source; then the reference. Each row
    // expects the message for the first thing missing.
    QTest::newRow("nothing tested") << false << false << false << "请选择采集设备！";
    QTest::newRow("source and reference without instrument") << false << true << true << "请选择采集设备！";
    QTest::newRow("instrument only") << true << false << true << "请选择温场设备！";
    QTest::newRow("instrument and source") << true << true << false << "请选择温度标准！";
}

void tst_MainWindow::calibrationPreconditions()
{
    QFETCH(bool, device);
    QFETCH(bool, field);
    QFETCH(bool, criteria);
    QFETCH(QString, message);
    // An empty list means no instrument. A single default-built entry is enough to meet the
    // instrument check.
    m_context->ConnectedDevices.clear();
    if (device)
        m_context->ConnectedDevices.append(Tool::Struct_AcquisitionDevice());
    m_context->FieldDevice.ConnectState = field;
    m_context->CriteriaDevice.ConnectState = criteria;
    // Both calibration slots must check the same things in the same order.
    for (const char* slot : {"pt_PriorCalibration_clicked", "pt_PosterioriCalibration_clicked"}) {
        // Starts each call from page 7. The expected page 100 afterwards shows that the refusal
        // itself moves the window to page 100.
        m_window->SwitchPage(7);
        m_prompt.clear();
        QVERIFY(QMetaObject::invokeMethod(m_window, slot));
        QCOMPARE(m_prompt.messages(), QStringList{message});
        // The first prompt shown must carry the warning title.
        QCOMPARE(m_prompt.shown.first().title, QStringLiteral("警告"));
        QCOMPARE(m_window->currentPage(), 100);
    }
    // Clears the equipment again, so that later tests start with nothing connected.
    m_context->ConnectedDevices.clear();
    m_context->FieldDevice.ConnectState = false;
    m_context->CriteriaDevice.ConnectState = false;
}

void tst_MainWindow::devicePagesStayDuringTheirTest_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("acquisition instrument") << 2;
    QTest::newRow("temperature source") << 3;
    QTest::newRow("reference thermometer") << 4;
}

// While a page's connection test has not reported, no button replaces it;
// once it has, the switch works again.
void tst_MainWindow::devicePagesStayDuringTheirTest()
{
    QFETCH(int, page);
    // A local fast clock replaces the member clock for as long as scoped exists.
    FastClock clock(20);
    ScopedClock scoped(&clock);
    m_window->SwitchPage(page);
    // Starts with the acquisition page. The idle lambda captures shown by reference, and the other
    // branches replace both shown and the lambda for their own page class.
    QWidget* shown = m_window->findChild<AcquisitionDevice*>();
    std::function<bool()> idle = [&] { return static_cast<AcquisitionDevice*>(shown)->IsTestIdle(); };
    if (page == 2) {
        // A network connection to the local address, with the number typed into the baud-rate
        // field. Only the test's outcome matters here, not its success.
        child<QComboBox>(shown, "comboBox_Communication")->setCurrentText(QStringLiteral("网络"));
        child<QLineEdit>(shown, "lineEdit_Com")->setText(QStringLiteral("127.0.0.1"));
        child<QLineEdit>(shown, "lineEdit_BaudRate")->setText(QStringLiteral("9"));
    } else if (page == 3) {
        shown = m_window->findChild<ThermalField*>();
        idle = [&] { return static_cast<ThermalField*>(shown)->IsTestIdle(); };
        child<QComboBox>(shown, "comboBox_Mode")->setCurrentText(QStringLiteral("RMHB-11"));
    } else {
        shown = m_window->findChild<TempCriteria*>();
        idle = [&] { return static_cast<TempCriteria*>(shown)->IsTestIdle(); };
        child<QComboBox>(shown, "comboBox_Type")->setCurrentText(QStringLiteral("OV 582C"));
    }
    QVERIFY(shown);
    // The source and the reference pages are given a serial port name for their test.
    if (page != 2)
        child<QComboBox>(shown, "comboBox_Com")->setCurrentText(QStringLiteral("/dev/ttySIM-none"));

    // Starts the connection test. Until it reports, the page must not be replaced.
    child<QPushButton>(shown, "pushButton_Test")->click();
    // The result arrives queued: until the event loop runs, the test is on.
    QVERIFY(!idle());
    // None of these ribbon actions, including the one for the page already shown, may take the
    // page away while its test is running.
    for (const char* slot : {"pt_SystemSet_clicked", "pt_VerifyDevice_clicked", "pt_AcquisitionDevice_clicked",
                             "pt_ThermalField_clicked", "pt_TempCriteria_clicked", "pt_UserQuery_clicked"})
        QVERIFY(QMetaObject::invokeMethod(m_window, slot));
    // A direct SwitchPage is refused as well; the page is still the one under test.
    m_window->SwitchPage(100);
    QCOMPARE(m_window->currentPage(), page);

    // Waits up to 30 s of real time for the test to report.
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 30000);
    // The test result is shown as exactly one prompt, whatever it says.
    QCOMPARE(m_prompt.messages().size(), 1);
    // Once the test is idle, switching works again, and page 5 builds its VerifyDevice page.
    m_window->SwitchPage(5);
    QCOMPARE(m_window->currentPage(), 5);
    QVERIFY(m_window->findChild<VerifyDevice*>());
}

// Register a 7731B-VS over TCP, test and save it: it is a connected instrument
// of this run, and the calibration then asks for the source; with a manual
// source and reference its preconditions hold.
void tst_MainWindow::registeredInstrumentReachesTheCalibration()
{
    FastClock clock(20);
    ScopedClock scoped(&clock);
    // A full one-channel configuration, with every list at length 1 and the compensation fields
    // filled, that the acquisition page can offer for the instrument.
    Tool::Struct_ChannelConfig config;
    config.Name = QStringLiteral("灭菌柜A");
    config.Time = QStringLiteral("2026-01-02 03:04:05");
    config.Mode = QStringLiteral("7731B-VS");
    config.Module = QStringLiteral("1,1,1,1,1,1");
    config.Number = 1;
    config.ChannelNumber = QStringList{"1"};
    config.ChannelLabel = QStringList{"T1"};
    config.ChannelType = QStringList{"热电偶"};
    config.ChannelRange = QStringList{"K"};
    config.ChannelWire = QStringList{"二线制"};
    config.ChannelUnit = QStringList{"℃"};
    config.MX_B_M = QStringList{"1"};
    config.MX_B_B = QStringList{"0"};
    for (QStringList* list : {&config.A_C0, &config.B_C1, &config.C_C2, &config.D_C3, &config.R0_C4, &config.A4_C5,
                              &config.B4_C6})
        *list = QStringList{"0"};
    config.CompensationMode = QStringLiteral("内部补偿");
    config.CompensationValue = QStringLiteral("0");
    QVERIFY(Tool::addChannelConfig(config));
    // A simulated 7731B-VS served over TCP. The port it listens on is typed into the page below.
    SimServer sim(createSimInstrument(QStringLiteral("7731B-VS")));
    QVERIFY(sim.listenTcp());

    m_context->ConnectedDevices.clear();
    // Starts with no connected instruments, so after saving the list holds only the one registered
    // here.
    m_window->pt_AcquisitionDevice_clicked();
    auto* page = m_window->findChild<AcquisitionDevice*>();
    QVERIFY(page);
    child<QComboBox>(page, "comboBox_Mode")->setCurrentText(QStringLiteral("7731B-VS"));
    child<QComboBox>(page, "comboBox_Communication")->setCurrentText(QStringLiteral("网络"));
    child<QLineEdit>(page, "lineEdit_Com")->clear();
    // keyClicks types the text as a user would, after clear() has emptied the field, so the page
    // sees real edits.
    QTest::keyClicks(child<QLineEdit>(page, "lineEdit_Com"), QStringLiteral("127.0.0.1"));
    child<QLineEdit>(page, "lineEdit_BaudRate")->clear();
    QTest::keyClicks(child<QLineEdit>(page, "lineEdit_BaudRate"), QString::number(sim.tcpPort()));
    // Selects the configuration made above as the instrument's channel configuration.
    child<QTableWidget>(page, "tableWidget_ChannelList")->selectRow(0);
    {
        // Keeps the test's scope around the click and the wait. The success checks below rely on
        // the test having finished inside it.
        AwaitRealEvent realEvents(clock);
        child<QPushButton>(page, "pushButton_Test")->click();
        QTRY_VERIFY_WITH_TIMEOUT(page->IsTestIdle(), 30000);
    }
    QCOMPARE(m_prompt.messages(), QStringList{"设备测试成功！"});
    // A successful test fills the serial number field with the identification string read from the
    // simulated instrument.
    QCOMPARE(child<QLineEdit>(page, "lineEdit_SerialNumber")->text(), QStringLiteral("OV,7731B-VS,SIM0731V,1.00"));
    // Saving adds the instrument, with its serial number and its TCP port, to the context's
    // connected list.
    child<QPushButton>(page, "pushButton_Save")->click();
    QCOMPARE(m_context->ConnectedDevices.size(), 1);
    QCOMPARE(m_context->ConnectedDevices.first().SerialNumber, QStringLiteral("OV,7731B-VS,SIM0731V,1.00"));
    QCOMPARE(m_context->ConnectedDevices.first().Port_BaudRate, QString::number(sim.tcpPort()));

    m_prompt.clear();
    m_window->pt_PriorCalibration_clicked();
    // With an instrument connected, the next missing item reported is the temperature source.
    QCOMPARE(m_prompt.messages(), QStringList{"请选择温场设备！"});

    // The source's connected state is only checked after leaving its page. Setting manual mode and
    // then moving on marks it connected; the reference page is handled the same way.
    m_window->pt_ThermalField_clicked();
    child<QComboBox>(m_window->findChild<ThermalField*>(), "comboBox_Mode")->setCurrentText(QStringLiteral("手动"));
    m_window->pt_TempCriteria_clicked();
    QVERIFY(m_context->FieldDevice.ConnectState);
    child<QComboBox>(m_window->findChild<TempCriteria*>(), "comboBox_Type")->setCurrentText(QStringLiteral("手动"));
    m_window->pt_VerifyDevice_clicked();
    QVERIFY(m_context->CriteriaDevice.ConnectState);
    m_prompt.clear();
    // With the preconditions met the chains open their first dialog.
    ModalDriver<PriorIndex> index([](PriorIndex* d) { d->close(); }, true);
    m_window->pt_PriorCalibration_clicked();
    m_window->pt_PosterioriCalibration_clicked();
    QCOMPARE(index.handled(), 2);
    QCOMPARE(m_prompt.messages(), QStringList());

    // The register page, rebuilt, shows the instrument connected.
    m_window->pt_AcquisitionDevice_clicked();
    page = m_window->findChild<AcquisitionDevice*>();
    // Column 1 of the first row of the instrument list shows the connected state.
    QCOMPARE(child<QTableWidget>(page, "tableWidget_AcquisitionList")->item(0, 1)->text(), QStringLiteral("已连接"));

    // Clears the equipment state so the tests that follow start with nothing connected.
    m_window->SwitchPage(100);
    m_context->ConnectedDevices.clear();
    m_context->FieldDevice.ConnectState = false;
    m_context->CriteriaDevice.ConnectState = false;
}

void tst_MainWindow::calibrationChains_data()
{
    QTest::addColumn<QString>("slot");
    // Steps are counted across the whole chain from 0. With -1 no step matches, so every dialog is
    // accepted.
    QTest::addColumn<int>("rejectAt");  // index of the dialog closed instead of accepted; -1 none
    QTest::addColumn<QStringList>("seen");
    const QStringList pre{"PriorIndex", "ChannelConfirm", "PriorCalibration"};
    // The post-verification chain also starts with PriorIndex; it then asks for limits in
    // PosterioriIndex.
    const QStringList post{"PriorIndex", "PosterioriIndex", "ChannelSet", "PriorCalibration"};
    QTest::newRow("pre-verification, every dialog") << "pt_PriorCalibration_clicked" << -1 << pre;
    QTest::newRow("pre-verification, parameters closed") << "pt_PriorCalibration_clicked" << 0 << QStringList(pre.mid(0, 1));
    QTest::newRow("pre-verification, channels cancelled") << "pt_PriorCalibration_clicked" << 1 << QStringList(pre.mid(0, 2));
    QTest::newRow("post-verification, every dialog") << "pt_PosterioriCalibration_clicked" << -1 << post;
    // rejectAt 1 accepts PriorIndex (step 0) and closes PosterioriIndex (step 1), so the dialogs
    // seen are the first two of the post list.
    QTest::newRow("post-verification, limits closed") << "pt_PosterioriCalibration_clicked" << 1 << QStringList(post.mid(0, 2));
    QTest::newRow("post-verification, channels cancelled") << "pt_PosterioriCalibration_clicked" << 2 << QStringList(post.mid(0, 3));
}

// The chains open their dialogs in order; a dialog closed without OK ends
// the chain there.
void tst_MainWindow::calibrationChains()
{
    QFETCH(QString, slot);
    QFETCH(int, rejectAt);
    // A two-channel configuration whose channel lists all have two entries, for the channel
    // dialogs of both chains.
    Tool::Struct_ChannelConfig config;
    config.Name = QStringLiteral("CHAIN");
    config.Number = 2;
    config.ChannelNumber = QStringList{"1", "2"};
    config.ChannelLabel = QStringList{"A", "B"};
    config.ChannelType = QStringList{"热电偶", "热电偶"};
    config.ChannelUnit = QStringList{"℃", "℃"};
    for (QStringList* list : {&config.ChannelRange, &config.ChannelWire, &config.MX_B_M, &config.MX_B_B, &config.A_C0,
                              &config.B_C1, &config.C_C2, &config.D_C3, &config.R0_C4, &config.A4_C5, &config.B4_C6})
        *list = QStringList{"0", "0"};
    Tool::addChannelConfig(config);
    Tool::Struct_Calibration prior;
    prior.Name = QStringLiteral("CHAIN-PRIOR");
    prior.ConfigName = config.Name;
    prior.ChannelState = QStringLiteral("合格,合格");
    prior.ChannelOffset = QStringLiteral("0.1000,0.2000");
    QList<Tool::Struct_Calibration> stored;
    // The prior record is added only when the lookup works and finds none, so later rows reuse the
    // one stored earlier.
    if (Tool::getPriorCalibration(stored, prior.Name) && stored.isEmpty())
        QVERIFY(Tool::addCalibration(QStringLiteral("Prior"), prior));
    Tool::Struct_AcquisitionDevice device;
    device.Number = 3;
    device.Mode = QStringLiteral("7731B-VS");
    device.ScanInterval = 1;
    device.ChannelConfig = config.Name;
    // An instrument on the configuration above, plus a source and a reference marked connected, so
    // that the preconditions hold.
    m_context->ConnectedDevices = {device};
    m_context->FieldDevice.ConnectState = true;
    m_context->CriteriaDevice.ConnectState = true;

    QStringList seen;
    QStringList reached;  // what reached the main window under a chain dialog
    int step = 0;
    // Records the dialog's object name and probes the window under it. At the step equal to
    // rejectAt it closes the dialog; at every other step it runs the accept action.
    const auto next = [&](QDialog* dialog, const std::function<void()>& accept) {
        seen << dialog->objectName();
        const QStringList through = mainWindowAnswers(m_window, dialog, m_prompt);
        if (!through.isEmpty())
            reached << dialog->objectName() + QLatin1Char(':') + through.join(QLatin1Char(','));
        if (step++ == rejectAt)
            dialog->close();
        else
            accept();
    };
    // Static, so that each row of this test gets a new project name (CHAIN-1, CHAIN-2, …) in the
    // shared database.
    static int serial = 0;
    const QString name = QStringLiteral("CHAIN-%1").arg(++serial);
    ModalDriver<PriorIndex> index([&](PriorIndex* d) {
        next(d, [d, name] {
            d->findChild<QLineEdit*>("lineEdit_Name")->setText(name);
            d->findChild<QLineEdit*>("lineEdit_ChannelNumber")->setText("2");
            auto* table = d->findChild<QTableWidget*>("tableWidget_CalibrationTemp");
            // Fills the first row's columns with 100, 110, 120, … so each set point differs from
            // the others.
            for (int c = 0; c < table->columnCount(); ++c)
                table->item(0, c)->setText(QString::number(100 + 10 * c));
            d->findChild<QPushButton*>("pushButton_Start")->click();
        });
    });
    ModalDriver<PosterioriIndex> limits([&](PosterioriIndex* d) {
        next(d, [d] {
            auto* table = d->findChild<QTableWidget*>("tableWidget_CalibrationTemp");
            // Column 0 is left alone; every later column of the first row gets a limit of 0.5.
            for (int c = 1; c < table->columnCount(); ++c)
                table->item(0, c)->setText("0.5");
            d->findChild<QPushButton*>("pushButton_Start")->click();
        });
    });
    ModalDriver<ChannelConfirm> confirm(
        [&](ChannelConfirm* d) { next(d, [d] { d->findChild<QPushButton*>("pushButton_OK")->click(); }); });
    ModalDriver<ChannelSet> channelSet([&](ChannelSet* d) {
        next(d, [d] {
            // Selects every channel before OK, so the channel step can be accepted.
            d->findChild<QPushButton*>("pushButton_All")->click();
            d->findChild<QPushButton*>("pushButton_OK")->click();
        });
    });
    // The run dialog is always closed: in the full rows it is the last step.
    ModalDriver<PriorCalibration> run([&](PriorCalibration* d) { next(d, [d] { d->close(); }); });

    m_window->SwitchPage(7);
    QVERIFY(QMetaObject::invokeMethod(m_window, slot.toLatin1().constData()));
    // The order of the dialogs is compared against the row's expected list, so a missing, extra or
    // reordered dialog fails.
    QTEST(seen, "seen");
    QCOMPARE(reached, QStringList());
    // Every chain, whether it finishes or stops early, ends on page 100 without any prompt.
    QCOMPARE(m_window->currentPage(), 100);
    QCOMPARE(m_prompt.messages(), QStringList());
    m_context->ConnectedDevices.clear();
    m_context->FieldDevice.ConnectState = false;
    m_context->CriteriaDevice.ConnectState = false;
}

void tst_MainWindow::calibrationReportPages_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("pageClass");
    QTest::addColumn<QString>("audit");
    QTest::newRow("pre-verification") << "pt_PriorCalibrationReport_clicked" << 12 << "PriorCalibrationReport"
                                      << "报告管理|查看验前报告";
    QTest::newRow("post-verification") << "pt_PosterioriCalibrationReport_clicked" << 13
                                       << "PosterioriCalibrationReport" << "报告管理|查看验后报告";
}

void tst_MainWindow::calibrationReportPages()
{
    QFETCH(QString, slot);
    QFETCH(int, page);
    QFETCH(QString, pageClass);
    // Starts from page 7, so reaching the report page shows a real switch.
    m_window->SwitchPage(7);
    QVERIFY(QMetaObject::invokeMethod(m_window, slot.toLatin1().constData()));
    QCOMPARE(m_window->currentPage(), page);
    // Opening a report page adds an audit line of its own, which must be the last line.
    QTEST(TestDatabase::auditLines().last(), "audit");
    // The page widget of the named class exists as a child of the window.
    QVERIFY(m_window->findChild<QWidget*>(pageClass));
}

// Every stored setting lands in its own member of the context.
void tst_MainWindow::settingsReachTheContext()
{
    // The whole context is copied and restored at the end. Only the context is restored; the
    // stored settings keep this test's values.
    const SystemContext saved = *m_context;
    using Read = std::function<QString(const SystemContext&)>;
    const struct
    {
        const char* key;
        const char* stored;
        Read read;
    } rows[] = {
        {"DataAccuracy", "3", [](const SystemContext& c) { return QString::number(c.DataAccuracy); }},
        {"LockScreenTime", "7", [](const SystemContext& c) { return QString::number(c.LockScreenTime); }},
        {"SystemLanguage", "English", [](const SystemContext& c) { return c.SystemLanguage; }},
        {"CorporateName", "甲公司", [](const SystemContext& c) { return c.CorporateName; }},
        {"UserVerification", "true", [](const SystemContext& c) { return QString::number(c.UserVerification); }},
        {"AutoBackup", "true", [](const SystemContext& c) { return QString::number(c.AutoBackup); }},
        {"BackupCycle", "9", [](const SystemContext& c) { return QString::number(c.BackupCycle); }},
        {"BackupPath", "/srv/backups", [](const SystemContext& c) { return c.BackupPath; }},
        {"BackupTime", "2024-03-05 09:07:59",
         [](const SystemContext& c) { return c.BackupTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }},
        {"Field_Mode", "RMHB-11", [](const SystemContext& c) { return c.FieldDevice.Mode; }},
        {"Field_COM", "/dev/ttyUSB1", [](const SystemContext& c) { return c.FieldDevice.COM; }},
        {"Field_BaudRate", "19200", [](const SystemContext& c) { return QString::number(c.FieldDevice.BaudRate); }},
        {"Field_TempState", "true", [](const SystemContext& c) { return QString::number(c.FieldDevice.TempState); }},
        {"Field_SetTemp", "121.5", [](const SystemContext& c) { return QString::number(c.FieldDevice.SetTemp); }},
        {"Field_TempUnit", "℉", [](const SystemContext& c) { return c.FieldDevice.TempUnit; }},
        {"Field_StabilityAccuracy", "0.05",
         [](const SystemContext& c) { return QString::number(c.FieldDevice.StabilityAccuracy); }},
        {"Field_StabilityTime", "4", [](const SystemContext& c) { return QString::number(c.FieldDevice.StabilityTime); }},
        {"Criteria_Type", "582C", [](const SystemContext& c) { return c.CriteriaDevice.Type; }},
        {"Criteria_COM", "/dev/ttyUSB2", [](const SystemContext& c) { return c.CriteriaDevice.COM; }},
        {"Criteria_BaudRate", "4800", [](const SystemContext& c) { return QString::number(c.CriteriaDevice.BaudRate); }},
        {"Criteria_Range", "ITS90", [](const SystemContext& c) { return c.CriteriaDevice.Range; }},
        {"Criteria_Wire", "三线制", [](const SystemContext& c) { return c.CriteriaDevice.Wire; }},
        {"Criteria_R0", "100.000100", [](const SystemContext& c) { return QString::number(c.CriteriaDevice.R0, 'f', 6); }},
        {"Criteria_A4", "0.000001", [](const SystemContext& c) { return QString::number(c.CriteriaDevice.A4, 'f', 6); }},
        {"Criteria_B4", "0.000002", [](const SystemContext& c) { return QString::number(c.CriteriaDevice.B4, 'f', 6); }},
        {"Criteria_A", "0.000003", [](const SystemContext& c) { return QString::number(c.CriteriaDevice.A, 'f', 6); }},
        {"Criteria_B", "0.000004", [](const SystemContext& c) { return QString::number(c.CriteriaDevice.B, 'f', 6); }},
        {"Criteria_C", "0.000005", [](const SystemContext& c) { return QString::number(c.CriteriaDevice.C, 'f', 6); }},
        {"Criteria_D", "0.000006", [](const SystemContext& c) { return QString::number(c.CriteriaDevice.D, 'f', 6); }},
    };
    // The count check makes any change to the table above a conscious edit.
    QCOMPARE(int(sizeof rows / sizeof rows[0]), 29);
    QString text;
    for (const auto& row : rows) {
        const QString key = QLatin1String(row.key);
        // Each key must already exist in the settings before it is changed, so a key that was
        // never stored fails here and is not created.
        QVERIFY(Tool::getSystemSet(key, text));
        QVERIFY2(Tool::modifySystemSet(key, QString::fromUtf8(row.stored)), row.key);
    }
    // Reads the settings back into the context, which is the step under test.
    m_window->LoadSystemSet();
    for (const auto& row : rows) {
        QString expected = QString::fromUtf8(row.stored);
        // A bool turned into a string with QString::number gives "1", so a stored "true" is
        // expected as "1".
        if (expected == QLatin1String("true"))
            expected = QStringLiteral("1");
        // The message names the key and the value actually read, so the failing row is clear.
        QVERIFY2(row.read(*m_context) == expected, qPrintable(QLatin1String(row.key) + QLatin1String(": ") + row.read(*m_context)));
    }
    *m_context = saved;
}

void tst_MainWindow::statusBarAndTimers()
{
    QList<int> periods;
    // Only running timers count. All three intervals below must be among them.
    for (QTimer* timer : m_window->findChildren<QTimer*>())
        if (timer->isActive())
            periods << timer->interval();
    for (int period : {1000, 300000, 10000})
        QVERIFY2(periods.contains(period), qPrintable(QString::number(period)));

    // Runs the clock update once by hand instead of waiting for its timer.
    m_window->TimeUpdate_slots();
    const QString clock = m_window->findChild<QLabel*>(QStringLiteral("label_Clock"))->text();
    // The clock label's text must parse in the yyyy-MM-dd hh:mm:ss form.
    QVERIFY2(QDateTime::fromString(clock, QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid(), qPrintable(clock));

    auto* title = m_window->findChild<QLabel*>(QStringLiteral("label_PageTitle"));
    m_window->SwitchPage(8);
    QCOMPARE(title->text(), QStringLiteral("查看审计日志"));
    m_window->SwitchPage(100);
    // Page 100 keeps the title of the page shown before it.
    QCOMPARE(title->text(), QStringLiteral("查看审计日志"));
    m_window->SwitchPage(0);
    QCOMPARE(title->text(), QStringLiteral("系统设置"));
}

void tst_MainWindow::idleLock()
{
    // With this value, the lock starts somewhere between 300900 and 301000 ms of idle. 300900
    // counts as 300 whole seconds and does not lock; 301000 counts 301 and does.
    m_context->LockScreenTime = 5;
    QTimer* timer = lockTimer();
    QVERIFY(timer);
    QVERIFY(timer->isActive());
    bool stoppedWhileLocked = false;
    {
        ModalDriver<LoginUser> unlock(
            [&](LoginUser* dialog) {
                // Records inside the dialog whether the lock timer was stopped while the lock
                // screen was up.
                stoppedWhileLocked = !timer->isActive();
                dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_UserPassword"))->setText(kPassword);
                dialog->findChild<QPushButton*>(QStringLiteral("btn_Login"))->click();
            },
            true);

        m_idle.idle = 300900;  // 300 whole seconds: not yet
        m_window->LockScreenTimer_slots();
        QCOMPARE(unlock.handled(), 0);

        m_idle.idle = 301000;
        m_window->LockScreenTimer_slots();
        QCOMPARE(unlock.handled(), 1);
        QVERIFY(stoppedWhileLocked);
        // After unlocking, the timer runs again with its 10000 ms interval.
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 10000);
    }

    // Escape does not leave the lock screen.
    ModalDriver<LoginUser> escape([&](LoginUser* dialog) {
        // The driver's check that the dialog is still visible after Escape is what shows that
        // Escape does not unlock.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
        dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_UserPassword"))->setText(kPassword);
        dialog->findChild<QPushButton*>(QStringLiteral("btn_Login"))->click();
    });
    // m_idle.idle is still 301000, so this check locks again.
    m_window->LockScreenTimer_slots();
    QCOMPARE(escape.handled(), 1);
    // The only prompt is the one the lock screen shows when the user tries to leave it.
    QCOMPARE(m_prompt.messages(), QStringList{"请输入正确密码再退出!"});
    // Resets the idle time so that later timer calls do not lock the window.
    m_idle.idle = 0;
}

void tst_MainWindow::automaticBackup()
{
    QTemporaryDir folder;
    m_context->AutoBackup = true;
    m_context->BackupPath = folder.path();
    m_context->BackupCycle = 1;
    // An invalid time means no backup has been made yet, so a backup is due.
    m_context->BackupTime = QDateTime();

    // A backup holds every record: it is the program's account's alone,
    // whatever the umask and the working file's own mode.
    QVERIFY(QFile::setPermissions(DatabaseBackup::workingFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                      | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    // A permissive umask is set while the backup runs. The file's owner-only mode then has to come
    // from the backup code, not the umask. The old umask is put back right after.
    const mode_t umask = ::umask(022);
    m_window->BackupTimer_slots();
    ::umask(umask);
    const QStringList made = QDir(folder.path()).entryList(QDir::Files);
    QCOMPARE(made.size(), 1);
    // Backup files end with this suffix; only one file is expected in the folder.
    QVERIFY(made.first().endsWith(QStringLiteral("_HM-773XB.db3")));
    QCOMPARE(QFile::permissions(folder.filePath(made.first())), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                 | QFileDevice::ReadUser | QFileDevice::WriteUser);
    // A backup sets the time of the last backup in the context and stores the same time, formatted
    // to the second, in the settings.
    QVERIFY(m_context->BackupTime.isValid());
    QString stored;
    QVERIFY(Tool::getSystemSet(QStringLiteral("BackupTime"), stored));
    QCOMPARE(stored, m_context->BackupTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));

    // The copy is a whole database with the same key.
    QVERIFY(DatabaseFile::open(folder.filePath(made.first()), TestDatabase::key(), QStringLiteral("backup")));
    // Uses its own connection name, so the window's connection stays open.
    DatabaseFile::close(QStringLiteral("backup"));

    // A second check within the cycle must not make another file.
    m_window->BackupTimer_slots();  // not due within the cycle
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 1);

    m_context->AutoBackup = false;
    // With automatic backup off, even an invalid last-backup time does not start a backup.
    m_context->BackupTime = QDateTime();
    m_window->BackupTimer_slots();
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 1);
}

void tst_MainWindow::automaticBackupRefused_data()
{
    QTest::addColumn<QString>("refusal");
    // An empty refusal gives the default case, which the row name calls a taken target.
    QTest::newRow("target taken") << QString();
    QTest::newRow("small disk") << FileRefusal::smallDisk();
}

// A backup the program makes on its own and the file system refuses is
// named, with the system's reason, in the log at every check and in the
// audit trail once when backups start to fail; nothing of it is left, and
// the next check tries again. (A full disk made by a file-size limit would
// refuse the audit entry as well.)
void tst_MainWindow::automaticBackupRefused()
{
    QFETCH(QString, refusal);
    RefusedBackup refused(refusal);
    // Skips the row when RefusedBackup reports that it cannot set up this kind of refusal on the
    // system.
    if (!refused.unavailable().isEmpty())
        QSKIP(qPrintable(refused.unavailable()));
    QVERIFY(refused.ready());
    // Backups worked until now.
    QTemporaryDir good;
    m_context->AutoBackup = true;
    m_context->BackupPath = good.path();
    m_context->BackupCycle = 1;
    m_context->BackupTime = QDateTime();
    // One successful backup first, so that the failures that follow are a change from working to
    // failing.
    m_window->BackupTimer_slots();
    QVERIFY(m_context->BackupTime.isValid());
    m_context->BackupPath = refused.folder();
    // Clears the time again so that the next check is due, and points the backup at the folder
    // that refuses.
    m_context->BackupTime = QDateTime();
    const QRegularExpression logged(QStringLiteral("^备份失败！ %1$").arg(refused.named()));
    const QRegularExpression audited(QStringLiteral("^系统设置\\|数据库备份失败：%1$").arg(refused.named()));
    const int before = TestDatabase::auditLines().size();

    // Two checks, each expected to log the failure once. QTest fails the row if an expected
    // message does not appear.
    QTest::ignoreMessage(QtDebugMsg, logged);
    QTest::ignoreMessage(QtDebugMsg, logged);
    m_window->BackupTimer_slots();
    m_window->BackupTimer_slots();
    // Turns automatic backup off again before the checks, so that no later test triggers a backup.
    m_context->AutoBackup = false;

    const QStringList added = TestDatabase::auditLines().mid(before);
    // Two failing checks add a single audit line, written when the failure started.
    QCOMPARE(added.size(), 1);
    QVERIFY2(audited.match(added.first()).hasMatch(), qPrintable(added.first()));
    // The refused folder holds nothing from the failed attempts.
    QVERIFY(refused.untouched());
    // Failed backups do not set a backup time, so the next check tries again.
    QVERIFY(!m_context->BackupTime.isValid());
}

void tst_MainWindow::backupFolderMissingIsAuditedOncePerChange()
{
    QTemporaryDir parent;
    // A path inside the temporary dir that does not exist yet.
    const QString folder = parent.filePath(QStringLiteral("backups"));
    m_context->AutoBackup = true;
    m_context->BackupPath = folder;
    // A cycle of 0, together with the calls below, lets every check try again.
    m_context->BackupCycle = 0;
    auto missingEntries = [] {
        return TestDatabase::auditLines().count(QStringLiteral("系统设置|数据库备份失败：路径不存在"));
    };
    const int before = missingEntries();

    m_window->BackupTimer_slots();
    m_window->BackupTimer_slots();
    // Two checks with the folder missing add one audit entry, not two.
    QCOMPARE(missingEntries(), before + 1);

    // Once the folder exists, a backup is made in it.
    QVERIFY(QDir().mkpath(folder));
    m_context->BackupTime = QDateTime();
    m_window->BackupTimer_slots();
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);

    QVERIFY(QDir(folder).removeRecursively());
    m_window->BackupTimer_slots();
    m_window->BackupTimer_slots();
    // Removing the folder again is a new change, so the next two checks add exactly one more
    // entry.
    QCOMPARE(missingEntries(), before + 2);
    m_context->AutoBackup = false;
}

void tst_MainWindow::languageSwitch()
{
    auto* tabs = m_window->findChild<QTabWidget*>(QStringLiteral("tabWidget"));
    auto* settings = m_window->findChild<QToolButton*>(QStringLiteral("toolButton_SystemSet"));
    // Page 0 is shown, so the title label can be checked after each switch.
    m_window->SwitchPage(0);

    // Switching to English retranslates tabs, ribbon buttons and the widgets of the page on show.
    m_window->Language_slots(QStringLiteral("English"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("Devices"));
    QCOMPARE(settings->text(), QStringLiteral("Settings"));
    QCOMPARE(m_window->findChild<QPushButton*>(QStringLiteral("pushButton_Set"))->text(), QStringLiteral("Apply"));

    // The status bar follows at once, and Qt's own buttons stay English.
    auto* user = m_window->findChild<QLabel*>(QStringLiteral("label_User"));
    auto* title = m_window->findChild<QLabel*>(QStringLiteral("label_PageTitle"));
    auto* notice = m_window->findChild<QLabel*>(QStringLiteral("label_Notice"));
    QCOMPARE(user->text(), QStringLiteral("Current user: 管理员甲"));
    QCOMPARE(title->text(), QStringLiteral("Settings"));
    QVERIFY2(notice->text().startsWith(QStringLiteral("© HMQR5800 team")), qPrintable(notice->text()));
    // A new QDialogButtonBox shows whether Qt's own translations were changed along with the
    // application's.
    QCOMPARE(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(),
             QStringLiteral("Cancel"));

    // Switching back must restore every text checked above, including Qt's standard buttons.
    m_window->Language_slots(QStringLiteral("中文"));
    QCOMPARE(tabs->tabText(1), QStringLiteral("设备管理"));
    QCOMPARE(settings->text(), QStringLiteral("系统设置"));
    QCOMPARE(m_window->findChild<QPushButton*>(QStringLiteral("pushButton_Set"))->text(), QStringLiteral("设置"));
    QCOMPARE(user->text(), QStringLiteral("当前用户为：管理员甲"));
    QCOMPARE(title->text(), QStringLiteral("系统设置"));
    QVERIFY2(notice->text().startsWith(QStringLiteral("HMQR5800 开发组")), qPrintable(notice->text()));
    // In Chinese mode no standard button says "Cancel".
    QCOMPARE(QDialogButtonBox(QDialogButtonBox::Cancel).button(QDialogButtonBox::Cancel)->text(),
             QStringLiteral("取消"));
}

void tst_MainWindow::helpProblemsAreReported_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<QStringList>("messages");
    // The result is stored as an int because the test data column is declared as int.
    QTest::newRow("opened") << int(HelpLauncher::Result::Opened) << QStringList();
    QTest::newRow("file missing") << int(HelpLauncher::Result::FileMissing)
                                  << QStringList{"帮助文件不存在：./help.chm"};
    QTest::newRow("no viewer") << int(HelpLauncher::Result::NoViewer)
                               << QStringList{"没有可以打开帮助文件的程序：./help.chm"};
}

void tst_MainWindow::helpProblemsAreReported()
{
    QFETCH(int, result);
    QFETCH(QStringList, messages);
    // The fake help launcher returns this result on its next call; each non-opened result must
    // produce its own prompt.
    m_help.result = HelpLauncher::Result(result);
    m_window->pt_Help_clicked();
    QCOMPARE(m_prompt.messages(), messages);
    // Set back to Opened, so that later help calls succeed.
    m_help.result = HelpLauncher::Result::Opened;
}

void tst_MainWindow::closeAsks()
{
    m_window->SwitchPage(7);
    // The first close is answered No. The event must be ignored, the page kept and the lock timer
    // left running.
    m_prompt.answers.enqueue(QMessageBox::No);
    QCloseEvent refused;
    QCoreApplication::sendEvent(m_window, &refused);
    QVERIFY(!refused.isAccepted());
    QCOMPARE(m_window->currentPage(), 7);
    // The quit question is the only prompt.
    QCOMPARE(m_prompt.messages(), QStringList{"确认退出程序？"});
    QVERIFY(lockTimer()->isActive());

    // The second close is answered Yes. The event is accepted and the window goes to page 100.
    m_prompt.answers.enqueue(QMessageBox::Yes);
    QCloseEvent accepted;
    QCoreApplication::sendEvent(m_window, &accepted);
    QVERIFY(accepted.isAccepted());
    QCOMPARE(m_window->currentPage(), 100);
}

// Builds a QApplication-based main that runs this test object's slots.
QTEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
