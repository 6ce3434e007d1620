/*
 * Qt page for acquisition devices. It lists stored devices and the channel configurations of the
 * chosen model, fills an edit form from a clicked row, saves or deletes records with audit
 * entries, and tests a connection through m_test. Choosing a model replaces Device, the driver a
 * test uses, so model changes and row clicks are refused while the Test button is disabled. A test
 * copies the form into Test* members and locals and runs open, identify, set time, channels and
 * scan. It reports through MessageBox_signals to MessageBox_slots, which joins m_test and
 * re-enables the controls. A save enters Context->ConnectedDevices only while the indicator shows
 * a passed test.
 */
#include "AcquisitionDevice.h"

#include "collection/CreateCollectionDevice.h"
#include "common/Clock.h"
#include "ConfigChannels.h"
#include "AuditedChange.h"
#include "Prompt.h"
#include "SystemContext.h"
#include "ui_AcquisitionDevice.h"

#include <QHeaderView>
#include <QRegExpValidator>

namespace {
// Untranslated words as stored in records; combo texts pass through Tool::UntranslateText before
// they are compared with these.
const QString kSerial = QStringLiteral("串口");
const QString kNetwork = QStringLiteral("网络");

// Read-only tables with whole-row single selection and no row numbers.
void tableDefaults(QTableWidget* table)
{
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
}

// An address and a port a connection can be opened with: TCP ports run from
// 1 to 65535, and a larger number would wrap around to another port.
bool connectionUsable(const QString& mode, const QString& address, const QString& parameter)
{
    // An empty address or parameter fails in every mode, and non-network modes are not checked
    // further. For network, "8080" passes, while "0", "65536" and "80a" fail because toInt sets ok
    // to false on the last.
    if (address.isEmpty() || parameter.isEmpty())
        return false;
    if (mode != kNetwork)
        return true;
    bool ok = false;
    const int port = parameter.toInt(&ok);
    return ok && port >= 1 && port <= 65535;
}
}

