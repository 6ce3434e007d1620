/*
 * Collects the settings of a verification run and writes them into the context only on an accepted
 * OK. Each collector combo lists every candidate device in candidate order, so a combo's current
 * index is also its index in m_candidates. Choosing a collector refills its calibration source
 * combo. Changing the mode refills the candidates: all configured devices for import, otherwise
 * the context's connected devices. OK checks the period, the collectors through checkCollectors,
 * the project slots and each collector's channel configuration, in that order, stopping at the
 * first problem before anything is written.
 */
#include "ParametersMode.h"

#include "ParametersSet.h"
#include "Prompt.h"
#include "SystemContext.h"
#include "ui_ParametersMode.h"

namespace {
// The context stores this untranslated text for "no source"; the combos show its translated form.
const QString kNone = QStringLiteral("空");

QString modelOf(const QString& entry)
{
    const int cut = entry.indexOf(QLatin1Char('_'));
    // The model is everything after the first underscore: "3_A_B" gives "A_B", and text without
    // one gives an empty model.
    return cut < 0 ? QString() : entry.mid(cut + 1);
}

QString entryOf(const Tool::Struct_AcquisitionDevice& device)
{
    // Number 3 and mode "X" give the entry "3_X", the form modelOf takes apart.
    return QString::number(device.Number) + QStringLiteral("_") + device.Mode;
}
}

ParametersMode::ParametersMode(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ParametersMode)
    , m_info(tr("提示"))
    , m_warning(tr("警告"))
{
    ui->setupUi(this);
    // Index k of both lists belongs to collector k.
    m_collectors = {ui->comboBox_Device1, ui->comboBox_Device2, ui->comboBox_Device3, ui->comboBox_Device4};
    m_sources = {ui->comboBox_Source1, ui->comboBox_Source2, ui->comboBox_Source3, ui->comboBox_Source4};
    ui->comboBox_Mode->addItems({tr("在线"), tr("脱机"), tr("导入")});
    ui->comboBox_Project->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
    ui->comboBox_Device->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")});
    const QDateTime now = QDateTime::currentDateTime();
    ui->dateTimeEdit_Start->setDateTime(now);
    ui->dateTimeEdit_End->setDateTime(now);

    connect(ui->comboBox_Mode, &QComboBox::currentTextChanged, this, &ParametersMode::cb_Mode_clicked);
    connect(ui->comboBox_Device, &QComboBox::currentTextChanged, this, &ParametersMode::cb_Device_clicked);
    connect(ui->comboBox_Project, &QComboBox::currentTextChanged, this, &ParametersMode::cb_Project_clicked);
    connect(ui->comboBox_Device1, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ParametersMode::cb_Device1_clicked);
    connect(ui->comboBox_Device2, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ParametersMode::cb_Device2_clicked);
    connect(ui->comboBox_Device3, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ParametersMode::cb_Device3_clicked);
    connect(ui->comboBox_Device4, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &ParametersMode::cb_Device4_clicked);
    connect(ui->pushButton_Project1, &QPushButton::clicked, this, &ParametersMode::pt_Set1_clicked);
    connect(ui->pushButton_Project2, &QPushButton::clicked, this, &ParametersMode::pt_Set2_clicked);
    connect(ui->pushButton_Project3, &QPushButton::clicked, this, &ParametersMode::pt_Set3_clicked);
    connect(ui->pushButton_OK, &QPushButton::clicked, this, &ParametersMode::pt_OK_clicked);
}

ParametersMode::~ParametersMode()
{
    delete ui;
}

void ParametersMode::warn(const QString& text)
{
    Prompt::instance().information(this, m_warning, text);
}

void ParametersMode::SetSystemContext(SystemContext* context)
{
    m_context = context;
    m_candidates = context->ConnectedDevices;
    fillCollectors();
    // Every project slot is reset, so project dialogs opened from here start from empty records.
    for (ProjectRecord& slot : m_context->ProjectSet)
        slot = ProjectRecord();
}

void ParametersMode::fillCollectors()
{
    // Each box gets every candidate in the same order, which keeps combo index equal to candidate
    // index.
    for (QComboBox* box : qAsConst(m_collectors)) {
        for (const Tool::Struct_AcquisitionDevice& device : qAsConst(m_candidates))
            box->addItem(entryOf(device));
    }
}

