/*
 * Drives the main window as a logged-in user through the channel configuration and sensor layout
 * pages, checking rights, imported settings, saved layouts and translations, and saving
 * screenshots to the build folder. initTestCase starts one window from a freshly reset database,
 * and every test shares it until cleanupTestCase deletes it. Before each test, init switches to
 * page 100 and restores the stored user, so a tool button click always builds its page anew with
 * the current rights. Tests run in declaration order, and later ones depend on earlier results:
 * the texture file written when a Layout page is first built, and the configuration saved by
 * configurationFromIni, which screenshotsInEnglish opens from row 0.
 */
#include "ChannelConfig.h"
#include "ChannelConfigAdd.h"
#include "ChannelConfigNew.h"
#include "ChannelConfigOpen.h"
#include "Layout.h"
#include "LayoutAdd.h"
#include "LayoutPicture.h"
#include "LayoutPlane.h"
#include "MainWindowFixture.h"
#include "MyGraphicsEllipseItem.h"
#include "RegistersFixture.h"
#include "ScriptedPrompt.h"
#include "SystemContext.h"
#include "TestDatabase.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QToolButton>

// Channel configurations and sensor layouts reached through the main
// window, as the user works with them; screenshots go to the build folder.
class tst_RegisterPagesWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void pageRights_data();
    void pageRights();
    void configurationFromIni();
    void twoLayerLayout();
    void screenshotsInEnglish();

private:
    // Looks up the tool button by object name anywhere under the main window, and fails the test
    // if the button is missing or disabled; otherwise it clicks it.
    void click(const char* button);
    // With no widget, the whole main window is grabbed; the file is saved under screenshots in the
    // build folder as the name plus .png.
    void screenshot(const QString& name, QWidget* widget = nullptr);

    ScriptedPrompt m_prompt;
    // Owned here: created by startMainWindow and deleted in cleanupTestCase.
    HMQR5800* m_window = nullptr;
    // The user as added to the database; init copies it back into the window's context, which
    // undoes the rights that pageRights changes.
    Tool::Struct_UesrManagement m_user;
};

namespace {
const QString kPassword = QStringLiteral("pw-admin");
}

void tst_RegisterPagesWindow::initTestCase()
{
    // Translations are put in place before the window starts; screenshotsInEnglish switches
    // language later.
    copyTranslations();
    QVERIFY(TestDatabase::reset());
    m_user = TestDatabase::add(TestDatabase::user(QStringLiteral("管理员甲"), kPassword));
    DatabaseFile::close();
    m_window = startMainWindow(m_user.Name, kPassword);
    // Confirms the login succeeded as the added user.
    QCOMPARE(m_window->context()->CurrentUser.Name, m_user.Name);
    m_window->resize(1170, 778);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // screenshot() only saves into this folder and fails the test when a save fails, so the folder
    // must exist first.
    QDir(QStringLiteral(HM_BINARY_DIR)).mkpath(QStringLiteral("screenshots"));
}

void tst_RegisterPagesWindow::cleanupTestCase()
{
    delete m_window;
}

void tst_RegisterPagesWindow::init()
{
    m_window->SwitchPage(100);
    m_prompt.clear();
    m_window->context()->CurrentUser = m_user;
}

void tst_RegisterPagesWindow::click(const char* button)
{
    auto* tool = m_window->findChild<QToolButton*>(QLatin1String(button));
    QVERIFY(tool);
    QVERIFY(tool->isEnabled());
    tool->click();
}

void tst_RegisterPagesWindow::screenshot(const QString& name, QWidget* widget)
{
    // A page added to the visible window shows after the next events.
    QApplication::processEvents();
    QApplication::processEvents();
    QVERIFY((widget ? widget : m_window)->grab().save(QStringLiteral(HM_BINARY_DIR "/screenshots/") + name + QStringLiteral(".png")));
}

