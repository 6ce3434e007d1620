/*
 * Gathers the head of a new channel configuration and checks it before the channel table editor
 * takes over. Choosing a model replaces the owned driver, resets the module boxes and refills the
 * compensation, wiring and range lists from that driver. Choosing a compensation mode enables
 * either the reference sensor fields or the fixed temperature field. Next builds a record from the
 * form, checks it against the database and the driver's channel limit, and then runs the editor
 * modally with the driver and the audit callback.
 */
#include "ChannelConfigNew.h"

#include "ChannelConfigAdd.h"
#include "Prompt.h"
#include "collection/Collection.h"
#include "collection/CreateCollectionDevice.h"
#include "ui_ChannelConfigNew.h"

#include <QRegExpValidator>

namespace {
const QString kExternal = QStringLiteral("外部补偿");
const QString kTwoWire = QStringLiteral("二线制");
} // namespace

ChannelConfigNew::ChannelConfigNew(QWidget* parent)
    : QDialog(parent), ui(new Ui::ChannelConfigNew)
{
    ui->setupUi(this);
    m_information = tr("提示");
    m_warning = tr("警告");
    // Index k stands for module k+1 in the comma-joined flag string that BuildRecord writes.
    m_modules = {ui->checkBox_Module1, ui->checkBox_Module2, ui->checkBox_Module3,
                 ui->checkBox_Module4, ui->checkBox_Module5, ui->checkBox_Module6};
    ui->lineEdit_Number->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]+$")), this));
    for (QLineEdit* edit : {ui->lineEdit_Temp, ui->lineEdit_A_C0, ui->lineEdit_B_C1, ui->lineEdit_C_C2,
                            ui->lineEdit_D_C3, ui->lineEdit_R0_C4, ui->lineEdit_A4_C5, ui->lineEdit_B4_C6})
        edit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[-0-9.]+$")), this));

    connect(ui->comboBox_Way, &QComboBox::textActivated, this,
            &ChannelConfigNew::cb_Way_clicked);
    connect(ui->comboBox_Type, &QComboBox::textActivated, this,
            &ChannelConfigNew::cb_Type_clicked);
    connect(ui->comboBox_Mode, &QComboBox::currentTextChanged, this, &ChannelConfigNew::cb_Mode_clicked);
    connect(ui->pushButton_Cancel, &QPushButton::clicked, this, &ChannelConfigNew::pt_Cancel_clicked);
    connect(ui->pushButton_Next, &QPushButton::clicked, this, &ChannelConfigNew::pt_Next_clicked);

    // This type list is built here, not taken from the driver; fillSensorLists untranslates the
    // shown text before asking the driver.
    ui->comboBox_Type->addItems(Tool::TranslateList({QStringLiteral("热敏电阻"), QStringLiteral("铂电阻")}));
    ui->comboBox_Mode->addItems(Tool::CollectionModels());
}

ChannelConfigNew::~ChannelConfigNew()
{
    delete ui;
}

void ChannelConfigNew::cb_Mode_clicked(const QString& model)
{
    // The old driver is released before the new one is made, so at most one exists at a time. When
    // CreateCollectionDevice returns null, m_device stays empty, the lists stay empty and the
    // channel check refuses the record.
    m_device.reset();
    // Module 1 is left as it was; every other box is cleared and disabled, and only one named
    // model enables module 2 again.
    for (int k = 1; k < m_modules.size(); ++k) {
        m_modules.at(k)->setChecked(false);
        m_modules.at(k)->setEnabled(false);
    }
    m_device.reset(CreateCollectionDevice(model));
    if (model == QLatin1String("Fluke 1586A"))
        m_modules.at(1)->setEnabled(true);
    ui->comboBox_Way->clear();
    if (m_device)
        ui->comboBox_Way->addItems(Tool::TranslateList(m_device->GetCompensationList()));
    fillSensorLists(Tool::UntranslateText(ui->comboBox_Type->currentText()));
}

void ChannelConfigNew::fillSensorLists(const QString& type)
{
    ui->comboBox_Wire->clear();
    ui->comboBox_Range->clear();
    if (!m_device)
        return;
    ui->comboBox_Wire->addItems(Tool::TranslateList(m_device->GetWireList(type)));
    ui->comboBox_Range->addItems(m_device->GetRangeList(type));
}

void ChannelConfigNew::cb_Type_clicked(const QString& type)
{
    fillSensorLists(Tool::UntranslateText(type));
}

