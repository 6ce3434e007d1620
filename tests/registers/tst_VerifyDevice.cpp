/*
 * Drives the VerifyDevice page through its widgets against a freshly reset test database. It
 * checks the button rights taken from the current user, the order of save refusals, adding versus
 * updating by serial number, refusal of a duplicate serial, deletion with confirmation, and red
 * colouring of expired dates. Each test starts from init(), which resets the database, clears the
 * scripted prompt and builds a new SystemContext that open() hands to the page. Fields are typed
 * through fill() or typeInto(), and rows may be seeded straight into the database through store().
 * Results are read back from the prompt's recorded messages, the table via column(), the stored
 * devices and the audit log; opening the page writes one audit entry, so audit counts start at
 * one.
 */
#include "ScriptedPrompt.h"
#include "SystemContext.h"
#include "NoPageLeft.h"
#include "TestDatabase.h"
#include "VerifyDevice.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

class tst_VerifyDevice : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void viewRightsAndAudit_data();
    void viewRightsAndAudit();
    void saveRefusalsInOrder_data();
    void saveRefusalsInOrder();
    void addThenUpdate();
    void saveWithoutRoom_data();
    void saveWithoutRoom();
    void duplicateSerialIsRefused();
    void changedSerialAddsAnother();
    void deletion();
    void expiredDatesInRed_data();
    void expiredDatesInRed();

private:
    std::unique_ptr<VerifyDevice> open();
    void fill(VerifyDevice& page, const QStringList& texts);
    static void store(int number, const QString& serial, const QString& date);
    static QStringList column(VerifyDevice& page, int column);

    // Its messages() and shown lists are compared after each click, and answers queues replies for
    // confirmation boxes, as deletion does.
    ScriptedPrompt m_prompt;
    // init() rebuilds it before each test and data row, so rights set by one row do not carry into
    // the next.
    SystemContext m_context;
};

namespace {
// The date column's text must match this format, since expiredDatesInRed compares the cell with a
// date built from it.
const QString kFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
// Order matters: fill() gives the i-th text to the i-th editor, and index 4 must stay the masked
// date editor that fill() types digit by digit.
const char* const kEditors[] = {"lineEdit_Name", "lineEdit_Model", "lineEdit_Number",
                                "lineEdit_Manufacturer", "lineEdit_Date", "lineEdit_Note"};

// Typed the way an input method delivers Chinese text.
void typeInto(QLineEdit* editor, const QString& text)
{
    editor->clear();
    editor->setFocus();
    // A committed input-method event sets the text the way composed Chinese input arrives, which
    // key clicks cannot type; the clear() before it makes the text replace, not append.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(editor, &commit);
}

QPushButton* button(QWidget& page, const char* name)
{
    return page.findChild<QPushButton*>(QLatin1String(name));
}
}

void tst_VerifyDevice::init()
{
    // Every test assumes an empty device table and an empty audit log, so a failed reset fails the
    // test at once.
    QVERIFY(TestDatabase::reset());
    m_prompt.clear();
    m_context = SystemContext();
    // This user name is what the audit's Operator field must show in viewRightsAndAudit.
    m_context.CurrentUser = TestDatabase::user(QStringLiteral("检定员"), QStringLiteral("pw"));
}

std::unique_ptr<VerifyDevice> tst_VerifyDevice::open()
{
    // The context is handed over before show(); opening adds the one audit entry that later audit
    // checks count from.
    auto page = std::make_unique<VerifyDevice>();
    page->SetSystemContext(&m_context);
    page->show();
    return page;
}

void tst_VerifyDevice::fill(VerifyDevice& page, const QStringList& texts)
{
    // Only as many editors as there are texts are touched, so a shorter list leaves the later
    // fields as they were.
    for (int i = 0; i < texts.size(); ++i) {
        auto* editor = page.findChild<QLineEdit*>(QLatin1String(kEditors[i]));
        if (i == 4) {
            // The date editor has an input mask: typed digit by digit.
            editor->clear();
            editor->setCursorPosition(0);
            // Non-digits are stripped because the mask supplies the separators: "2030-01-02 03"
            // becomes "2030010203", leaving minutes and seconds blank, which the "date left
            // incomplete" row relies on.
            QTest::keyClicks(editor, QString(texts.at(i)).remove(QRegularExpression(QStringLiteral("[^0-9]"))));
        } else {
            typeInto(editor, texts.at(i));
        }
    }
}

