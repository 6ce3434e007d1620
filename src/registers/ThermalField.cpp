/*
 * Lets the user pick and configure the temperature source, test its connection, and store the
 * choice. SetSystemContext copies the context's FieldDevice into Settings and fills the widgets.
 * Each change of mode goes through cb_Mode_clicked, which builds a Field device and enables or
 * disables the settings. Test runs Open, SetUnit, GetIDN and an optional SetTemperature through
 * m_test and reports back through MessageBox_signals. The destructor reads the widgets back into
 * Settings, hands them to the context and the settings table, and restores the old record if the
 * store fails.
 */
#include "ThermalField.h"

#include "AuditedChange.h"
#include "EditorNumber.h"
#include "Prompt.h"
#include "SystemContext.h"
#include "Tool.h"
#include "field/CreateFieldDevice.h"
#include "field/Field.h"
#include "ui_ThermalField.h"

#include <QDebug>
#include <QRegExpValidator>

namespace {
// The manual mode: its settings are disabled and it is shown as connected.
const QString kManual = QStringLiteral("手动");
}

ThermalField::ThermalField(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::ThermalField)
{
    ui->setupUi(this);
    BaudRates = QStringList{"1200", "2400", "4800", "9600", "19200", "38400"};
    // Index 0 is Celsius. Test maps it to "C" and anything else to "F".
    UnitTexts = QStringList{QStringLiteral("℃"), QStringLiteral("℉")};
    ConnectTexts = QStringList{tr("已连接"), tr("未连接")};
    TitleInformation = tr("提示");
    TitleWarning = tr("警告");
    // Digits only. Empty text can still be left in the box, and the destructor's toInt then stores
    // 0.
    ui->lineEdit_IndexTime->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]+$")), this));
    // Set points may lie below zero (freeze-drying); the band is a decimal.
    ui->lineEdit_SetTemp->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("^-?[0-9]*\\.?[0-9]*$")), this));
    // No minus sign is accepted, so the stability band cannot be negative.
    ui->lineEdit_IndexTemp->setValidator(
        new QRegExpValidator(QRegExp(QStringLiteral("^[0-9]*\\.?[0-9]*$")), this));
    connect(ui->pushButton_Test, &QPushButton::clicked, this, &ThermalField::pt_Test_clicked);
    connect(ui->comboBox_Mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { cb_Mode_clicked(ui->comboBox_Mode->itemText(index)); });
    connect(this, &ThermalField::MessageBox_signals, this, &ThermalField::MessageBox_slots);
}

ThermalField::~ThermalField()
{
    // Waits for a running test, whose lambda uses Device, before Device is deleted below.
    m_test.join();
    if (Context) {
        const FieldConnection before = Context->FieldDevice;
        QStringList entries;
        const QString word = Tool::UntranslateText(ui->comboBox_Mode->currentText());
        // Only a mode change and a toggle of the set-point option produce entries. Other edits are
        // stored without one.
        if (word != Settings.Mode)
            entries << tr("修改温场设备为：") + ui->comboBox_Mode->currentText();
        Settings.Mode = word;
        Settings.SerialNumber = ui->lineEdit_SerialNumber->text();
        Settings.ConnectState = ui->pushButton_Connect->text() == ConnectTexts.at(0);
        Settings.COM = ui->comboBox_Com->currentText();
        Settings.BaudRate = ui->comboBox_BaudRate->currentText().toInt();
        const bool tempState = ui->checkBox_SetTemp->isChecked();
        if (tempState != Settings.TempState)
            entries << (tempState ? tr("启用温度设定点功能") : tr("取消温度设定点功能"));
        Settings.TempState = tempState;
        Settings.SetTemp = EditorNumber::value(ui->lineEdit_SetTemp, Settings.SetTemp);
        Settings.TempUnit = ui->comboBox_SetTemp->currentText();
        Settings.StabilityAccuracy = EditorNumber::value(ui->lineEdit_IndexTemp, Settings.StabilityAccuracy);
        // Read with toInt and no fallback, so empty or unparsable text becomes 0.
        Settings.StabilityTime = ui->lineEdit_IndexTime->text().toInt();
        Context->FieldDevice = Settings;
        // The session goes by what is stored: a change the database refused
        // (its rows or its entries) is not kept for the session either, and
        // the user is told why.
        bool written = false;
        if (!SaveSettings(entries, written)) {
            // Compares the records as stored text. SerialNumber and ConnectState are not stored
            // rows, so a change to them alone does not count.
            const bool changed = !entries.isEmpty() || StoredRows(Settings) != StoredRows(before);
            Context->FieldDevice = before;
            if (changed)
                AuditedChange::refuse(nullptr);
        }
    }
    delete Device;
    delete ui;
}

