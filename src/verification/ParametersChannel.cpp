/*
 * A dialog that lists every channel of every collector with its calibration state, and lets the
 * user pick channels and assign each one to a project. SetSystemContext must come first: it reads
 * each collector's calibration, builds per-collector state and offset lists, and then adds one
 * table row per channel in collector order, keeping per-row lists whose index matches the table
 * row. The buttons check all usable rows or set the project of the selected rows. OK rebuilds the
 * context's channel list and trimmed configurations from the kept copies, and accepts only when
 * every project has channels of at most two units.
 */
#include "ParametersChannel.h"

#include "Prompt.h"
#include "SystemContext.h"
#include "ui_ParametersChannel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSet>

namespace {
// State text for a channel the calibration record does not cover; such a channel still counts as
// usable.
const QString kNotCalibrated = QStringLiteral("未校准");

// The widget is placed in a zero-margin holder so that it sits centred in its cell; checkBox and
// projectBox find it again through findChild on that holder.
QWidget* centred(QWidget* widget)
{
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget, 0, Qt::AlignCenter);
    return holder;
}

// Ignores an index outside the list, so a configuration list shorter than the channel numbers is
// left as it is.
void removeAt(QStringList& list, int index)
{
    if (index >= 0 && index < list.size())
        list.removeAt(index);
}
}

ParametersChannel::ParametersChannel(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::ParametersChannel)
    , m_info(tr("提示"))
    , m_warning(tr("警告"))
{
    ui->setupUi(this);
    QTableWidget* table = ui->tableWidget_List;
    // Five columns: the enable check, the instrument, the channel, the state and the project. Rows
    // are added only in SetSystemContext.
    table->setColumnCount(5);
    table->setHorizontalHeaderLabels({tr("是否启用"), tr("设备"), tr("通道"), tr("状态"), tr("项目")});
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setStretchLastSection(true);
    connect(ui->pushButton_All, &QPushButton::clicked, this, &ParametersChannel::pt_All_clicked);
    connect(ui->pushButton_Batch, &QPushButton::clicked, this, &ParametersChannel::pt_Batch_clicked);
    connect(ui->pushButton_OK, &QPushButton::clicked, this, &ParametersChannel::pt_OK_clicked);
}

ParametersChannel::~ParametersChannel()
{
    delete ui;
}

void ParametersChannel::warn(const QString& text)
{
    Prompt::instance().information(this, m_warning, text);
}

QCheckBox* ParametersChannel::checkBox(int row) const
{
    QWidget* holder = ui->tableWidget_List->cellWidget(row, 0);
    return holder ? holder->findChild<QCheckBox*>() : nullptr;
}

QComboBox* ParametersChannel::projectBox(int row) const
{
    QWidget* holder = ui->tableWidget_List->cellWidget(row, 4);
    return holder ? holder->findChild<QComboBox*>() : nullptr;
}

// Maps a table row to its collector by subtracting each configuration's channel count: with counts
// 4 and 3, row 5 becomes 5 - 4 = 1 in collector 1. A row past all of them gets the last index,
// which is -1 when there are no configurations.
int ParametersChannel::collectorOf(int row) const
{
    for (int c = 0; c < m_configs.size(); ++c) {
        if (row < m_configs.at(c).Number)
            return c;
        row -= m_configs.at(c).Number;
    }
    return m_configs.size() - 1;
}