void ChannelConfigNew::cb_Way_clicked(const QString& text)
{
    const QString mode = Tool::UntranslateText(text);
    bool sensor;
    bool temp;
    // Only the three known modes change the form; any other text leaves the enabled state as it
    // was.
    if (mode == QStringLiteral("内部补偿")) {
        sensor = false;
        temp = false;
    } else if (mode == kExternal) {
        sensor = true;
        temp = false;
    } else if (mode == QStringLiteral("固定冷端")) {
        sensor = false;
        temp = true;
    } else {
        return;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->comboBox_Type, ui->comboBox_Range, ui->comboBox_Wire, ui->lineEdit_A_C0, ui->lineEdit_B_C1,
             ui->lineEdit_C_C2, ui->lineEdit_D_C3, ui->lineEdit_R0_C4, ui->lineEdit_A4_C5, ui->lineEdit_B4_C6})
        w->setEnabled(sensor);
    ui->lineEdit_Temp->setEnabled(temp);
}

Tool::Struct_ChannelConfig ChannelConfigNew::BuildRecord() const
{
    Tool::Struct_ChannelConfig record;
    record.Name = ui->lineEdit_Name->text();
    record.Number = ui->lineEdit_Number->text().toInt();
    record.Mode = ui->comboBox_Mode->currentText();
    QStringList flags;
    for (QCheckBox* box : m_modules)
        flags << (box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    record.Module = flags.join(QLatin1Char(','));
    record.CompensationMode = Tool::UntranslateText(ui->comboBox_Way->currentText());
    // The external mode stores type, range, wiring and seven coefficients as ten comma-joined
    // fields, which CheckNewConfig splits again; every other mode stores only the temperature
    // text.
    if (record.CompensationMode == kExternal) {
        record.CompensationValue =
            QStringList{Tool::UntranslateText(ui->comboBox_Type->currentText()), ui->comboBox_Range->currentText(),
                        Tool::UntranslateText(ui->comboBox_Wire->currentText()), ui->lineEdit_A_C0->text(),
                        ui->lineEdit_B_C1->text(), ui->lineEdit_C_C2->text(), ui->lineEdit_D_C3->text(),
                        ui->lineEdit_R0_C4->text(), ui->lineEdit_A4_C5->text(), ui->lineEdit_B4_C6->text()}
                .join(QLatin1Char(','));
    } else {
        record.CompensationValue = ui->lineEdit_Temp->text();
    }
    return record;
}

void ChannelConfigNew::refuse(const QString& text)
{
    Prompt::instance().information(this, m_warning, text);
}

bool ChannelConfigNew::CheckNewConfig(const Tool::Struct_ChannelConfig& record)
{
    if (record.Name.isEmpty()) {
        refuse(tr("请先输入文件名称!"));
        return false;
    }
    // Run records list configuration names joined by ",".
    if (record.Name.contains(QLatin1Char(','))) {
        refuse(tr("文件名称不能含有逗号!"));
        return false;
    }
    QList<Tool::Struct_ChannelConfig> existing;
    // A failed query is kept apart from a name that is already taken; the lookup by name must
    // return no records.
    if (!Tool::getChannelConfig(existing, record.Name)) {
        refuse(tr("数据库连接失败!"));
        return false;
    }
    if (!existing.isEmpty()) {
        refuse(tr("通道名称已存在!"));
        return false;
    }
    if (record.Number <= 0) {
        refuse(tr("通道数不能为0!"));
        return false;
    }
    if (!record.Module.split(QLatin1Char(',')).contains(QStringLiteral("1"))) {
        refuse(tr("模块配置不能为空!"));
        return false;
    }
    int reference = 0;
    if (record.CompensationMode == kExternal) {
        const QStringList parts = record.CompensationValue.split(QLatin1Char(','));
        if (parts.size() < 10) {
            refuse(tr("补偿方式设置错误!"));
            return false;
        }
        // Field 2 is the wiring: a two-wire reference takes one channel, and any other wiring
        // takes two.
        reference = parts.at(2) == kTwoWire ? 1 : 2;
    }
    // Every row needs a channel number of its own besides the reference
    // channels, so the driver's list must hold enough of them as well.
    if (!m_device || m_device->GetChannelCount(record.Module) < record.Number + reference
        || ChannelConfigAdd::OfferedChannels(m_device.get(), record.Number, record.Module, reference).size()
            < record.Number) {
        refuse(tr("超过最大通道数!"));
        return false;
    }
    return true;
}

void ChannelConfigNew::pt_Next_clicked()
{
    const Tool::Struct_ChannelConfig record = BuildRecord();
    if (!CheckNewConfig(record))
        return;
    // The editor borrows m_device, which lives as long as this dialog, and stores the
    // configuration itself. This dialog accepts with the name only when the editor is accepted.
    ChannelConfigAdd editor;
    editor.SetChannelConfig(m_device.get(), record);
    editor.setAudit(m_audit);
    if (editor.exec() == QDialog::Accepted) {
        FileName = record.Name;
        accept();
    }
}

void ChannelConfigNew::pt_Cancel_clicked()
{
    reject();
}