QString ThermalField::DecimalText(double value, int decimals)
{
    QString text = QString::number(value, 'f', 3);
    const int point = text.indexOf(QLatin1Char('.'));
    while (text.size() - point - 1 > decimals && text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

// Models with these prefixes have the stability band and time locked, both here and in
// SetSystemContext.
bool ThermalField::makersOwn(const QString& model)
{
    return model.startsWith(QStringLiteral("RMHB-")) || model.startsWith(QStringLiteral("RMQW-"));
}

// A connection test changes nothing: an entry that cannot be stored is
// named to the user on this page.
void ThermalField::audit(const QString& content)
{
    AuditedChange::noteShown(this, Context->CurrentUser.Name, tr("温场设备"), content);
}

void ThermalField::showConnected(bool connected)
{
    ConnectionTest::showConnected(ui->pushButton_Connect, ConnectTexts, connected);
}

// The Test button is among them, so a mode with these settings off cannot be tested either.
void ThermalField::enableSettings(bool on)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->comboBox_Com, ui->comboBox_BaudRate, ui->checkBox_SetTemp,
                                                      ui->lineEdit_SetTemp, ui->comboBox_SetTemp, ui->lineEdit_IndexTemp,
                                                      ui->lineEdit_IndexTime, ui->pushButton_Test})
        w->setEnabled(on);
}

// Must be called once: the mode and baud boxes are filled without clearing, and audit uses
// Context.
void ThermalField::SetSystemContext(SystemContext* context)
{
    Context = context;
    Settings = Context->FieldDevice;
    // Filling the empty mode box, and setting the stored mode below, can run cb_Mode_clicked. That
    // builds Device and resets the enabling before the code below applies the stored state.
    ui->comboBox_Mode->addItems(Tool::TranslateList(Tool::FieldModels()));
    ui->comboBox_BaudRate->addItems(BaudRates);
    ui->comboBox_Com->clear();
    ui->comboBox_Com->addItems(Tool::SerialPortNames());
    ui->comboBox_Mode->setCurrentText(Tool::TranslateText(Settings.Mode));
    ui->lineEdit_SerialNumber->setText(Settings.SerialNumber);

    const QString shown = Tool::UntranslateText(ui->comboBox_Mode->currentText());
    // Unlike the reference page, the stored ConnectState is shown as it is, without checking what
    // is connected in this run.
    if (Settings.ConnectState) {
        showConnected(true);
    } else if (shown == kManual) {
        enableSettings(false);
        showConnected(true);
    } else {
        showConnected(false);
    }
    if (makersOwn(shown)) {
        ui->lineEdit_IndexTemp->setEnabled(false);
        ui->lineEdit_IndexTime->setEnabled(false);
    }
    // Added only here, just before the stored unit is selected from it.
    ui->comboBox_SetTemp->addItems(UnitTexts);

    ui->comboBox_Com->setCurrentText(Settings.COM);
    ui->comboBox_BaudRate->setCurrentText(QString::number(Settings.BaudRate));
    ui->checkBox_SetTemp->setChecked(Settings.TempState);
    // Two decimals for the set point and one for the band at least, up to the three that
    // StoredRows writes.
    ui->lineEdit_SetTemp->setText(DecimalText(Settings.SetTemp, 2));
    ui->comboBox_SetTemp->setCurrentText(Settings.TempUnit);
    ui->lineEdit_IndexTemp->setText(DecimalText(Settings.StabilityAccuracy, 1));
    ui->lineEdit_IndexTime->setText(QString::number(Settings.StabilityTime));
    // Looking changes nothing; the page is only being set up, so an entry
    // that cannot be stored is logged.
    AuditedChange::noteLogged(Context->CurrentUser.Name, tr("温场设备"), tr("查看温场设备信息"));
}

bool ThermalField::IsTestIdle() const
{
    return TestIdle;
}

void ThermalField::cb_Mode_clicked(QString text)
{
    // Ignored while a test runs, so the lambda's device is not deleted under it.
    if (!TestIdle)
        return;
    const QString word = Tool::UntranslateText(text);
    delete Device;
    Device = nullptr;
    ui->pushButton_Test->setEnabled(true);
    showConnected(false);
    enableSettings(true);
    // If the factory gives no device, Test returns without doing anything.
    Device = CreateFieldDevice(word);
    if (word == kManual) {
        showConnected(true);
        enableSettings(false);
    }
    if (makersOwn(word)) {
        ui->lineEdit_IndexTemp->setEnabled(false);
        ui->lineEdit_IndexTime->setEnabled(false);
    }
}