// Writes a device straight to the database, bypassing the page, so it is among the rows the page
// loads when opened afterwards.
void tst_VerifyDevice::store(int number, const QString& serial, const QString& date)
{
    Tool::Struct_VerifyDevice d;
    d.Number = number;
    d.Name = QStringLiteral("灭菌柜");
    d.Mode = QStringLiteral("XG1");
    d.SerialNumber = serial;
    d.Manufacturer = QStringLiteral("某厂");
    d.Date = date;
    // QVERIFY here returns only from store(): the failure is recorded, but the calling test goes
    // on.
    QVERIFY(Tool::addVerifyDevice(d));
}

// Column 0 holds the number, 1 the name, 3 the serial and 5 the date, as the tests below read
// them.
QStringList tst_VerifyDevice::column(VerifyDevice& page, int column)
{
    auto* table = page.findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << table->item(row, column)->text();
    return texts;
}

void tst_VerifyDevice::viewRightsAndAudit_data()
{
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("remove");
    QTest::newRow("both rights") << true << true;
    QTest::newRow("without save") << false << true;
    QTest::newRow("without delete") << true << false;
}

void tst_VerifyDevice::viewRightsAndAudit()
{
    QFETCH(bool, save);
    QFETCH(bool, remove);
    // The rights must be set before open(), since the buttons are checked right after opening with
    // no other action.
    m_context.CurrentUser.SaveVerify = save;
    m_context.CurrentUser.DeleteVerify = remove;
    auto page = open();
    QCOMPARE(button(*page, "pushButton_Save")->isEnabled(), save);
    QCOMPARE(button(*page, "pushButton_Delete")->isEnabled(), remove);
    const QList<Tool::Struct_AuditLog> audit = TestDatabase::audit();
    QCOMPARE(audit.size(), 1);
    QCOMPARE(audit.first().Operator, QStringLiteral("检定员"));
    // Type and Content are joined with "|" so one comparison covers both, in the same shape
    // auditLines() returns.
    QCOMPARE(audit.first().Type + "|" + audit.first().Content, QStringLiteral("验证设备|查看验证设备信息"));
}

void tst_VerifyDevice::saveRefusalsInOrder_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("message");
    const QString date = QStringLiteral("2030-01-02 03:04:05");
    // Only the first missing field is reported: "name only" expects the model warning even though
    // serial, maker and date are empty too.
    QTest::newRow("nothing") << QStringList{"", "", "", "", "", ""} << "请先输入设备名称!";
    QTest::newRow("name only") << QStringList{"灭菌柜", "", "", "", "", ""} << "请先输入设备型号!";
    QTest::newRow("no serial") << QStringList{"灭菌柜", "XG1", "", "厂", date, ""} << "请先输入序列号!";
    QTest::newRow("no maker") << QStringList{"灭菌柜", "XG1", "S1", "", date, ""} << "请先输入制造单位!";
    QTest::newRow("no date") << QStringList{"灭菌柜", "XG1", "S1", "厂", "", ""} << "请先输入失效日期!";
    QTest::newRow("date left incomplete") << QStringList{"灭菌柜", "XG1", "S1", "厂", "2030-01-02 03", ""}
                                          << "请先输入失效日期!";
    // A date the mask accepts but the calendar does not, 30 February, is refused like a missing
    // one.
    QTest::newRow("impossible date") << QStringList{"灭菌柜", "XG1", "S1", "厂", "2030-02-30 03:04:05", ""}
                                     << "请先输入失效日期!";
}

void tst_VerifyDevice::saveRefusalsInOrder()
{
    QFETCH(QStringList, texts);
    QFETCH(QString, message);
    auto page = open();
    fill(*page, texts);
    button(*page, "pushButton_Save")->click();
    // A single message shows the page stops at the first refusal.
    QCOMPARE(m_prompt.messages(), QStringList{message});
    QCOMPARE(m_prompt.shown.first().title, QStringLiteral("警告"));
    QList<Tool::Struct_VerifyDevice> stored;
    QVERIFY(Tool::getVerifyDevice(stored, QString()));
    QVERIFY(stored.isEmpty());
    // Only the entry from opening: a refused save is not audited.
    QCOMPARE(TestDatabase::audit().size(), 1);
}