void tst_RegisterPagesWindow::pageRights_data()
{
    QTest::addColumn<QByteArray>("button");
    QTest::addColumn<int>("page");
    QTest::addColumn<QByteArray>("addRight");
    QTest::addColumn<QByteArray>("deleteRight");
    QTest::addColumn<QString>("addButton");
    QTest::addColumn<QString>("deleteButton");
    // The page numbers 1 and 9 are what currentPage reports after each tool button. The page type
    // looked up below follows from them: 1 means ChannelConfig, anything else means Layout.
    QTest::newRow("channel configurations") << QByteArray("toolButton_ChannelConfig") << 1
                                            << QByteArray("AddChannel") << QByteArray("DeleteChannel")
                                            << "pushButton_New" << "pushButton_Delete";
    QTest::newRow("sensor layouts") << QByteArray("toolButton_Layout") << 9 << QByteArray("AddLayout")
                                    << QByteArray("DeleteLayout") << "pushButton_NewBuilt" << "pushButton_Delete";
}

void tst_RegisterPagesWindow::pageRights()
{
    QFETCH(QByteArray, button);
    QFETCH(int, page);
    QFETCH(QByteArray, addRight);
    QFETCH(QByteArray, deleteRight);
    QFETCH(QString, addButton);
    QFETCH(QString, deleteButton);
    // A reference into the window's context, so the rights set below are the ones the page sees
    // when it is built.
    Tool::Struct_UesrManagement& user = m_window->context()->CurrentUser;
    // Pointers to members choose which two flags this row toggles, for example AddLayout and
    // DeleteLayout for the layout row.
    bool Tool::Struct_UesrManagement::*add =
        addRight == "AddChannel" ? &Tool::Struct_UesrManagement::AddChannel : &Tool::Struct_UesrManagement::AddLayout;
    bool Tool::Struct_UesrManagement::*remove = deleteRight == "DeleteChannel"
        ? &Tool::Struct_UesrManagement::DeleteChannel
        : &Tool::Struct_UesrManagement::DeleteLayout;
    // First only the add right, then only the delete right. The page is rebuilt in each round, so
    // each button's state is checked against its own right.
    for (const auto& rights : {std::make_pair(true, false), std::make_pair(false, true)}) {
        m_window->SwitchPage(100);
        user.*add = rights.first;
        user.*remove = rights.second;
        click(button.constData());
        QCOMPARE(m_window->currentPage(), page);
        QWidget* shown = page == 1 ? static_cast<QWidget*>(m_window->findChild<ChannelConfig*>())
                                   : static_cast<QWidget*>(m_window->findChild<Layout*>());
        QVERIFY(shown);
        QCOMPARE(shown->findChild<QPushButton*>(addButton)->isEnabled(), rights.first);
        QCOMPARE(shown->findChild<QPushButton*>(deleteButton)->isEnabled(), rights.second);
    }
    // Another page replaces it.
    click("toolButton_UserQuery");
    QVERIFY(!m_window->findChild<ChannelConfig*>());
    QVERIFY(!m_window->findChild<Layout*>());
}