void ThermalField::pt_Test_clicked()
{
    // Nothing to test without a device.
    if (!Device)
        return;
    ui->pushButton_Test->setEnabled(false);
    ui->comboBox_Mode->setEnabled(false);
    showConnected(false);
    TestIdle = false;
    TestPort = ui->comboBox_Com->currentText();
    TestBaudRate = ui->comboBox_BaudRate->currentText().toInt();
    // The unit and set point are captured with the port, so the test uses what is shown at the
    // moment Test is clicked.
    TestUnit = ui->comboBox_SetTemp->currentText() == UnitTexts.at(0) ? QStringLiteral("C") : QStringLiteral("F");
    TestSetTempOn = ui->checkBox_SetTemp->isChecked();
    TestSetTemp = ui->lineEdit_SetTemp->text().toDouble();

    Field* device = Device;
    const QString port = TestPort, unit = TestUnit;
    const int baud = TestBaudRate;
    const bool setTempOn = TestSetTempOn;
    const double setTemp = TestSetTemp;
    const QString information = TitleInformation, warning = TitleWarning;
    const QString openFailed = tr("连接失败!"), passed = tr("测试成功!");
    m_test.start([=] {
        if (!device->Open(port, baud)) {
            emit MessageBox_signals(warning, openFailed, QString());
            return;
        }
        QString id, error;
        // The steps run in order and stop at the first failure. The unit goes first and GetIDN
        // only runs after it is accepted, so error holds the message of the step that failed. The
        // set point is sent only when the option is checked.
        bool ok = device->SetUnit(unit, error) && device->GetIDN(id, error);
        if (ok && setTempOn)
            ok = device->SetTemperature(setTemp, error);
        // Reached after every successful Open, whether or not the steps succeeded.
        device->Close();
        if (ok)
            emit MessageBox_signals(information, passed, id);
        else
            emit MessageBox_signals(warning, error, QString());
    });
    // Recorded when the test starts, whatever its outcome.
    audit(tr("测试温场设备连接"));
}

void ThermalField::MessageBox_slots(QString title, QString text, QString serialNumber)
{
    // Collects the finished run so the next test can start.
    m_test.join();
    TestIdle = true;
    // Success is recognised by the same translated text the lambda was given. The serial number
    // field takes the IDN reply.
    if (text == tr("测试成功!")) {
        ui->lineEdit_SerialNumber->setText(serialNumber);
        showConnected(true);
    }
    ui->pushButton_Test->setEnabled(true);
    ui->comboBox_Mode->setEnabled(true);
    Prompt::instance().information(this, title, text);
}

// Eight rows. Numbers are written with three decimals, the most DecimalText shows, so a shown
// value reads back unchanged.
QList<QPair<QString, QString>> ThermalField::StoredRows(const FieldConnection& s)
{
    return {
        {QStringLiteral("Field_Mode"), s.Mode},
        {QStringLiteral("Field_COM"), s.COM},
        {QStringLiteral("Field_BaudRate"), QString::number(s.BaudRate)},
        {QStringLiteral("Field_TempState"), s.TempState ? QStringLiteral("true") : QStringLiteral("false")},
        {QStringLiteral("Field_SetTemp"), QString::number(s.SetTemp, 'f', 3)},
        {QStringLiteral("Field_TempUnit"), s.TempUnit},
        {QStringLiteral("Field_StabilityAccuracy"), QString::number(s.StabilityAccuracy, 'f', 3)},
        {QStringLiteral("Field_StabilityTime"), QString::number(s.StabilityTime)},
    };
}

bool ThermalField::SaveSettings(const QStringList& entries, bool& written)
{
    const QList<QPair<QString, QString>> rows = StoredRows(Settings);
    // All keys or none, so a new model never stands beside old settings;
    // the entries that record the change go with them.
    written = false;
    // Rows are written in order, and the first refused one ends the lambda with false. written is
    // true only when all eight went in.
    const bool saved = AuditedChange::store([&] {
        for (const auto& row : rows)
            if (!Tool::modifySystemSet(row.first, row.second))
                return false;
        return written = true;
    }, Context->CurrentUser.Name, tr("温场设备"), entries);
    if (!saved)
        qDebug() << "保存温场设备设置失败！";
    return saved;
}