void tst_VerifyDevice::saveWithoutRoom_data()
{
    QTest::addColumn<QString>("kind");
    for (const QString& kind : NoPageLeft::kinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

// A disk that takes not a page: the refusal gives the database's reason,
// and nothing is stored.
void tst_VerifyDevice::saveWithoutRoom()
{
    QFETCH(QString, kind);
    auto page = open();
    fill(*page, {"干热灭菌柜", "GR-2", "SN-01", "甲厂", "2031-05-06 07:08:09", "一号"});
    // Cleared so that only messages from the save are counted.
    m_prompt.clear();
    NoPageLeft disk(kind);
    // Where NoPageLeft reports that a kind cannot be arranged, the row is skipped with that reason
    // instead of failed.
    if (!disk.unavailable().isEmpty())
        QSKIP(qPrintable(disk.unavailable()));
    QVERIFY(disk.ready());
    button(*page, "pushButton_Save")->click();
    QCOMPARE(m_prompt.messages().size(), 1);
    // The pattern needs at least one non-space character after the prefix, so an empty database
    // reason fails; the actual message is printed on failure.
    QVERIFY2(QRegularExpression(QStringLiteral("^数据保存失败！\\n数据库报告：\\S")).match(m_prompt.messages().first()).hasMatch(),
             qPrintable(m_prompt.messages().first()));
    QList<Tool::Struct_VerifyDevice> stored;
    QVERIFY(Tool::getVerifyDevice(stored, QString()));
    QVERIFY(stored.isEmpty());
}

// The first save adds, the second updates the same device.
void tst_VerifyDevice::addThenUpdate()
{
    // A device numbered 4 is already stored, so the added device must be given 5, as checked
    // below.
    store(4, QStringLiteral("OLD"), QStringLiteral("2040-01-01 00:00:00"));
    auto page = open();
    fill(*page, {"干热灭菌柜", "GR-2", "SN-01", "甲厂", "2031-05-06 07:08:09", "一号"});
    button(*page, "pushButton_Save")->click();
    // Only the note changes and the serial still matches the saved row, so the second save updates
    // instead of adding.
    typeInto(page->findChild<QLineEdit*>(QStringLiteral("lineEdit_Note")), QStringLiteral("二号"));
    button(*page, "pushButton_Save")->click();
    QCOMPARE(m_prompt.messages(), (QStringList{"数据保存成功！", "数据保存成功！"}));
    QCOMPARE(m_prompt.shown.first().title, QStringLiteral("提示"));

    QList<Tool::Struct_VerifyDevice> stored;
    QVERIFY(Tool::getVerifyDeviceSerial(stored, QStringLiteral("SN-01")));
    // One row for SN-01 proves the second save added no copy.
    QCOMPARE(stored.size(), 1);
    QCOMPARE(stored.first().Number, 5);
    QCOMPARE(stored.first().Name, QStringLiteral("干热灭菌柜"));
    QCOMPARE(stored.first().Manufacturer, QStringLiteral("甲厂"));
    QCOMPARE(stored.first().Date, QStringLiteral("2031-05-06 07:08:09"));
    QCOMPARE(stored.first().Note, QStringLiteral("二号"));
    QCOMPARE(column(*page, 3), (QStringList{"OLD", "SN-01"}));
    // mid(1) skips the entry written on opening.
    QCOMPARE(TestDatabase::auditLines().mid(1),
             (QStringList{"验证设备|添加验证设备：SN-01", "验证设备|更新验证设备：SN-01"}));
}

// A serial number that another stored device has would make a second row
// with the key every update and delete goes by.
void tst_VerifyDevice::duplicateSerialIsRefused()
{
    store(1, QStringLiteral("A"), QStringLiteral("2040-01-01 00:00:00"));
    store(2, QStringLiteral("B"), QStringLiteral("2040-01-01 00:00:00"));
    auto page = open();
    auto* table = page->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    table->selectRow(0);
    // Selecting row 0 and calling the double-click slot loads device A into the editors, as a
    // user's double-click would.
    page->tw_doubleClicked(0, 0);
    // Device B already holds serial B, so saving A under it must be refused before anything is
    // written.
    typeInto(page->findChild<QLineEdit*>(QStringLiteral("lineEdit_Number")), QStringLiteral("B"));
    button(*page, "pushButton_Save")->click();
    QCOMPARE(m_prompt.messages(), QStringList{"该出厂编号已存在！"});
    QCOMPARE(column(*page, 3), (QStringList{"A", "B"}));
    QCOMPARE(TestDatabase::audit().size(), 1);
}

void tst_VerifyDevice::changedSerialAddsAnother()
{
    store(1, QStringLiteral("A"), QStringLiteral("2040-01-01 00:00:00"));
    auto page = open();
    auto* table = page->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    table->selectRow(0);
    // Double-clicking column 2 still loads the whole row, as the name and date checks show.
    page->tw_doubleClicked(0, 2);
    QCOMPARE(page->findChild<QLineEdit*>(QStringLiteral("lineEdit_Name"))->text(), QStringLiteral("灭菌柜"));
    QCOMPARE(page->findChild<QLineEdit*>(QStringLiteral("lineEdit_Date"))->text(),
             QStringLiteral("2040-01-01 00:00:00"));
    // No stored device has serial A2, so the save adds a second device with A's other fields,
    // numbered 2, and leaves A in place.
    typeInto(page->findChild<QLineEdit*>(QStringLiteral("lineEdit_Number")), QStringLiteral("A2"));
    button(*page, "pushButton_Save")->click();
    QCOMPARE(column(*page, 3), (QStringList{"A", "A2"}));
    QCOMPARE(column(*page, 0), (QStringList{"1", "2"}));
    QCOMPARE(column(*page, 1), (QStringList{"灭菌柜", "灭菌柜"}));
}

void tst_VerifyDevice::deletion()
{
    store(1, QStringLiteral("A"), QStringLiteral("2040-01-01 00:00:00"));
    store(2, QStringLiteral("B"), QStringLiteral("2040-01-01 00:00:00"));
    auto page = open();
    auto* number = page->findChild<QLineEdit*>(QStringLiteral("lineEdit_Number"));
    QPushButton* remove = button(*page, "pushButton_Delete");

    remove->click();
    // With the serial editor empty the page refuses before asking.
    QCOMPARE(m_prompt.messages(), QStringList{"请先选择需要删除的文件!"});

    // Typed without clicking a row; answered No, then Yes.
    typeInto(number, QStringLiteral("B"));
    m_prompt.clear();
    // The first click gets No and leaves both rows; the second gets Yes and deletes B.
    m_prompt.answers << QMessageBox::No << QMessageBox::Yes;
    remove->click();
    QCOMPARE(column(*page, 3), (QStringList{"A", "B"}));
    remove->click();
    QCOMPARE(m_prompt.messages(), (QStringList{"是否删除B?", "是否删除B?"}));
    QCOMPARE(m_prompt.shown.first().title, QStringLiteral("提示"));
    QCOMPARE(column(*page, 3), QStringList{"A"});
    // The serial editor keeps its text after a successful delete.
    QCOMPARE(number->text(), QStringLiteral("B"));
    QCOMPARE(TestDatabase::auditLines().last(), QStringLiteral("验证设备|删除验证设备：B"));

    // Deleting what is not stored deletes nothing: a failure, not audited.
    const QStringList audited = TestDatabase::auditLines();
    // B is already gone and the other serial never existed: each asks first, then reports failure.
    for (const QString& serial : {QStringLiteral("B"), QStringLiteral("NO-SUCH-SERIAL")}) {
        number->clear();
        typeInto(number, serial);
        m_prompt.clear();
        m_prompt.answers << QMessageBox::Yes;
        remove->click();
        QCOMPARE(m_prompt.messages(), (QStringList{"是否删除" + serial + "?", "删除数据失败!"}));
    }
    QCOMPARE(column(*page, 3), QStringList{"A"});
    QCOMPARE(TestDatabase::auditLines(), audited);
}

void tst_VerifyDevice::expiredDatesInRed_data()
{
    QTest::addColumn<int>("offsetSeconds");
    QTest::addColumn<QString>("date");  // used when not empty
    QTest::addColumn<bool>("red");
    QTest::newRow("a second ago") << -1 << QString() << true;
    // A date equal to the current time counts as expired.
    QTest::newRow("now") << 0 << QString() << true;
    QTest::newRow("a minute ahead") << 60 << QString() << false;
    QTest::newRow("a year ahead") << 365 * 86400 << QString() << false;
    QTest::newRow("unparsable") << 0 << QStringLiteral("2030-13-01 00:00:00") << true;
    QTest::newRow("empty") << 0 << QStringLiteral("-- ::") << true;
}

void tst_VerifyDevice::expiredDatesInRed()
{
    QFETCH(int, offsetSeconds);
    QFETCH(QString, date);
    QFETCH(bool, red);
    // The date is built just before storing, so "a minute ahead" leaves room for the test's own
    // run time, while "a second ago" and "now" have passed by the time the page compares them.
    if (date.isEmpty())
        date = QDateTime::currentDateTime().addSecs(offsetSeconds).toString(kFormat);
    store(1, QStringLiteral("A"), date);
    auto page = open();
    auto* table = page->findChild<QTableWidget*>(QStringLiteral("tableWidget"));
    QCOMPARE(table->item(0, 5)->text(), date);
    QCOMPARE(table->item(0, 5)->foreground().color() == QColor(255, 0, 0), red);
    // The colour is not applied to the whole row: the name cell stays uncoloured.
    QVERIFY(table->item(0, 1)->foreground().color() != QColor(255, 0, 0));
}

// QTEST_MAIN builds a full QApplication, which the widget page needs.
QTEST_MAIN(tst_VerifyDevice)
#include "tst_VerifyDevice.moc"