void tst_RegisterPagesWindow::configurationFromIni()
{
    // All three channels get A from A_C0, but B_C1 lists only two values, so the third channel's B
    // shows as 0 below. MX_B_M and MX_B_B pair up per channel as M_B; for example, 1.02 and 0.15
    // give 1.02_0.15.
    writeFile(QStringLiteral("sensors.ini"),
              "[Standardizer]\nA_C0=3.9083e-3, 3.9083e-3, 3.9083e-3\nB_C1=-5.775e-7, -5.775e-7\n"
              "MX_B_M=1, 1.02, 0.98\nMX_B_B=0, 0.15, -0.1\n");
    click("toolButton_ChannelConfig");
    auto* page = m_window->findChild<ChannelConfig*>();
    QVERIFY(page);
    // Queued for the file prompt that pushButton_Import opens.
    m_prompt.files.enqueue(QStringLiteral("sensors.ini"));
    // Runs in the editor dialog that follows the creation dialog. It imports the ini, sets channel
    // 2's range to PT100-385 through the combo box that the double click places in the cell, takes
    // a screenshot and saves.
    ModalDriver<ChannelConfigAdd> editor([this](ChannelConfigAdd* dialog) {
        dialog->findChild<QPushButton*>(QStringLiteral("pushButton_Import"))->click();
        dialog->tw_cellDoubleClicked(1, ChannelConfigAdd::ColRange);
        auto* range = qobject_cast<QComboBox*>(
            dialog->findChild<QTableWidget*>(QStringLiteral("tableWidget_List"))->cellWidget(1, ChannelConfigAdd::ColRange));
        range->setCurrentText(QStringLiteral("PT100-385"));
        screenshot(QStringLiteral("channel-editor-zh"), dialog);
        dialog->findChild<QPushButton*>(QStringLiteral("pushButton_Save"))->click();
    });
    // Runs first, when pushButton_New opens the creation dialog. Number 3 yields the three
    // channels 101 to 103, and Next leads on to the editor.
    ModalDriver<ChannelConfigNew> creation([](ChannelConfigNew* dialog) {
        typeText(dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Name")), QStringLiteral("灭菌柜A"));
        dialog->findChild<QComboBox*>(QStringLiteral("comboBox_Mode"))->setCurrentText(QStringLiteral("7732B"));
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Number")), QStringLiteral("3"));
        dialog->findChild<QPushButton*>(QStringLiteral("pushButton_Next"))->click();
    });
    page->findChild<QPushButton*>(QStringLiteral("pushButton_New"))->click();
    QCOMPARE(creation.handled(), 1);
    QCOMPARE(editor.handled(), 1);
    QCOMPARE(m_prompt.messages(), QStringList{"添加成功！"});

    auto* table = page->findChild<QTableWidget*>(QStringLiteral("tableWidget_List"));
    QCOMPARE(page->findChild<QLineEdit*>(QStringLiteral("lineEdit_Name"))->text(), QStringLiteral("灭菌柜A"));
    // Column 4 stays ITS90 except on row 1, which was changed in the editor.
    QCOMPARE(columnTexts(table, 1), (QStringList{"101", "102", "103"}));
    QCOMPARE(columnTexts(table, 4), (QStringList{"ITS90", "PT100-385", "ITS90"}));
    QCOMPARE(columnTexts(table, 6), (QStringList{"1_0", "1.02_0.15", "0.98_-0.1"}));
    QCOMPARE(columnTexts(table, 8), (QStringList{"3.9083e-3", "3.9083e-3", "3.9083e-3"}));
    QCOMPARE(columnTexts(table, 9), (QStringList{"-5.775e-7", "-5.775e-7", "0"}));
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("通道配置|新建通道文件：灭菌柜A"));

    // Shown again from the chooser on a fresh page.
    m_window->SwitchPage(100);
    click("toolButton_ChannelConfig");
    page = m_window->findChild<ChannelConfig*>();
    // A new page starts empty until a configuration is opened.
    QCOMPARE(page->findChild<QTableWidget*>(QStringLiteral("tableWidget_List"))->rowCount(), 0);
    ModalDriver<ChannelConfigOpen> chooser([](ChannelConfigOpen* dialog) {
        // Double-clicking row 0 in the chooser opens that configuration, which is the one just
        // saved.
        doubleClickCell(dialog->findChild<QTableWidget*>(QStringLiteral("tableWidget_List")), 0, 1);
    });
    page->findChild<QPushButton*>(QStringLiteral("pushButton_Open"))->click();
    QCOMPARE(chooser.handled(), 1);
    // Fetched again from the new page, because the earlier table belonged to the page that was
    // replaced above.
    table = page->findChild<QTableWidget*>(QStringLiteral("tableWidget_List"));
    QCOMPARE(columnTexts(table, 6), (QStringList{"1_0", "1.02_0.15", "0.98_-0.1"}));
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("通道配置|查看通道文件：灭菌柜A"));
    screenshot(QStringLiteral("channel-page-zh"));
}

