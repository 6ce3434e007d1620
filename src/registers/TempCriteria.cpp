/*
 * Lets the user pick and configure the reference thermometer, test its connection, and store the
 * choice. SetSystemContext copies the context's CriteriaDevice into Settings and fills the widgets
 * from it. Each change of type goes through cb_Type_clicked, which enables the controls that type
 * uses and builds the matching Criteria device. Test hands an Open/GetIDN/Close run to m_test, and
 * the result comes back through MessageBox_signals to MessageBox_slots. The destructor reads the
 * widgets back into Settings, gives them to the context, and stores them with SaveSettings,
 * putting the old record back if the store fails.
 */
#include "TempCriteria.h"

#include "AuditedChange.h"
#include "EditorNumber.h"
#include "Prompt.h"
#include "SystemContext.h"
#include "criteria/CreateCriteriaDevice.h"
#include "criteria/Criteria.h"
#include "transport/ToolComm.h"
#include "transport/ble/BleAvailable.h"
#include "ui_TempCriteria.h"

#include <QDebug>
#include <QLocale>
#include <QRegExpValidator>

namespace {
// A type offered only while a connected acquisition device has the matching model. Its range, wire
// and coefficients are edited on this page, and it counts as connected whenever ConnectedList is
// non-empty, with no port test.
const QString kChannelReference = QStringLiteral("CH001");
// The manual choice needs no port and is shown as connected whenever it is the selected type.
const QString kManual = QStringLiteral("手动");
// The Bluetooth model. FillTypeList drops it when BleAvailable() is false, and when it is chosen
// the port box lists Bluetooth device names instead of serial ports.
const QString kBluetooth = QStringLiteral("ORVEL 3950B");
}

TempCriteria::TempCriteria(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::TempCriteria)
{
    ui->setupUi(this);
    TitleInformation = tr("提示");
    TitleWarning = tr("警告");
    // Index 0 is the connected text. The destructor compares the button text with it to read the
    // state back.
    ConnectTexts = QStringList{tr("已连接"), tr("未连接")};
    BaudRates = QStringList{"2400", "9600", "19200"};
    InitValidators();
    // The handler receives the displayed, translated item text and untranslates it itself. It can
    // also fire while SetSystemContext fills and sets the box, which is after Context is set, so
    // the handler runs then too.
    connect(ui->comboBox_Type, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { cb_Type_clicked(ui->comboBox_Type->itemText(index)); });
    connect(ui->pushButton_Test, &QPushButton::clicked, this, &TempCriteria::pt_Test_clicked);
    connect(ui->pushButton_Refresh, &QPushButton::clicked, this, &TempCriteria::pt_Refresh_clicked);
    // The test lambda emits this signal. Qt's automatic connection queues it to the widget's
    // thread when it is emitted from elsewhere, so the slot can touch the widgets.
    connect(this, &TempCriteria::MessageBox_signals, this, &TempCriteria::MessageBox_slots);
}

TempCriteria::~TempCriteria()
{
    // Waits for any running test first: its lambda uses Device, which is deleted at the end.
    m_test.join();
    if (Context) {
        // Kept so the session record can be put back if the database refuses the new one.
        const CriteriaConnection before = Context->CriteriaDevice;
        QStringList entries;
        const QString word = Tool::UntranslateText(ui->comboBox_Type->currentText());
        // Only a change of type produces an audit entry; edits to port, range or coefficients are
        // stored without one.
        if (word != Settings.Type)
            entries << tr("修改温度标准为：") + ui->comboBox_Type->currentText();
        Settings.Type = word;
        Settings.SerialNumber = ui->lineEdit_SerialNumber->text();
        Settings.ConnectState = ui->pushButton_Connect->text() == ConnectTexts.at(0);
        Settings.COM = ui->comboBox_Com->currentText();
        Settings.BaudRate = ui->comboBox_BaudRate->currentText().toInt();
        Settings.Range = Tool::UntranslateText(ui->comboBox_Range->currentText());
        Settings.Wire = Tool::UntranslateText(ui->comboBox_Wire->currentText());
        Settings.R0 = EditorNumber::value(ui->lineEdit_R0, Settings.R0);
        Settings.A4 = EditorNumber::value(ui->lineEdit_A4, Settings.A4);
        Settings.B4 = EditorNumber::value(ui->lineEdit_B4, Settings.B4);
        Settings.A = EditorNumber::value(ui->lineEdit_A, Settings.A);
        Settings.B = EditorNumber::value(ui->lineEdit_B, Settings.B);
        Settings.C = EditorNumber::value(ui->lineEdit_C, Settings.C);
        Settings.D = EditorNumber::value(ui->lineEdit_D, Settings.D);
        // The context takes the new record before the store and is reverted below if the store
        // fails.
        Context->CriteriaDevice = Settings;
        // The session goes by what is stored: a change the database refused
        // (its rows or its entry) is not kept for the session either, and
        // the user is told why.
        bool written = false;
        if (!SaveSettings(entries, written)) {
            // Compares the records as stored text, so an edit that formats to the same
            // CoefficientText, or one to SerialNumber or ConnectState (which are not stored rows),
            // does not count as a refused change.
            const bool changed = !entries.isEmpty() || StoredRows(Settings) != StoredRows(before);
            Context->CriteriaDevice = before;
            if (changed)
                AuditedChange::refuse(nullptr);
        }
    }
    // Deleted only after the join above, so no test is still using it.
    delete Device;
    delete ui;
}

