/*
 * Dialog that edits one of three project slots of a SystemContext. SetSystemContext fills the
 * layout and device lists and, when the slot already has a name, loads its fields into the
 * widgets. The type and mode combos then prefill or enable their edits as the user picks. The set
 * button runs pt_OK_clicked, which checks the name against stored runs and calibrations, then the
 * lengths and the numbers, and writes every field back into the slot only when all checks pass.
 * Combo entries are shown translated but stored untranslated.
 */
#include "ParametersSet.h"

#include "Prompt.h"
#include "SystemContext.h"
#include "ui_ParametersSet.h"

#include <QRegularExpressionValidator>

namespace {
// kFreezeDrying is the one type that skips the numeric and z checks. kWholeCycle is the mode that
// needs no calculation value. kNone is the layout choice appended after the stored layouts.
const QString kFreezeDrying = QStringLiteral("冻干验证");
const QString kWholeCycle = QStringLiteral("整个验证周期");
const QString kNone = QStringLiteral("空");

bool isNumber(const QString& text)
{
    bool ok = false;
    text.toDouble(&ok);
    return ok;
}
}

ParametersSet::ParametersSet(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ParametersSet)
    , m_info(tr("提示"))
    , m_warning(tr("警告"))
{
    ui->setupUi(this);
    // Stored words shown in the interface's language; the slot keeps the words.
    ui->comboBox_Type->addItems(Tool::TranslateList(
        {QStringLiteral("干热灭菌FH"), QStringLiteral("湿热灭菌F0"), QStringLiteral("巴氏灭菌A0"), kFreezeDrying}));
    ui->comboBox_Mode->addItems(Tool::TranslateList(
        {kWholeCycle, QStringLiteral("最高温度>xx"), QStringLiteral("最低温度>xx"), QStringLiteral("平均温度>xx")}));
    // The pattern only limits the characters to digits, minus and dot; whether the text is a
    // number is checked on saving.
    const QRegularExpression number(QStringLiteral("[-0-9.]+$"));
    for (QLineEdit* edit : {ui->lineEdit_Type_T0, ui->lineEdit_Type_Z, ui->lineEdit_Mode})
        edit->setValidator(new QRegularExpressionValidator(number, edit));
    // Connected after addItems, so filling the combos does not run the slots; later index changes,
    // including those made by SetSystemContext, do run them.
    connect(ui->comboBox_Type, &QComboBox::currentTextChanged, this, &ParametersSet::cb_Type_clicked);
    connect(ui->comboBox_Mode, &QComboBox::currentTextChanged, this, &ParametersSet::cb_Mode_clicked);
    connect(ui->pushButton_Set, &QPushButton::clicked, this, &ParametersSet::pt_OK_clicked);
}

ParametersSet::~ParametersSet()
{
    delete ui;
}

void ParametersSet::warn(const QString& text)
{
    Prompt::instance().information(this, m_warning, text);
}

void ParametersSet::SetSystemContext(SystemContext* context, int index)
{
    m_context = context;
    m_index = index;

    QList<Tool::Struct_Layout> layouts;
    // A failed layout lookup ends the set-up here, before any device is listed or the slot is
    // loaded.
    if (!Tool::getLayout(layouts, QString()))
        return;
    for (const Tool::Struct_Layout& layout : layouts)
        ui->comboBox_Layout->addItem(layout.Name);
    ui->comboBox_Layout->addItem(Tool::TranslateText(kNone));

    if (!Tool::getVerifyDevice(m_devices, QString()))
        return;
    // Devices are added in m_devices order, so a combo index is also an index into m_devices; both
    // the preselection below and the save rely on this.
    for (const Tool::Struct_VerifyDevice& device : m_devices)
        ui->comboBox_Device->addItem(device.Name + QStringLiteral("-") + device.SerialNumber);

    // Only slots 0 to 2 exist; an empty slot name means a new project, so the widgets keep their
    // defaults.
    if (!m_context || m_index < 0 || m_index > 2)
        return;
    const ProjectRecord& slot = m_context->ProjectSet[m_index];
    if (slot.Name.isEmpty())
        return;
    ui->lineEdit_Name->setText(slot.Name);
    ui->lineEdit_Remarks->setText(slot.Remarks);
    // The stored type is untranslated, so it is translated before the lookup; an unknown type
    // leaves the combo as it is.
    const int type = ui->comboBox_Type->findText(Tool::TranslateText(slot.Type));
    if (type >= 0)
        ui->comboBox_Type->setCurrentIndex(type);
    // Set after the type combo, whose change runs cb_Type_clicked and writes preset T0 and z; in
    // the other order the presets would replace the stored values.
    ui->lineEdit_Type_T0->setText(slot.T0);
    ui->lineEdit_Type_Z->setText(slot.Z);
    const int mode = ui->comboBox_Mode->findText(Tool::TranslateText(slot.CalcMode));
    if (mode >= 0)
        ui->comboBox_Mode->setCurrentIndex(mode);
    ui->lineEdit_Mode->setText(slot.CalcValue);
    // A stored kNone is matched against its translated entry; other layout names are shown as
    // stored.
    const QString layout = slot.LayoutName == kNone ? Tool::TranslateText(kNone) : slot.LayoutName;
    const int layoutIndex = ui->comboBox_Layout->findText(layout);
    if (layoutIndex >= 0)
        ui->comboBox_Layout->setCurrentIndex(layoutIndex);
    // Matched by serial number only; with no match the combo keeps its current device.
    for (int i = 0; i < m_devices.size(); ++i) {
        if (m_devices.at(i).SerialNumber == slot.VerifySerialNumber) {
            ui->comboBox_Device->setCurrentIndex(i);
            break;
        }
    }
}