void ParametersChannel::SetSystemContext(SystemContext* context)
{
    m_context = context;
    m_collectors = context->DeviceList.size();
    m_configs = context->ConfigList;
    m_devices = context->DeviceList;

    // Only collectors that have both a device and a configuration are listed.
    for (int i = 0; i < m_collectors && i < m_configs.size(); ++i) {
        const int n = m_configs.at(i).Number;
        QStringList states, offsets;
        QList<Tool::Struct_Calibration> prior;
        const QString source = context->CalibrationSource.value(i);
        // "空" names no calibration; an empty source (a failed read) neither.
        if (!source.isEmpty() && source != QStringLiteral("空") && Tool::getPriorCalibration(prior, source)
            && !prior.isEmpty()) {
            QList<Tool::Struct_Calibration> after;
            // The prior calibration's first record is used, unless a posteriori record exists
            // under its name, whose first entry then wins.
            const Tool::Struct_Calibration* record = &prior.first();
            if (Tool::getPosterioriCalibrationPriorName(after, prior.first().Name) && !after.isEmpty())
                record = &after.first();
            // Both are comma-separated lists, where position k belongs to channel k of this
            // collector.
            states = record->ChannelState.split(QLatin1Char(','));
            offsets = record->ChannelOffset.split(QLatin1Char(','));
        }
        // A record shorter than the configuration leaves the later channels
        // uncalibrated.
        while (states.size() < n)
            states << kNotCalibrated;
        while (offsets.size() < n)
            offsets << QStringLiteral("0.0");
        // m_states and m_offsets keep one entry per listed collector, in device order.
        m_states << states;
        m_offsets << offsets;
    }

    for (const ProjectRecord& project : qAsConst(context->ProjectList))
        m_projects << project.Name;
    // With exactly one project there is nothing to batch-assign, so the button is disabled.
    ui->pushButton_Batch->setEnabled(m_projects.size() != 1);

    QTableWidget* table = ui->tableWidget_List;
    for (int i = 0; i < m_states.size(); ++i) {
        const Tool::Struct_ChannelConfig& config = m_configs.at(i);
        const Tool::Struct_AcquisitionDevice& device = m_devices.at(i);
        for (int k = 0; k < config.Number; ++k) {
            // These per-row lists grow in step with the table, so index row in each of them
            // matches table row row.
            m_rowOffsets << m_offsets.at(i).at(k);
            m_rowNumbers << config.ChannelNumber.value(k);
            m_rowLabels << config.ChannelLabel.value(k);
            m_rowUnits << config.ChannelUnit.value(k);
            QString state = m_states.at(i).at(k);
            // Only the passed, not-calibrated and invalid states may be chosen; any other text is
            // shown as failed, and its checkbox is disabled.
            const bool usable = state == QStringLiteral("合格") || state == kNotCalibrated
                                || state == QStringLiteral("无效");
            if (!usable)
                state = QStringLiteral("不合格");

            const int row = table->rowCount();
            table->insertRow(row);
            auto* check = new QCheckBox;
            check->setEnabled(usable);
            table->setCellWidget(row, 0, centred(check));
            table->setItem(row, 1, new QTableWidgetItem(QString::number(device.Number) + QStringLiteral("_")
                                                        + device.Mode));
            table->setItem(row, 2, new QTableWidgetItem(config.ChannelNumber.value(k)));
            table->setItem(row, 3, new QTableWidgetItem(Tool::TranslateText(state)));
            // Each row's combo lists all projects in context order, so its current index is the
            // project index that OK uses.
            auto* projects = new QComboBox;
            projects->addItems(m_projects);
            table->setCellWidget(row, 4, centred(projects));
        }
    }
    table->resizeColumnsToContents();
}

void ParametersChannel::pt_All_clicked()
{
    // The button's text carries the toggle state. Disabled checkboxes are left alone, so failed
    // channels never get checked.
    const bool select = ui->pushButton_All->text() == tr("全选");
    ui->pushButton_All->setText(select ? tr("取消全选") : tr("全选"));
    for (int row = 0; row < ui->tableWidget_List->rowCount(); ++row) {
        QCheckBox* check = checkBox(row);
        if (check && check->isEnabled())
            check->setChecked(select);
    }
}

void ParametersChannel::pt_Batch_clicked()
{
    const QList<QTableWidgetItem*> selected = ui->tableWidget_List->selectedItems();
    if (selected.isEmpty()) {
        warn(tr("请先选择通道！"));
        return;
    }
    QString chosen;
    // Nothing changes when getItem returns false.
    if (!Prompt::instance().getItem(this, tr("项目"), tr("请选择项目："), m_projects, 0, chosen))
        return;
    // Several cells of one row can be selected, so the rows are gathered into a set first.
    QSet<int> rows;
    for (QTableWidgetItem* item : selected)
        rows.insert(item->row());
    for (int row : qAsConst(rows)) {
        if (QComboBox* box = projectBox(row))
            box->setCurrentText(chosen);
    }
}