void tst_RegisterPagesWindow::twoLayerLayout()
{
    click("toolButton_Layout");
    auto* page = m_window->findChild<Layout*>();
    QVERIFY(page);
    // Written when a Layout page was first built earlier in this run.
    QVERIFY(QFile::exists(QStringLiteral("Texture.jpg")));
    // One name for each of the three points added across both plane dialogs, in order.
    m_prompt.texts << QStringLiteral("上层1") << QStringLiteral("上层2") << QStringLiteral("下层1");
    // Counts the plane dialogs, so the first gets two points and the second gets one.
    int layer = 0;
    ModalDriver<LayoutPlane> planes(
        [&layer](LayoutPlane* dialog) {
            // Two points on the first layer, one on the second.
            dialog->Add_clicked();
            dialog->items().last()->setPos(-120.0, -120.0);
            if (layer++ == 0) {
                dialog->Add_clicked();
                dialog->items().last()->setPos(110.0, 60.0);
            }
            dialog->close();
        },
        true);
    ModalDriver<LayoutAdd> editor([this](LayoutAdd* dialog) {
        dialog->findChild<QComboBox*>(QStringLiteral("comboBox_Num"))->setCurrentText(QStringLiteral("2"));
        dialog->findChild<QPushButton*>(QStringLiteral("pushButton_1"))->click();
        dialog->findChild<QPushButton*>(QStringLiteral("pushButton_2"))->click();
        typeText(dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit_Name")), QStringLiteral("双层灭菌柜"));
        screenshot(QStringLiteral("layout-editor-zh"), dialog);
        dialog->findChild<QPushButton*>(QStringLiteral("pushButton_Save"))->click();
    });
    page->findChild<QPushButton*>(QStringLiteral("pushButton_NewBuilt"))->click();
    QCOMPARE(editor.handled(), 1);
    // One plane dialog for each layer button.
    QCOMPARE(planes.handled(), 2);
    QCOMPARE(m_prompt.messages(), QStringList{"保存成功!"});
    QList<Tool::Struct_Layout> stored;
    QVERIFY(Tool::getLayout(stored, QStringLiteral("双层灭菌柜")));
    QCOMPARE(stored.size(), 1);
    // Two points on the first layer plus one on the second give 3.
    QCOMPARE(stored.first().Number, QStringLiteral("3"));
    QCOMPARE(page->findChild<QLineEdit*>(QStringLiteral("lineEdit_Name"))->text(), QStringLiteral("双层灭菌柜"));
    QCOMPARE(columnTexts(page->findChild<QTableWidget*>(QStringLiteral("tableWidget")), 0),
             QStringList{"双层灭菌柜"});
    // The page shows the saved picture in its label.
    const QPixmap shown = page->findChild<QLabel*>(QStringLiteral("label"))->pixmap(Qt::ReturnByValue);
    QVERIFY(!LayoutAdd::IsBlank(shown.toImage()));
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("布点图管理|添加布点图：双层灭菌柜"));
    LayoutPicture::toImage(stored.first().Image).save(QStringLiteral(HM_BINARY_DIR "/screenshots/layout-stored.png"));

    // A fresh page shows it from the database.
    m_window->SwitchPage(100);
    click("toolButton_Layout");
    page = m_window->findChild<Layout*>();
    // A freshly built page loads the stored layout from the database, with a picture of the stored
    // size.
    QCOMPARE(page->currentName(), QStringLiteral("双层灭菌柜"));
    QCOMPARE(page->currentPicture().size(), LayoutPicture::toImage(stored.first().Image).size());
    screenshot(QStringLiteral("layout-page-zh"));
}

void tst_RegisterPagesWindow::screenshotsInEnglish()
{
    // Switches the whole window's language; the page built after this shows English texts.
    m_window->Language_slots(QStringLiteral("English"));
    click("toolButton_ChannelConfig");
    auto* page = m_window->findChild<ChannelConfig*>();
    QCOMPARE(page->findChild<QPushButton*>(QStringLiteral("pushButton_Open"))->text(), QStringLiteral("Open file"));
    ModalDriver<ChannelConfigOpen> chooser([](ChannelConfigOpen* dialog) {
        doubleClickCell(dialog->findChild<QTableWidget*>(QStringLiteral("tableWidget_List")), 0, 0);
    });
    page->findChild<QPushButton*>(QStringLiteral("pushButton_Open"))->click();
    // The sensor type cell is translated too.
    QCOMPARE(cellText(page->findChild<QTableWidget*>(QStringLiteral("tableWidget_List")), 0, 3),
             QStringLiteral("Platinum RTD"));
    screenshot(QStringLiteral("channel-page-en"));
    click("toolButton_Layout");
    QVERIFY(m_window->findChild<Layout*>());
    screenshot(QStringLiteral("layout-page-en"));
    // Restored to Chinese, so any later use of the window sees the original texts.
    m_window->Language_slots(QStringLiteral("中文"));
}

QTEST_MAIN(tst_RegisterPagesWindow)
#include "tst_RegisterPagesWindow.moc"