// The combo signals are connected before InitForm fills the Mode box. Adding the first model
// therefore fires currentIndexChanged, and cb_Mode_clicked builds the first driver, rate list,
// communication list and config table.
AcquisitionDevice::AcquisitionDevice(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::AcquisitionDevice)
{
    ui->setupUi(this);
    // Index 0 is the connected text and index 1 the not-connected text; the table, the row click
    // and indicatorConnected rely on that order.
    ConnectTexts = QStringList{tr("已连接"), tr("未连接")};
    BaudRates = QStringList{"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};
    TitleInformation = tr("提示");
    TitleWarning = tr("警告");
    TestSuccessText = tr("设备测试成功！");

    connect(ui->comboBox_Mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { cb_Mode_clicked(ui->comboBox_Mode->itemText(index)); });
    connect(ui->comboBox_Communication, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { cb_Communication_clicked(ui->comboBox_Communication->itemText(index)); });
    connect(ui->pushButton_Save, &QPushButton::clicked, this, &AcquisitionDevice::pt_Save_clicked);
    connect(ui->pushButton_Test, &QPushButton::clicked, this, &AcquisitionDevice::pt_Test_clicked);
    connect(ui->pushButton_Delete, &QPushButton::clicked, this, &AcquisitionDevice::pt_Delete_clicked);
    connect(ui->tableWidget_AcquisitionList, &QTableWidget::cellClicked, this,
            &AcquisitionDevice::tw_Acquisition_doubleClicked);
    InitForm();
    connect(this, &AcquisitionDevice::MessageBox_signals, this, &AcquisitionDevice::MessageBox_slots);
}

AcquisitionDevice::~AcquisitionDevice()
{
    // The worker uses Device until it has reported; the page waits for it.
    m_test.join();
    // Deleted only after the join, since the test body holds a raw copy of this pointer.
    delete Device;
    delete ui;
}

void AcquisitionDevice::InitForm()
{
    QTableWidget* configs = ui->tableWidget_ChannelList;
    configs->setColumnCount(2);
    configs->setHorizontalHeaderLabels({tr("名称"), tr("时间")});
    configs->setStyleSheet(QStringLiteral("QTableWidget::item:selected { background-color: rgb(0, 255, 0) }"));
    tableDefaults(configs);
    configs->horizontalHeader()->setStretchLastSection(true);

    QTableWidget* devices = ui->tableWidget_AcquisitionList;
    // The row click reads these columns by index: 1 state, 2 model, 3 serial, 4 interval, 5 rate,
    // 6 config, 7 communication, 8 address or port, 9 port or baud.
    devices->setColumnCount(10);
    devices->setHorizontalHeaderLabels({tr("序号"), tr("连接状态"), tr("设备型号"), tr("序列号"), tr("扫描间隔"),
                                        tr("扫描速率"), tr("配置文件"), tr("通讯类型"), QStringLiteral("IP/Com"),
                                        QStringLiteral("Baud/Port")});
    tableDefaults(devices);

    ui->comboBox_Mode->addItems(Tool::CollectionModels());
    ui->comboBox_BaudRate->addItems(BaudRates);
    ui->comboBox_BaudRate->setCurrentText(QStringLiteral("9600"));

    // A leading 1-9 and at least two digits. A leading 0 cannot be typed, but a lone digit such as
    // 5 is intermediate input and may stay in the field; Save still rejects values of 0 or below.
    const QRegExp digits(QStringLiteral("^[1-9][0-9]+$"));
    ui->lineEdit_Interval->setValidator(new QRegExpValidator(digits, this));
    ui->lineEdit_BaudRate->setValidator(new QRegExpValidator(digits, this));
    // Four dot-separated parts, each 0 to 255; host names are not accepted.
    ui->lineEdit_Com->setValidator(new QRegExpValidator(
        QRegExp(QStringLiteral(
            "^((2[0-4]\\d|25[0-5]|[01]?\\d\\d?)\\.){3}(2[0-4]\\d|25[0-5]|[01]?\\d\\d?)$")),
        this));
}

// Everything that reads Context, the list refresh included, dereferences it, so this must come
// before the page is used. The user's rights only disable Save and Delete; nothing here enables
// them again.
void AcquisitionDevice::SetSystemContext(SystemContext* context)
{
    Context = context;
    RefreshDeviceList();
    if (!Context->CurrentUser.SaveAcquisition)
        ui->pushButton_Save->setEnabled(false);
    if (!Context->CurrentUser.DeleteAcquisition)
        ui->pushButton_Delete->setEnabled(false);
    // Looking changes nothing; the page is only being set up, so an entry
    // that cannot be stored is logged.
    AuditedChange::noteLogged(Context->CurrentUser.Name, tr("采集设备"), tr("查看采集设备信息"));
}

// A disabled Test button means a test may be running; it is enabled again only in MessageBox_slots
// after the join, or when a test is refused before it starts.
bool AcquisitionDevice::IsTestIdle() const
{
    return ui->pushButton_Test->isEnabled();
}

// A connection test changes nothing: an entry that cannot be stored is
// named to the user on this page.
void AcquisitionDevice::audit(const QString& content)
{
    AuditedChange::noteShown(this, Context->CurrentUser.Name, tr("采集设备"), content);
}

// Returns whether the entry was stored, so a caller inside a transaction can make the transaction
// fail.
bool AcquisitionDevice::auditStored(const QString& content)
{
    return Tool::appendAuditLog(Context->CurrentUser.Name, tr("采集设备"), content);
}

void AcquisitionDevice::showConnected(bool connected)
{
    ConnectionTest::showConnected(ui->pushButton_Connect, ConnectTexts, connected);
}

bool AcquisitionDevice::indicatorConnected() const
{
    // The button's own text is the state: anything other than the not-connected text counts as
    // connected.
    return ui->pushButton_Connect->text() != ConnectTexts.at(1);
}

// DeviceRows mirrors the table row for row, and a failed query leaves both empty. The state column
// comes from Context->ConnectedDevices matched by Number, not from a live check.
void AcquisitionDevice::RefreshDeviceList()
{
    QTableWidget* table = ui->tableWidget_AcquisitionList;
    table->setRowCount(0);
    DeviceRows.clear();
    QList<Tool::Struct_AcquisitionDevice> rows;
    // rows is taken only when the query succeeds.
    if (Tool::getAcquisitionDevice(rows, QString()))
        DeviceRows = rows;
    table->setRowCount(DeviceRows.size());
    for (int i = 0; i < DeviceRows.size(); ++i) {
        const Tool::Struct_AcquisitionDevice& d = DeviceRows.at(i);
        const QStringList texts{QString::number(d.Number),
                                ConnectTexts.at(IsConnectedNumber(d.Number) ? 0 : 1),
                                d.Mode,
                                d.SerialNumber,
                                QString::number(d.ScanInterval),
                                Tool::TranslateText(d.ScanRate),
                                d.ChannelConfig,
                                Tool::TranslateText(d.SignalMode),
                                d.IP_COM,
                                d.Port_BaudRate};
        for (int c = 0; c < texts.size(); ++c)
            table->setItem(i, c, new QTableWidgetItem(texts.at(c)));
    }
    table->resizeColumnsToContents();
}

// Column 0 holds the config names that selectedConfig and the row click match.
void AcquisitionDevice::RefreshConfigList(const QString& model)
{
    QTableWidget* table = ui->tableWidget_ChannelList;
    table->setRowCount(0);
    QList<Tool::Struct_ChannelConfig> configs;
    Tool::getChannelConfigMode(configs, model);
    table->setRowCount(configs.size());
    for (int i = 0; i < configs.size(); ++i) {
        table->setItem(i, 0, new QTableWidgetItem(configs.at(i).Name));
        table->setItem(i, 1, new QTableWidgetItem(configs.at(i).Time));
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
}

void AcquisitionDevice::cb_Mode_clicked(QString model)
{
    // The combo box is disabled during a test; this keeps the driver in use
    // alive should the model change all the same.
    if (!IsTestIdle())
        return;
    // The old driver is deleted before the new one is made. Device stays null for a model
    // CreateCollectionDevice does not know; the rate and communication lists then stay empty, and
    // Test refuses with a connection error.
    delete Device;
    Device = nullptr;
    RefreshConfigList(model);
    Device = CreateCollectionDevice(model);
    ui->comboBox_Rate->clear();
    ui->comboBox_Communication->clear();
    if (!Device)
        return;
    ui->comboBox_Rate->addItems(Tool::TranslateList(Device->GetScanRateList()));
    ui->comboBox_Rate->setCurrentText(tr("慢速"));
    // Filling the list fires currentIndexChanged, so cb_Communication_clicked switches the
    // connection widgets for the first method.
    ui->comboBox_Communication->addItems(Tool::TranslateList(Device->GetCommList()));
}

// Shows either the serial widgets (port list and baud combo) or the network line edits (address
// and port). The port list is reloaded each time serial is chosen, and any other word leaves the
// widgets as they are.
void AcquisitionDevice::cb_Communication_clicked(QString text)
{
    const QString word = Tool::UntranslateText(text);
    if (word == kSerial) {
        ui->label_Com->setText(tr("串口号："));
        ui->label_BaudRate->setText(tr("波特率："));
        ui->lineEdit_Com->hide();
        ui->lineEdit_BaudRate->hide();
        ui->comboBox_Com->show();
        ui->comboBox_BaudRate->show();
        ui->comboBox_Com->clear();
        ui->comboBox_Com->addItems(Tool::SerialPortNames());
        ui->comboBox_BaudRate->setCurrentText(QStringLiteral("9600"));
    } else if (word == kNetwork) {
        ui->label_Com->setText(tr("IP地址："));
        ui->label_BaudRate->setText(tr("端口号："));
        ui->lineEdit_Com->show();
        ui->lineEdit_BaudRate->show();
        ui->comboBox_Com->hide();
        ui->comboBox_BaudRate->hide();
    }
}

// Connected to a single click. Setting Mode fires cb_Mode_clicked when the model differs, which
// rebuilds the driver, rates, communication list and config table. It must therefore run before
// the later cells are applied to those widgets.
void AcquisitionDevice::tw_Acquisition_doubleClicked(int row, int)
{
    // A row of another model would replace the driver the test is using.
    if (!IsTestIdle())
        return;
    QTableWidget* table = ui->tableWidget_AcquisitionList;
    if (row < 0 || row >= table->rowCount())
        return;
    auto cell = [&](int column) {
        const QTableWidgetItem* item = table->item(row, column);
        return item ? item->text() : QString();
    };
    // The indicator follows the stored state column; any other text leaves it as it is.
    if (cell(1) == ConnectTexts.at(0))
        showConnected(true);
    else if (cell(1) == ConnectTexts.at(1))
        showConnected(false);
    ui->comboBox_Mode->setCurrentText(cell(2));
    ui->lineEdit_SerialNumber->setText(cell(3));
    ui->lineEdit_SerialNumber->setCursorPosition(0);
    ui->lineEdit_Interval->setText(cell(4));
    // The rate cell holds translated text, as does the combo, so they match directly.
    ui->comboBox_Rate->setCurrentText(cell(5));
    // This fires cb_Communication_clicked only when the index changes, so the widgets are switched
    // again below in every case.
    ui->comboBox_Communication->setCurrentText(cell(7));

    const QString word = Tool::UntranslateText(cell(7));
    if (word == kSerial) {
        ui->lineEdit_Com->hide();
        ui->lineEdit_BaudRate->hide();
        ui->comboBox_Com->show();
        ui->comboBox_BaudRate->show();
        ui->comboBox_Com->clear();
        ui->comboBox_Com->addItems(Tool::SerialPortNames());
        // The port may be absent now (unplugged, or a simulator's pty); the
        // editable box still shows it.
        ui->comboBox_Com->setCurrentText(cell(8));
        ui->comboBox_BaudRate->setCurrentText(cell(9));
    } else if (word == kNetwork) {
        ui->lineEdit_Com->show();
        ui->lineEdit_BaudRate->show();
        ui->comboBox_Com->hide();
        ui->comboBox_BaudRate->hide();
        ui->lineEdit_Com->setText(cell(8));
        ui->lineEdit_BaudRate->setText(cell(9));
    }

    // Selects the row whose name equals the stored config; with no match no row is newly selected.
    QTableWidget* configs = ui->tableWidget_ChannelList;
    for (int i = 0; i < configs->rowCount(); ++i) {
        if (configs->item(i, 0) && configs->item(i, 0)->text() == cell(6)) {
            configs->selectRow(i);
            break;
        }
    }
}

// Empty when no row is selected; Save, AddDevice and ModifyDevice treat that as failure.
QString AcquisitionDevice::selectedConfig() const
{
    const QList<QTableWidgetItem*> items = ui->tableWidget_ChannelList->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
}

// Every non-network method, serial included, reads the combo boxes; SignalMode keeps the
// untranslated word.
void AcquisitionDevice::fillConnection(Tool::Struct_AcquisitionDevice& record) const
{
    record.SignalMode = Tool::UntranslateText(ui->comboBox_Communication->currentText());
    if (record.SignalMode == kNetwork) {
        record.IP_COM = ui->lineEdit_Com->text();
        record.Port_BaudRate = ui->lineEdit_BaudRate->text();
    } else {
        record.IP_COM = ui->comboBox_Com->currentText();
        record.Port_BaudRate = ui->comboBox_BaudRate->currentText();
    }
}

// Checks the serial, an interval above 0, a selected config and, for network, the address and
// port. It then updates the row with the same serial or adds a new one, together with its audit
// entries.
void AcquisitionDevice::pt_Save_clicked()
{
    const QString serial = ui->lineEdit_SerialNumber->text();
    if (serial.isEmpty()) {
        Prompt::instance().information(this, TitleWarning, tr("请先输入序列号！"));
        return;
    }
    if (ui->lineEdit_Interval->text().toInt() <= 0) {
        Prompt::instance().information(this, TitleWarning, tr("采集间隔必须大于0！"));
        return;
    }
    const QString config = selectedConfig();
    if (config.isEmpty()) {
        Prompt::instance().information(this, TitleWarning, tr("请先选择配置文件！"));
        return;
    }
    Tool::Struct_AcquisitionDevice probe;
    fillConnection(probe);
    // Only network connections are checked here; a serial record is saved with whatever the combos
    // show.
    if (probe.SignalMode == kNetwork && !connectionUsable(probe.SignalMode, probe.IP_COM, probe.Port_BaudRate)) {
        Prompt::instance().information(this, TitleWarning, tr("连接信息错误！"));
        return;
    }

    // The last row with this serial wins; -1 means the device is added.
    int index = -1;
    for (int i = 0; i < DeviceRows.size(); ++i)
        if (DeviceRows.at(i).SerialNumber == serial)
            index = i;
    QStringList changes;
    Tool::Struct_AcquisitionDevice record;
    // The record and the entries that tell what was stored commit together.
    bool changed = false;
    // A false return makes the transaction fail. Afterwards, changed tells a failed store apart
    // from a failed audit entry.
    const bool saved = Tool::runInTransaction([&] {
        changed = index == -1 ? AddDevice(record) : ModifyDevice(index, changes, record);
        if (!changed)
            return false;
        for (const QString& change : qAsConst(changes))
            if (!auditStored(change))
                return false;
        // e.g. adding serial "A1" with config "C" stores the add word followed by "A1", the
        // channel word and "C".
        return auditStored((index == -1 ? tr("添加") : tr("修改")) + serial + tr("通道：") + config);
    });
    // Only after a commit, so an aborted save never enters the run's instrument list.
    if (saved)
        rememberConnected(record);
    // Reset after every save attempt, so a later save needs a new passed test to join the run's
    // list.
    showConnected(false);
    if (!saved) {
        // A record stored whose entries could not be is taken back.
        if (changed)
            AuditedChange::refuse(this);
        else
            Prompt::instance().information(this, TitleWarning, AuditedChange::withReason(tr("数据保存失败！")));
        return;
    }
    RefreshDeviceList();
    Prompt::instance().information(this, TitleInformation, tr("数据保存成功！"));
}

// Number is one more than the number in the table's last row, e.g. 7 gives 8, and 1 for an empty
// table; it is read from the table, not from DeviceRows.
bool AcquisitionDevice::AddDevice(Tool::Struct_AcquisitionDevice& record)
{
    record.Mode = ui->comboBox_Mode->currentText();
    record.SerialNumber = ui->lineEdit_SerialNumber->text();
    record.ScanInterval = ui->lineEdit_Interval->text().toInt();
    record.ScanRate = Tool::UntranslateText(ui->comboBox_Rate->currentText());
    fillConnection(record);
    QTableWidget* table = ui->tableWidget_AcquisitionList;
    const int last = table->rowCount() - 1;
    record.Number = last < 0 || !table->item(last, 0) ? 1 : table->item(last, 0)->text().toInt() + 1;
    record.ChannelConfig = selectedConfig();
    if (record.ChannelConfig.isEmpty())
        return false;
    return Tool::addAcquisitionDevice(record);
}

// Starts from the stored record, so Number, Mode and SerialNumber come from storage, not from the
// form. Only interval and rate changes are listed for the audit, and the list is emptied on
// failure so no entry is written.
bool AcquisitionDevice::ModifyDevice(int index, QStringList& changes, Tool::Struct_AcquisitionDevice& record)
{
    if (index < 0 || index >= DeviceRows.size())
        return false;
    record = DeviceRows.at(index);
    const int interval = ui->lineEdit_Interval->text().toInt();
    if (interval != record.ScanInterval)
        changes << tr("修改扫描间隔为:") + QString::number(interval);
    const QString rate = Tool::UntranslateText(ui->comboBox_Rate->currentText());
    if (rate != record.ScanRate)
        changes << tr("修改扫描速率为:") + rate;
    record.ScanInterval = interval;
    record.ScanRate = rate;
    fillConnection(record);
    record.ChannelConfig = selectedConfig();
    if (record.ChannelConfig.isEmpty() || !Tool::modifyAcquisitionDevice(record)) {
        changes.clear();
        return false;
    }
    return true;
}

// A record saved while the indicator shows a passed test joins the
// instruments of this run.
void AcquisitionDevice::rememberConnected(const Tool::Struct_AcquisitionDevice& record)
{
    // Entries are kept unique by Number: a stored one is replaced, otherwise the record is
    // appended.
    if (!indicatorConnected())
        return;
    if (!IsConnectedNumber(record.Number)) {
        Context->ConnectedDevices.append(record);
        return;
    }
    for (Tool::Struct_AcquisitionDevice& entry : Context->ConnectedDevices)
        if (entry.Number == record.Number)
            entry = record;
}

bool AcquisitionDevice::IsConnectedNumber(int number) const
{
    for (const Tool::Struct_AcquisitionDevice& entry : Context->ConnectedDevices)
        if (entry.Number == number)
            return true;
    return false;
}

// Deletes by the serial typed in the form after a Yes answer. changedRows() > 0 makes a serial
// that matches no record a failure.
void AcquisitionDevice::pt_Delete_clicked()
{
    const QString serial = ui->lineEdit_SerialNumber->text();
    if (serial.isEmpty()) {
        Prompt::instance().information(this, TitleWarning, tr("请先选择需要删除的文件！"));
        return;
    }
    if (Prompt::instance().question(this, TitleInformation, serial + tr(":是否删除?"),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
        != QMessageBox::Yes)
        return;
    bool deleted = false;
    if (!Tool::changeAudited(
            [&] { return deleted = Tool::deleteAcquisitionDevice(serial) && Tool::changedRows() > 0; },
            Context->CurrentUser.Name, tr("采集设备"), tr("删除采集设备：") + serial)) {
        // The row went but its audit entry did not, so the refusal is shown rather than a plain
        // failure.
        if (deleted)
            AuditedChange::refuse(this);
        else
            Prompt::instance().information(this, TitleWarning, tr("删除数据失败！"));
        return;
    }
    // Only the first connected entry with this serial is removed.
    for (int i = 0; i < Context->ConnectedDevices.size(); ++i) {
        if (Context->ConnectedDevices.at(i).SerialNumber == serial) {
            Context->ConnectedDevices.removeAt(i);
            break;
        }
    }
    RefreshDeviceList();
}

// Number > 0 marks a config found for the test; otherwise channel and scan setup are skipped.
bool AcquisitionDevice::BuildChannelList(QList<Collection::Channel>& channels) const
{
    channels = ConfigChannels::of(TestConfig);
    return TestConfig.Number > 0;
}

void AcquisitionDevice::pt_Test_clicked()
{
    // Reset so a config missing from storage leaves the test unconfigured instead of reusing the
    // previous test's config.
    TestConfig = Tool::Struct_ChannelConfig();
    const QString config = selectedConfig();
    if (!config.isEmpty()) {
        QList<Tool::Struct_ChannelConfig> found;
        if (Tool::getChannelConfig(found, config) && !found.isEmpty())
            TestConfig = found.first();
    }
    // Disabled controls mark the test as running; IsTestIdle reads the Test button.
    ui->pushButton_Test->setEnabled(false);
    ui->comboBox_Mode->setEnabled(false);
    showConnected(false);

    TestScanRate = Tool::UntranslateText(ui->comboBox_Rate->currentText());
    TestSignalMode = Tool::UntranslateText(ui->comboBox_Communication->currentText());
    if (TestSignalMode == kNetwork) {
        TestAddress = ui->lineEdit_Com->text();
        TestParameter = ui->lineEdit_BaudRate->text();
    } else {
        TestAddress = ui->comboBox_Com->currentText();
        TestParameter = ui->comboBox_BaudRate->currentText();
    }
    TestInterval = ui->lineEdit_Interval->text().toInt();

    // No test body runs here, so both controls are restored directly.
    if (!Device || !connectionUsable(TestSignalMode, TestAddress, TestParameter)) {
        Prompt::instance().information(this, TitleWarning, tr("连接信息错误！"));
        ui->pushButton_Test->setEnabled(true);
        ui->comboBox_Mode->setEnabled(true);
        return;
    }

    QList<Collection::Channel> channels;
    const bool configured = BuildChannelList(channels);
    // The test body gets copies of everything it needs and reads no widget. device is the raw
    // driver pointer, kept alive by the Mode and row-click guards and by the destructor's join.
    Collection* device = Device;
    const QString mode = TestSignalMode, address = TestAddress, parameter = TestParameter;
    const QString speed = TestScanRate;
    const int interval = TestInterval;
    const QString success = TestSuccessText, title = TitleInformation;
    const QString openFailed = tr("设备连接失败！"), idnFailed = tr("获取序列号失败！"),
                  timeFailed = tr("同步设备时间失败！"), channelFailed = tr("通道设置失败,请退出重试!"),
                  scanFailed = tr("采集间隔设置失败,请退出重试!");
    // The steps stop at the first failure and Close runs in every case. The serial number read by
    // GetIDN is passed on only with the success text.
    m_test.start([=] {
        QString message = success;
        QString id;
        if (!device->Open(mode, address, parameter))
            message = openFailed;
        else if (!device->GetIDN(id))
            message = idnFailed;
        else if (!device->SetTime(Clock::instance().now()))
            message = timeFailed;
        else if (configured && !device->SetChannel(speed, channels))
            message = channelFailed;
        else if (configured && !device->SetScan(interval, 0))
            message = scanFailed;
        device->Close();
        emit MessageBox_signals(title, message, message == success ? id : QString());
    });
    // The audit entry is made when the test starts, before its result is known.
    audit(tr("测试采集设备通讯连接"));
}

// The test body emits as its last step, so the join waits only for it to end. Success is
// recognised by comparing the text with TestSuccessText.
void AcquisitionDevice::MessageBox_slots(QString title, QString text, QString serialNumber)
{
    m_test.join();
    ui->pushButton_Test->setEnabled(true);
    ui->comboBox_Mode->setEnabled(true);
    if (text == TestSuccessText) {
        ui->lineEdit_SerialNumber->setText(serialNumber);
        ui->lineEdit_SerialNumber->setCursorPosition(0);
        showConnected(true);
    }
    Prompt::instance().information(this, title, text);
}