void ParametersMode::cb_Mode_clicked(QString text)
{
    // Clearing a box emits index -1, which fillSources ignores.
    for (QComboBox* box : qAsConst(m_collectors))
        box->clear();
    m_candidates.clear();
    if (text == tr("导入")) {
        QList<Tool::Struct_AcquisitionDevice> all;
        // If the device list cannot be read, the candidates and every collector box stay empty.
        if (!Tool::getAcquisitionDevice(all, QString()))
            return;
        m_candidates = all;
    } else if (m_context) {
        m_candidates = m_context->ConnectedDevices;
    }
    fillCollectors();
}

void ParametersMode::fillSources(int collector, int index)
{
    // An index of -1 from a cleared box, or one past the candidates, is ignored.
    if (index < 0 || index >= m_candidates.size())
        return;
    QComboBox* box = m_sources.at(collector);
    box->clear();
    QList<Tool::Struct_Calibration> calibrations;
    // If the calibrations cannot be read, the box stays empty, which checkCollectors counts as no
    // source.
    if (!Tool::getPriorCalibrationConfigName(calibrations, m_candidates.at(index).ChannelConfig))
        return;
    // Calibrations are added in reverse order, followed by the no-source entry last, and the first
    // calibration is selected.
    for (int i = calibrations.size() - 1; i >= 0; --i)
        box->addItem(calibrations.at(i).Name);
    box->addItem(Tool::TranslateText(kNone));
    box->setCurrentIndex(0);
}

void ParametersMode::cb_Device1_clicked(int index)
{
    fillSources(0, index);
}

void ParametersMode::cb_Device2_clicked(int index)
{
    fillSources(1, index);
}

void ParametersMode::cb_Device3_clicked(int index)
{
    fillSources(2, index);
}

void ParametersMode::cb_Device4_clicked(int index)
{
    fillSources(3, index);
}

void ParametersMode::cb_Device_clicked(QString text)
{
    bool ok = false;
    const int count = text.toInt(&ok);
    if (!ok || count < 1 || count > 4)
        return;
    // Collector 1 is always enabled; a count of 2 enables collector 2 and disables 3 and 4.
    for (int k = 1; k < 4; ++k) {
        m_collectors.at(k)->setEnabled(k < count);
        m_sources.at(k)->setEnabled(k < count);
    }
}

void ParametersMode::cb_Project_clicked(QString text)
{
    bool ok = false;
    const int count = text.toInt(&ok);
    if (!ok || count < 1 || count > 3)
        return;
    ui->pushButton_Project2->setEnabled(count >= 2);
    ui->pushButton_Project3->setEnabled(count >= 3);
}

void ParametersMode::openProject(int slot)
{
    // The dialog runs modally and blocks until it closes.
    ParametersSet dialog;
    dialog.SetSystemContext(m_context, slot);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.exec();
}

void ParametersMode::pt_Set1_clicked()
{
    openProject(0);
}

void ParametersMode::pt_Set2_clicked()
{
    openProject(1);
}

void ParametersMode::pt_Set3_clicked()
{
    openProject(2);
}

ParametersMode::Verdict ParametersMode::checkCollectors(const QStringList& entries, const QStringList& sources,
                                                        bool offline, const QString& noSource)
{
    const QString tc = QStringLiteral("7731B-TC");
    // An empty first entry means no collector was chosen.
    if (entries.isEmpty() || entries.first().isEmpty())
        return Verdict::Missing;
    // A source the read could not fill counts as none.
    bool withoutSource = sources.value(0).isEmpty() || sources.value(0) == noSource;
    // Offline runs reject any collector whose model starts with the TC prefix.
    if (offline && modelOf(entries.first()).startsWith(tc))
        return Verdict::OfflineNotSupported;
    for (int k = 1; k < entries.size(); ++k) {
        if (entries.at(k).isEmpty())
            return Verdict::Missing;
        // Each entry is compared with all earlier ones: {"1_A","2_A","1_A"} is a Duplicate at k =
        // 2.
        if (entries.mid(0, k).contains(entries.at(k)))
            return Verdict::Duplicate;
        if (sources.value(k).isEmpty() || sources.value(k) == noSource)
            withoutSource = true;
        if (offline && modelOf(entries.at(k)).startsWith(tc))
            return Verdict::OfflineNotSupported;
    }
    // Models are compared only after every entry passed the checks above, and a missing source
    // ranks last: {"1_A","2_B"} with sources {"s","空"} is MixedModels, not NoSource.
    for (int k = 1; k < entries.size(); ++k) {
        if (modelOf(entries.at(k)) != modelOf(entries.first()))
            return Verdict::MixedModels;
    }
    return withoutSource ? Verdict::NoSource : Verdict::Ok;
}