// The calibration sources under which no channel of their instrument may be
// chosen: every channel failed that calibration.
QStringList ParametersChannel::sourcesLeavingNoChannel() const
{
    QStringList sources;
    // row walks the table in the order SetSystemContext built it, advancing once per channel of
    // each collector.
    int row = 0;
    for (int i = 0; i < m_states.size(); ++i) {
        bool any = false;
        for (int k = 0; k < m_configs.at(i).Number; ++k, ++row)
            any = any || checkBox(row)->isEnabled();
        const QString source = m_context->CalibrationSource.value(i);
        // Collectors with no channels are skipped, and a source shared by several collectors is
        // listed only once.
        if (!any && m_configs.at(i).Number > 0 && !sources.contains(source))
            sources << source;
    }
    return sources;
}

void ParametersChannel::pt_OK_clicked()
{
    if (!m_context)
        return;
    // Starts from the untrimmed copy on every click, so a click after a warning trims afresh
    // instead of trimming lists already trimmed.
    m_context->ConfigList = m_configs;
    m_context->ChannelList.clear();
    for (int row = 0; row < ui->tableWidget_List->rowCount(); ++row) {
        const int c = collectorOf(row);
        if (checkBox(row)->isChecked()) {
            RunChannel channel;
            channel.DeviceIndex = c;
            channel.ProjectIndex = projectBox(row)->currentIndex();
            channel.State = Tool::UntranslateText(ui->tableWidget_List->item(row, 3)->text());
            channel.Offset = m_rowOffsets.at(row);
            // Prefixed with the 1-based collector number: channel 101 of collector 0 becomes
            // 1-101.
            channel.Number = QString::number(c + 1) + QStringLiteral("-") + m_rowNumbers.at(row);
            channel.Label = QString::number(c + 1) + QStringLiteral("-") + m_rowLabels.at(row);
            channel.Unit = m_rowUnits.at(row);
            m_context->ChannelList << channel;
            continue;
        }
        Tool::Struct_ChannelConfig& config = m_context->ConfigList[c];
        // Looked up by channel number rather than by row position, because earlier removals in
        // this loop have shifted the positions.
        const int at = config.ChannelNumber.indexOf(m_rowNumbers.at(row));
        if (at < 0)
            continue;
        for (QStringList* list : {&config.ChannelNumber, &config.ChannelLabel, &config.ChannelType,
                                  &config.ChannelRange, &config.ChannelWire, &config.MX_B_M, &config.MX_B_B,
                                  &config.A_C0, &config.B_C1, &config.C_C2, &config.D_C3, &config.R0_C4,
                                  &config.A4_C5, &config.B4_C6, &config.ChannelUnit})
            removeAt(*list, at);
        config.Number -= 1;
    }

    // When a warning returns here, the context keeps the lists just written; the next click
    // rebuilds them.
    if (m_context->ChannelList.isEmpty()) {
        const QStringList blocked = sourcesLeavingNoChannel();
        if (blocked.isEmpty())
            warn(tr("未选择通道！"));
        else
            warn(tr("未选择通道！") + QLatin1Char('\n')
                 + tr("校准源%1中该设备的通道都不合格，没有可以选择的通道。请返回上一步，为该设备选择其他校准源，"
                      "或选择“空”（不使用校准修正）。")
                       .arg(blocked.join(QStringLiteral("、"))));
        return;
    }
    for (int j = 0; j < m_context->ProjectList.size(); ++j) {
        QSet<QString> units;
        bool any = false;
        for (const RunChannel& channel : qAsConst(m_context->ChannelList)) {
            if (channel.ProjectIndex == j) {
                any = true;
                units.insert(channel.Unit);
            }
        }
        if (!any) {
            warn(tr("项目") + QString::number(j + 1) + tr(":未选择通道！"));
            return;
        }
        // A project may have at most two distinct units: °C and Pa pass, while adding % makes
        // three and is refused.
        if (units.size() > 2) {
            warn(tr("项目") + QString::number(j + 1) + tr(":通道单位最多为两类！"));
            return;
        }
    }
    accept();
}

// Writes two entries per record, the project name and then the sterilization type. It returns
// false at the first entry that fails, leaving the undoing of earlier entries to the caller's
// transaction.
bool ParametersChannel::auditNewProjects(const QList<Tool::Struct_Parameters>& records)
{
    for (const Tool::Struct_Parameters& record : records) {
        if (!Tool::appendAuditLog(record.Operator, tr("数据验证"), tr("新建数据验证项目：") + record.Name)
            || !Tool::appendAuditLog(record.Operator, tr("数据验证"), tr("选择灭菌方式为：") + record.Type))
            return false;
    }
    return true;
}