// For example, 0.00385 gives "0.003850", which reads back equal and is returned. 1.23456789 gives
// "1.234568", which does not read back equal, so the shortest form "1.23456789" is used instead.
QString TempCriteria::CoefficientText(double value)
{
    const QString fixed = QString::number(value, 'f', 6);
    if (fixed.toDouble() == value)
        return fixed;
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The order must match the values array in SetSystemContext, which fills these editors by index.
QList<QLineEdit*> TempCriteria::coefficientEditors() const
{
    return {ui->lineEdit_R0, ui->lineEdit_A4, ui->lineEdit_B4, ui->lineEdit_A,
            ui->lineEdit_B,  ui->lineEdit_C,  ui->lineEdit_D};
}

void TempCriteria::InitValidators()
{
    // A number with an optional exponent; a CVD coefficient needs one.
    const QRegExp number(QStringLiteral("^[-+]?[0-9]*\\.?[0-9]*([eE][-+]?[0-9]*)?$"));
    for (QLineEdit* editor : coefficientEditors()) {
        editor->setValidator(new QRegExpValidator(number, this));
        editor->setMaxLength(20);
    }
}

// A connection test changes nothing: an entry that cannot be stored is
// named to the user on this page.
void TempCriteria::audit(const QString& content)
{
    // Uses Context, so it may only run after SetSystemContext.
    AuditedChange::noteShown(this, Context->CurrentUser.Name, tr("温度标准"), content);
}

void TempCriteria::showConnected(bool connected)
{
    ConnectionTest::showConnected(ui->pushButton_Connect, ConnectTexts, connected);
}

void TempCriteria::enableProbe(bool on)
{
    // Range, wire and coefficients are editable only for types whose probe is configured here.
    ui->comboBox_Range->setEnabled(on);
    ui->comboBox_Wire->setEnabled(on);
    for (QLineEdit* editor : coefficientEditors())
        editor->setEnabled(on);
}

void TempCriteria::enableConnection(bool on)
{
    ui->comboBox_Com->setEnabled(on);
    ui->comboBox_BaudRate->setEnabled(on);
    ui->pushButton_Test->setEnabled(on);
}

// Builds the list from the front. The base models come first, a connected non-manual field mode is
// then put in front of them, and the channel reference is put in front of that. With both present
// the list starts with the channel reference, then the field mode, then the models.
void TempCriteria::FillTypeList()
{
    ConnectedList = Context->ConnectedDevices;
    QStringList types = Tool::CriteriaModels();
    const FieldConnection& field = Context->FieldDevice;
    if (field.ConnectState && field.Mode != kManual)
        types.insert(0, field.Mode);
    for (const Tool::Struct_AcquisitionDevice& device : ConnectedList) {
        if (device.Mode == QStringLiteral("Fluke 1586A")) {
            types.insert(0, kChannelReference);
            // One entry is enough, however many matching devices are connected.
            break;
        }
    }
    // The Bluetooth thermometer only where this build and machine can reach it.
    if (!BleAvailable())
        types.removeAll(kBluetooth);
    ui->comboBox_Type->addItems(Tool::TranslateList(types));
}

// Must be called once and before any test, because the type and baud boxes are filled here and
// audit uses Context. Calling it again would add every type a second time.
void TempCriteria::SetSystemContext(SystemContext* context)
{
    Context = context;
    Settings = Context->CriteriaDevice;
    ui->comboBox_BaudRate->clear();
    ui->comboBox_BaudRate->addItems(BaudRates);
    FillTypeList();
    // A stored type missing from the list leaves the box on another item, which the comparison
    // below detects.
    ui->comboBox_Type->setCurrentText(Tool::TranslateText(Settings.Type));

    // A stored reference that is no longer offered (its instrument or source
    // is not connected in this run) is not the one shown, so it cannot count
    // as connected.
    const bool offered = Tool::UntranslateText(ui->comboBox_Type->currentText()) == Settings.Type;
    // The checks run in order. A type not offered is disconnected. The channel reference follows
    // ConnectedList. A field model follows the field device's state. Any other type keeps the
    // stored ConnectState.
    if (!offered)
        Settings.ConnectState = false;
    else if (Settings.Type == kChannelReference && !ConnectedList.isEmpty())
        Settings.ConnectState = true;
    else if (Tool::FieldModels().contains(Settings.Type) && Context->FieldDevice.ConnectState)
        Settings.ConnectState = true;
    // Manual is shown as connected without its ConnectState being set.
    showConnected(Settings.ConnectState || (offered && Settings.Type == kManual));

    ui->lineEdit_SerialNumber->setText(Settings.SerialNumber);
    ui->comboBox_Com->setCurrentText(Settings.COM);
    ui->comboBox_BaudRate->setCurrentText(QString::number(Settings.BaudRate));
    ui->comboBox_Range->setCurrentText(Settings.Range);
    ui->comboBox_Wire->setCurrentText(Tool::TranslateText(Settings.Wire));
    // Listed in coefficientEditors order.
    const double values[] = {Settings.R0, Settings.A4, Settings.B4, Settings.A, Settings.B, Settings.C, Settings.D};
    const QList<QLineEdit*> editors = coefficientEditors();
    for (int i = 0; i < editors.size(); ++i)
        editors.at(i)->setText(CoefficientText(values[i]));
    // Looking changes nothing; the page is only being set up, so an entry
    // that cannot be stored is logged.
    AuditedChange::noteLogged(Context->CurrentUser.Name, tr("温度标准"), tr("查看温度标准信息"));
}

bool TempCriteria::IsTestIdle() const
{
    return TestIdle;
}

// Without HM_WITH_BLE the flag is ignored and serial ports are always listed.
void TempCriteria::fillPorts(bool bluetooth)
{
    ui->comboBox_Com->clear();
#ifdef HM_WITH_BLE
    if (bluetooth) {
        ui->comboBox_Com->addItems(ToolComm::BleDeviceNames());
        return;
    }
#else
    Q_UNUSED(bluetooth)
#endif
    ui->comboBox_Com->addItems(Tool::SerialPortNames());
}

void TempCriteria::cb_Type_clicked(QString text)
{
    // Ignored while a test runs, so Device is not replaced under the running lambda. Also ignored
    // before SetSystemContext.
    if (!TestIdle || !Context)
        return;
    const QString word = Tool::UntranslateText(text);
    // Resets to the defaults every type starts from; the branches below only widen them.
    ui->comboBox_Range->clear();
    ui->comboBox_Range->addItem(QStringLiteral("ITS90"));
    ui->comboBox_Wire->clear();
    ui->comboBox_Wire->addItem(tr("四线制"));
    enableProbe(false);
    ui->label_Com->setText(tr("端口号："));
    enableConnection(true);
    showConnected(false);

    if (word == kChannelReference) {
        enableProbe(true);
        enableConnection(false);
        ui->comboBox_Range->clear();
        ui->comboBox_Range->addItems({"ITS90", "PT385", "PT392", "CVD"});
        ui->comboBox_Wire->clear();
        ui->comboBox_Wire->addItems({tr("二线制"), tr("三线制"), tr("四线制")});
        showConnected(!ConnectedList.isEmpty());
        return;
    }
    // The field device's own mode and manual have no port of their own to test, so the connection
    // controls stay off and they show as connected.
    if (word == Context->FieldDevice.Mode || word == kManual) {
        enableConnection(false);
        showConnected(true);
        return;
    }
    if (word == QStringLiteral("OV 582C"))
        enableProbe(true);
    if (word == kBluetooth)
        ui->label_Com->setText(QStringLiteral("蓝牙名："));
    // Replaces the previous device. When the factory has no class for the type, a base Criteria is
    // used so that Test still has a device to run.
    delete Device;
    Device = CreateCriteriaDevice(word);
    if (!Device)
        Device = new Criteria();
    fillPorts(word == kBluetooth);
}

void TempCriteria::pt_Refresh_clicked()
{
    fillPorts(ui->comboBox_Type->currentText() == kBluetooth);
}

void TempCriteria::pt_Test_clicked()
{
    // Nothing to test for the channel reference, field mode or manual types, which never create a
    // Device.
    if (!Device)
        return;
    // TestIdle and the disabled type box keep Device in place until MessageBox_slots runs.
    TestIdle = false;
    ui->pushButton_Test->setEnabled(false);
    ui->comboBox_Type->setEnabled(false);
    showConnected(false);
    TestPort = ui->comboBox_Com->currentText();
    TestBaudRate = ui->comboBox_BaudRate->currentText().toInt();

    // Everything the lambda reads is copied here, so it touches no widget, and no member other
    // than the device it points to.
    Criteria* device = Device;
    const QString port = TestPort;
    const int baud = TestBaudRate;
    const QString information = TitleInformation, warning = TitleWarning;
    const QString openFailed = tr("连接失败!"), passed = tr("测试成功!");
    m_test.start([=] {
        if (!device->Open(port, baud)) {
            emit MessageBox_signals(warning, openFailed, QString());
            return;
        }
        QString id, error;
        const bool identified = device->GetIDN(id, error);
        device->Close();
        if (identified)
            emit MessageBox_signals(information, passed, id);
        else
            emit MessageBox_signals(warning, error, QString());
    });
    // Recorded when the test starts, whatever its outcome.
    audit(tr("测试温度标准连接"));
}

void TempCriteria::MessageBox_slots(QString title, QString text, QString serialNumber)
{
    // The lambda has already emitted its result, so this join only collects the finished run
    // before the next one starts.
    m_test.join();
    TestIdle = true;
    ui->pushButton_Test->setEnabled(true);
    ui->comboBox_Type->setEnabled(true);
    // Success is recognised by the same translated text the lambda was given. The serial number
    // field then takes the IDN reply.
    if (text == tr("测试成功!")) {
        ui->lineEdit_SerialNumber->setText(serialNumber);
        showConnected(true);
    }
    Prompt::instance().information(this, title, text);
}

// Twelve rows. SerialNumber and ConnectState are not among them.
QList<QPair<QString, QString>> TempCriteria::StoredRows(const CriteriaConnection& s)
{
    return {
        {"Criteria_Type", s.Type},
        {"Criteria_COM", s.COM},
        {"Criteria_BaudRate", QString::number(s.BaudRate)},
        {"Criteria_Range", s.Range},
        {"Criteria_Wire", s.Wire},
        {"Criteria_R0", CoefficientText(s.R0)},
        {"Criteria_A4", CoefficientText(s.A4)},
        {"Criteria_B4", CoefficientText(s.B4)},
        {"Criteria_A", CoefficientText(s.A)},
        {"Criteria_B", CoefficientText(s.B)},
        {"Criteria_C", CoefficientText(s.C)},
        {"Criteria_D", CoefficientText(s.D)},
    };
}

// The rows are written in order, and the first refused row ends the lambda with false.
// AuditedChange::store gets the entries to record along with the rows.
bool TempCriteria::SaveSettings(const QStringList& entries, bool& written)
{
    const QList<QPair<QString, QString>> rows = StoredRows(Settings);
    // All twelve or none: a new type must not stand beside old coefficients;
    // the entry that records the change goes with them.
    written = false;
    const bool saved = AuditedChange::store([&] {
        for (const auto& row : rows)
            if (!Tool::modifySystemSet(row.first, row.second))
                return false;
        // The assignment yields true, so the lambda reports success and sets written together.
        return written = true;
    }, Context->CurrentUser.Name, tr("温度标准"), entries);
    if (!saved)
        qDebug() << "保存温度标准设置失败！";
    return saved;
}