void ParametersMode::pt_OK_clicked()
{
    if (!m_context)
        return;
    const int projects = ui->comboBox_Project->currentText().toInt();
    const int collectors = ui->comboBox_Device->currentText().toInt();
    const QDateTime start = ui->dateTimeEdit_Start->dateTime();
    const QDateTime end = ui->dateTimeEdit_End->dateTime();
    const QString mode = ui->comboBox_Mode->currentText();

    // The period is checked only for offline and import runs, and equal times are rejected too.
    if ((mode == tr("脱机") || mode == tr("导入")) && start.secsTo(end) <= 0) {
        warn(tr("开始采集时间大于结束采集时间！"));
        return;
    }

    QStringList entries, sources;
    for (int k = 0; k < collectors; ++k) {
        entries << m_collectors.at(k)->currentText();
        sources << m_sources.at(k)->currentText();
    }
    const Verdict verdict = checkCollectors(entries, sources, mode == tr("脱机"), Tool::TranslateText(kNone));
    switch (verdict) {
    case Verdict::Missing:
        warn(tr("未选择采集器！"));
        return;
    case Verdict::Duplicate:
        warn(tr("采集器不能相同！"));
        return;
    case Verdict::OfflineNotSupported:
        warn(tr("当前设备不支持脱机采集！"));
        return;
    case Verdict::MixedModels:
        warn(tr("多设备采集只能选择同一型号设备！"));
        return;
    // Ok and NoSource go on; the missing-source warning comes only after every other check passes.
    default:
        break;
    }

    const auto& projectSlots = m_context->ProjectSet;
    // Each used slot needs a name, and no two used slots may share a name or a verified device
    // serial number.
    for (int k = 0; k < projects; ++k) {
        if (projectSlots[k].Name.isEmpty()) {
            warn(tr("项目信息未设置！"));
            return;
        }
        for (int j = 0; j < k; ++j) {
            if (projectSlots[k].Name == projectSlots[j].Name) {
                warn(tr("项目名称相同！"));
                return;
            }
            if (projectSlots[k].VerifySerialNumber == projectSlots[j].VerifySerialNumber) {
                warn(tr("验证设备相同！"));
                return;
            }
        }
    }

    // Every collector needs its channel configuration; leaving one out
    // silently would drop it and every later one from the run.
    QList<Tool::Struct_ChannelConfig> configs;
    for (int k = 0; k < collectors; ++k) {
        // An empty box was already rejected as Missing, so the current index is a valid candidate
        // index.
        const Tool::Struct_AcquisitionDevice& device = m_candidates.at(m_collectors.at(k)->currentIndex());
        QList<Tool::Struct_ChannelConfig> found;
        if (!Tool::getChannelConfig(found, device.ChannelConfig) || found.isEmpty()) {
            warn(tr("采集器%1的通道配置不存在！").arg(entryOf(device)));
            return;
        }
        // Only the first configuration found for a collector is used.
        configs << found.first();
    }

    // These warnings only inform, and the run is still committed after them.
    if (verdict == Verdict::NoSource)
        warn(tr("未选择校准源，将保存原始数据！"));
    if (collectors > 1)
        warn(tr("校准设备参数将以第一台设备为准！"));

    // The context is written only here, after every check passed.
    m_context->SaveStart = ui->checkBox_SaveStart->isChecked();
    m_context->VerificationMode = mode;
    m_context->Start = start.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    m_context->End = end.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    m_context->ProjectList.clear();
    m_context->DeviceList.clear();
    m_context->ConfigList.clear();
    m_context->CalibrationSource.clear();
    for (int k = 0; k < projects; ++k)
        m_context->ProjectList << projectSlots[k];
    for (int k = 0; k < collectors; ++k) {
        m_context->DeviceList << m_candidates.at(m_collectors.at(k)->currentIndex());
        m_context->ConfigList << configs.at(k);
        const QString source = m_sources.at(k)->currentText();
        // An empty or no-source choice is stored as the untranslated text, whatever language is
        // shown.
        m_context->CalibrationSource << ((source.isEmpty() || source == Tool::TranslateText(kNone)) ? kNone : source);
    }
    accept();
}