// For example 湿热灭菌F0 gives 121 and 10; any other type, freeze-drying included, gets 0 and 0. This
// also runs on each user pick and overwrites typed values.
void ParametersSet::cb_Type_clicked(QString text)
{
    const QString type = Tool::UntranslateText(text);
    QString t0 = QStringLiteral("0"), z = QStringLiteral("0");
    if (type == QStringLiteral("干热灭菌FH")) {
        t0 = QStringLiteral("170");
        z = QStringLiteral("20");
    } else if (type == QStringLiteral("湿热灭菌F0")) {
        t0 = QStringLiteral("121");
        z = QStringLiteral("10");
    } else if (type == QStringLiteral("巴氏灭菌A0")) {
        t0 = QStringLiteral("80");
        z = QStringLiteral("10");
    }
    ui->lineEdit_Type_T0->setText(t0);
    ui->lineEdit_Type_Z->setText(z);
}

void ParametersSet::cb_Mode_clicked(QString text)
{
    // The calculation value is editable for every mode except kWholeCycle, the one mode
    // pt_OK_clicked does not check it for.
    ui->lineEdit_Mode->setEnabled(Tool::UntranslateText(text) != kWholeCycle);
}

void ParametersSet::pt_OK_clicked()
{
    const QString name = ui->lineEdit_Name->text();
    if (name.size() > 30) {
        warn(tr("项目名称超长！"));
        return;
    }
    if (ui->comboBox_Device->currentText().isEmpty()) {
        warn(tr("未设置验证设备信息！"));
        return;
    }
    QList<Tool::Struct_Parameters> runs;
    // A failed lookup is taken as a name the store rejects; any run found under this name makes it
    // a duplicate.
    if (!Tool::getParameters(runs, name)) {
        warn(tr("项目名称不符合规则！"));
        return;
    }
    if (!runs.isEmpty()) {
        warn(tr("项目名称已存在！"));
        return;
    }
    QList<Tool::Struct_Calibration> calibrations;
    // The name may not match a prior or a posterior calibration either; a failed lookup here ends
    // the save without a warning.
    if (!Tool::getPriorCalibration(calibrations, name))
        return;
    if (!calibrations.isEmpty()) {
        warn(tr("项目名称与验前项目名称重复！"));
        return;
    }
    if (!Tool::getPosterioriCalibration(calibrations, name))
        return;
    if (!calibrations.isEmpty()) {
        warn(tr("项目名称与验后项目名称重复！"));
        return;
    }
    if (ui->lineEdit_Remarks->text().size() > 80) {
        warn(tr("备注数据超长！"));
        return;
    }
    // F = Δt·Σ10^((T−T0)/z) needs numbers, and z = 0 would make it infinite.
    const QString type = Tool::UntranslateText(ui->comboBox_Type->currentText());
    const QString mode = Tool::UntranslateText(ui->comboBox_Mode->currentText());
    // Freeze-drying skips both checks, so its T0, z and value are stored as typed.
    if (type != kFreezeDrying) {
        if (!isNumber(ui->lineEdit_Type_T0->text()) || !isNumber(ui->lineEdit_Type_Z->text())
            || (mode != kWholeCycle && !isNumber(ui->lineEdit_Mode->text()))) {
            warn(tr("T0、Z值和计算值必须为数字！"));
            return;
        }
        // For example z "0" or "-5" fails here, while "0.5" passes.
        if (ui->lineEdit_Type_Z->text().toDouble() <= 0) {
            warn(tr("Z值必须大于0！"));
            return;
        }
    }
    // With no context, or a slot outside 0 to 2, nothing is stored and the dialog stays open.
    if (!m_context || m_index < 0 || m_index > 2)
        return;

    ProjectRecord& slot = m_context->ProjectSet[m_index];
    slot.Name = name;
    slot.Remarks = ui->lineEdit_Remarks->text();
    slot.VerifySerialNumber = m_devices.value(ui->comboBox_Device->currentIndex()).SerialNumber;
    slot.Type = type;
    slot.T0 = ui->lineEdit_Type_T0->text();
    slot.Z = ui->lineEdit_Type_Z->text();
    slot.CalcMode = mode;
    slot.CalcValue = ui->lineEdit_Mode->text();
    // Translated back so that the stored value is kNone whatever the interface language.
    slot.LayoutName = ui->comboBox_Layout->currentText() == Tool::TranslateText(kNone) ? kNone
                                                                     : ui->comboBox_Layout->currentText();
    accept();
}
