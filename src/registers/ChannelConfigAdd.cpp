/*
 * Edits the channels of a new configuration in a table with one row per channel, then validates
 * and stores it. SetChannelConfig must run first: it keeps the record and the Collection driver,
 * and fills every row with the driver's first offered channel, type, range, wire and unit. A
 * double-click opens one combo or line editor in a cell. m_editing, m_editRow, m_editColumn and
 * m_editText describe that single open editor until a click elsewhere, a batch, an import or a
 * save commits it through commitOpenEditor. Save collects the rows into a copy of the record,
 * checks them, and stores the copy together with the optional audit callback.
 */
#include "ChannelConfigAdd.h"

#include "ChannelConfigBatch.h"
#include "ChannelConfigIni.h"
#include "common/NumberText.h"
#include "ConfigChannels.h"
#include "AuditedChange.h"
#include "Prompt.h"
#include "ui_ChannelConfigAdd.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QRegExpValidator>
#include <QSet>

namespace {

// Both constants are compared with texts held in the record's compensation fields, so they must
// match the stored form, not a translated display.
const QString kExternal = QStringLiteral("外部补偿");
const QString kTwoWire = QStringLiteral("二线制");

// Accepts any run of digits, minus signs and dots, so "1.2.3" or "-" pass while typing;
// checkNumbers rejects such text at save.
QValidator* numberValidator(QObject* parent)
{
    return new QRegExpValidator(QRegExp(QStringLiteral("[-0-9.]+$")), parent);
}

// Lists exactly the columns whose double-click opens a combo. commitOpenEditor relies on it to
// choose CommitComboEditor or CommitLineEditor, so a column moved between the two kinds of editor
// must change here too, or the commit would use an editor pointer that was never set.
bool isComboColumn(int column)
{
    using C = ChannelConfigAdd;
    return column == C::ColNumber || column == C::ColType || column == C::ColRange || column == C::ColWire
        || column == C::ColUnit;
}

} // namespace

ChannelConfigAdd::ChannelConfigAdd(QWidget* parent)
    : QDialog(parent), ui(new Ui::ChannelConfigAdd)
{
    ui->setupUi(this);
    m_information = tr("提示");
    m_warning = tr("警告");
    const QStringList headers = {tr("选中"), tr("序号"), tr("通道编号"), tr("通道标签"), tr("通道类型"),
                                 tr("通道功能"), tr("接线线制"), QStringLiteral("Mx+B(M)"), QStringLiteral("Mx+B(B)"),
                                 tr("单位"), QStringLiteral("A/B0"), QStringLiteral("B/B1"), QStringLiteral("C/B2"),
                                 QStringLiteral("D/B3"), QStringLiteral("R0/C4"), QStringLiteral("A4/C5"),
                                 QStringLiteral("B4/C6")};
    QTableWidget* table = ui->tableWidget_List;
    // The column count comes from ColumnCount, not from the header list, so the two must stay the
    // same length.
    table->setColumnCount(ColumnCount);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(ui->pushButton_All, &QPushButton::clicked, this, &ChannelConfigAdd::pt_All_clicked);
    connect(ui->pushButton_Batch, &QPushButton::clicked, this, &ChannelConfigAdd::pt_Batch_clicked);
    connect(ui->pushButton_Import, &QPushButton::clicked, this, &ChannelConfigAdd::pt_Import_clicked);
    connect(ui->pushButton_Cancel, &QPushButton::clicked, this, &ChannelConfigAdd::pt_Cancel_clicked);
    connect(ui->pushButton_Save, &QPushButton::clicked, this, &ChannelConfigAdd::pt_Save_clicked);
    // A single click commits the open editor and a double-click opens one; both work through the
    // shared m_edit state.
    connect(table, &QTableWidget::cellClicked, this, &ChannelConfigAdd::tw_cellClicked);
    connect(table, &QTableWidget::cellDoubleClicked, this, &ChannelConfigAdd::tw_cellDoubleClicked);
}

ChannelConfigAdd::~ChannelConfigAdd()
{
    delete ui;
}

QStringList ChannelConfigAdd::OfferedChannels(Collection* device, int count, const QString& modules, int reference)
{
    QStringList list = device->GetChannelList(count, modules);
    // Reference 1 drops channel 101, and reference 2 drops both 101 and 111. For example, from a
    // driver list of 101,102,111 with reference 2, only 102 is offered.
    if (reference >= 1)
        list.removeAll(QStringLiteral("101"));
    if (reference >= 2)
        list.removeAll(QStringLiteral("111"));
    return list;
}

void ChannelConfigAdd::SetChannelConfig(Collection* device, const Tool::Struct_ChannelConfig& config)
{
    m_config = config;
    m_device = device;
    ui->lineEdit_Name->setText(config.Name);
    ui->lineEdit_Mode->setText(config.Mode);
    ui->lineEdit_Number->setText(QString::number(config.Number));
    m_reference = 0;
    // External compensation takes the reference from the third comma entry of CompensationValue:
    // the two-wire text gives 1, and anything else gives 2, including a missing entry. Any other
    // compensation mode keeps 0.
    if (config.CompensationMode == kExternal)
        m_reference = config.CompensationValue.split(QLatin1Char(',')).value(2) == kTwoWire ? 1 : 2;

    const QStringList numbers = OfferedChannels(device, config.Number, config.Module, m_reference);
    // In modes starting with 7731B the row boxes are disabled for the user.
    const bool lockedBoxes = config.Mode.startsWith(QLatin1String("7731B"));
    QTableWidget* table = ui->tableWidget_List;
    // Repainting is held off while every row is built, and turned back on once the columns are
    // sized.
    table->setUpdatesEnabled(false);
    table->setRowCount(qMax(0, config.Number));
    for (int i = 0; i < table->rowCount(); ++i) {
        // An empty driver list leaves the cell empty.
        const QString n = numbers.value(i);
        const QString type = device->GetTypeList(n.toInt()).value(0);
        // The box sits in a holder widget so the layout can center it; checkBox finds it again
        // with findChild.
        auto* holder = new QWidget;
        auto* layout = new QHBoxLayout(holder);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* box = new QCheckBox(holder);
        box->setEnabled(!lockedBoxes);
        layout->addWidget(box, 0, Qt::AlignCenter);
        table->setCellWidget(i, ColCheck, holder);

        // The index cell holds the 1-based row number. pt_Batch_clicked reads it back, and
        // ApplyBatchValues turns it into a row by subtracting one.
        auto* index = new QTableWidgetItem(QString::number(i + 1));
        index->setFlags(Qt::ItemIsEditable);
        table->setItem(i, ColIndex, index);
        // These eight values go to eight consecutive columns starting at ColNumber, in header
        // order: number, label, type, range, wire, M, B, unit. M starts at 1 and B at 0.
        const QStringList cells = {n,
                                   QStringLiteral("CH") + n,
                                   Tool::TranslateText(type),
                                   device->GetRangeList(type).value(0),
                                   Tool::TranslateText(device->GetWireList(type).value(0)),
                                   QStringLiteral("1"),
                                   QStringLiteral("0"),
                                   device->GetUnitList(type).value(0)};
        for (int k = 0; k < cells.size(); ++k)
            setCell(i, ColNumber + k, cells.at(k));
        // Every coefficient column starts at 0.
        for (int col = ColA_C0; col <= ColB4_C6; ++col)
            setCell(i, col, QStringLiteral("0"));
    }
    table->resizeColumnsToContents();
    table->setUpdatesEnabled(true);
}

QString ChannelConfigAdd::cell(int row, int column) const
{
    const QTableWidgetItem* item = ui->tableWidget_List->item(row, column);
    return item ? item->text() : QString();
}

void ChannelConfigAdd::setCell(int row, int column, const QString& text)
{
    // An existing item is reused, so the cell keeps its flags.
    QTableWidgetItem* item = ui->tableWidget_List->item(row, column);
    if (item) {
        item->setText(text);
        return;
    }
    item = new QTableWidgetItem(text);
    // New cells cannot be edited by the table itself, so a double-click reaches
    // tw_cellDoubleClicked and its editors instead of the built-in editor.
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    ui->tableWidget_List->setItem(row, column, item);
}

QCheckBox* ChannelConfigAdd::checkBox(int row) const
{
    QWidget* holder = ui->tableWidget_List->cellWidget(row, ColCheck);
    // Returns null when the row has no holder widget.
    return holder ? holder->findChild<QCheckBox*>() : nullptr;
}

bool ChannelConfigAdd::isThermocoupleOnly() const
{
    // tw_cellDoubleClicked uses this mode prefix to keep the type, range, wire and unit cells
    // fixed.
    return m_config.Mode.startsWith(QLatin1String("7731B-TC"));
}

// ---- cell editors --------------------------------------------------------

void ChannelConfigAdd::tw_cellDoubleClicked(int row, int column)
{
    // Only one editor can be open at a time, so a double-click while one is open is ignored until
    // it is committed. Without a driver there is nothing to offer.
    if (column == ColCheck || column == ColIndex || m_editing || !m_device)
        return;
    const bool sensorColumn = column == ColType || column == ColRange || column == ColWire || column == ColUnit;
    if (sensorColumn && isThermocoupleOnly())
        return;
    m_editText = cell(row, column);
    m_editRow = row;
    m_editColumn = column;
    m_editing = true;
    // The row's type is read untranslated once, because the range, wire and unit choices all
    // depend on it.
    const QString type = Tool::UntranslateText(cell(row, ColType));
    switch (column) {
    case ColNumber:
        OpenComboEditor(OfferedChannels(m_device, 0, m_config.Module, m_reference));
        break;
    case ColType:
        OpenComboEditor(Tool::TranslateList(m_device->GetTypeList(cell(row, ColNumber).toInt())));
        break;
    case ColRange:
        OpenComboEditor(m_device->GetRangeList(type));
        break;
    case ColWire:
        OpenComboEditor(Tool::TranslateList(m_device->GetWireList(type)));
        break;
    case ColUnit:
        OpenComboEditor(m_device->GetUnitList(type));
        break;
    default:
        // Every other column gets a line editor that accepts only numbers, except the label
        // column, which accepts any text.
        OpenLineEditor(column != ColLabel);
        break;
    }
}

void ChannelConfigAdd::OpenComboEditor(const QStringList& choices)
{
    m_combo = new QComboBox(this);
    m_combo->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_combo->addItems(choices);
    // On this non-editable combo the old text is selected only if it is among the choices.
    // Otherwise the first choice stays selected, and that is what a commit writes.
    m_combo->setCurrentText(m_editText);
    // setCellWidget hands the combo to the table, which owns it from here until the commit removes
    // it.
    ui->tableWidget_List->setCellWidget(m_editRow, m_editColumn, m_combo);
    ui->tableWidget_List->resizeColumnsToContents();
}

void ChannelConfigAdd::OpenLineEditor(bool numbers)
{
    m_line = new QLineEdit(this);
    if (numbers)
        m_line->setValidator(numberValidator(m_line));
    m_line->setText(m_editText);
    ui->tableWidget_List->setCellWidget(m_editRow, m_editColumn, m_line);
}

void ChannelConfigAdd::tw_cellClicked(int row, int column)
{
    // A click on the cell being edited keeps the editor open; a click on any other cell commits
    // it.
    if (!m_editing || (row == m_editRow && column == m_editColumn))
        return;
    commitOpenEditor();
}

void ChannelConfigAdd::commitOpenEditor()
{
    if (!m_editing)
        return;
    if (isComboColumn(m_editColumn))
        CommitComboEditor();
    else
        CommitLineEditor();
}

void ChannelConfigAdd::CommitComboEditor()
{
    // m_editing is cleared before the cell is written, so the next double-click can open an
    // editor.
    m_editing = false;
    const QString text = m_combo->currentText();
    ui->tableWidget_List->removeCellWidget(m_editRow, m_editColumn);  // deletes the combo
    m_combo = nullptr;
    setCell(m_editRow, m_editColumn, text);
    // Choosing a channel number also rewrites the label as CH plus that number, replacing any
    // label typed before.
    if (m_editColumn == ColNumber)
        setCell(m_editRow, ColLabel, QStringLiteral("CH") + text);
    // A changed type resets the range to the new type's first range from GetRangeList. Wire and
    // unit are left as they were.
    if (m_editColumn == ColType && text != m_editText)
        setCell(m_editRow, ColRange, m_device->GetRangeList(Tool::UntranslateText(text)).value(0));
    ui->tableWidget_List->resizeColumnsToContents();
}

void ChannelConfigAdd::CommitLineEditor()
{
    m_editing = false;
    const QString text = m_line->text();
    ui->tableWidget_List->removeCellWidget(m_editRow, m_editColumn);  // deletes the line edit
    m_line = nullptr;
    setCell(m_editRow, m_editColumn, text);
    ui->tableWidget_List->resizeColumnsToContents();
}

// ---- ticking and batch ---------------------------------------------------

void ChannelConfigAdd::pt_All_clicked()
{
    // The button's own label holds the state. While it shows the select-all text, a click ticks
    // every row and relabels the button; the next click clears all the rows.
    const bool tick = ui->pushButton_All->text() == tr("全选");
    ui->pushButton_All->setText(tick ? tr("取消全选") : tr("全选"));
    for (int row = 0; row < ui->tableWidget_List->rowCount(); ++row)
        if (QCheckBox* box = checkBox(row))
            box->setChecked(tick);
}

void ChannelConfigAdd::pt_Batch_clicked()
{
    // m_ticked holds the 1-based indices of the ticked rows, for ApplyBatchValues to use once the
    // batch dialog is accepted.
    m_ticked.clear();
    for (int row = 0; row < ui->tableWidget_List->rowCount(); ++row) {
        QCheckBox* box = checkBox(row);
        if (box && box->checkState() == Qt::Checked)
            m_ticked.append(cell(row, ColIndex).toInt());
    }
    if (m_ticked.isEmpty()) {
        refuse(tr("请先选择通道！"));
        return;
    }
    ChannelConfigBatch batch;
    batch.SetDevice(m_device);
    if (batch.exec() == QDialog::Accepted)
        ApplyBatchValues(batch.BatchValues);
}

void ChannelConfigAdd::ApplyBatchValues(const QStringList& values)
{
    // A batch writes whole cells; an editor left open would hide the result.
    commitOpenEditor();
    for (int s : m_ticked) {
        const int row = s - 1;
        // Values map onto columns starting at ColType: the first value goes to type, the second to
        // range, and so on. A "0" for a coefficient column leaves that cell as it was, while the
        // earlier columns take whatever value is given.
        for (int k = 0; k < values.size(); ++k) {
            const int column = ColType + k;
            if (column >= ColA_C0 && values.at(k) == QLatin1String("0"))
                continue;
            setCell(row, column, values.at(k));
        }
    }
    ui->tableWidget_List->resizeColumnsToContents();
}

// ---- import --------------------------------------------------------------

void ChannelConfigAdd::pt_Import_clicked()
{
    const QString path =
        Prompt::instance().getOpenFileName(this, tr("打开文件"), QString(), QStringLiteral("Config Files (*.ini)"));
    if (path.isEmpty())
        return;
    QList<QStringList> lists;
    QString badKey;
    switch (ChannelConfigIni::read(path, lists, badKey)) {
    case ChannelConfigIni::Result::Unreadable:
        refuse(tr("读取文件失败！"));
        return;
    case ChannelConfigIni::Result::NotNumber:
        refuse(tr("参数文件中%1的值不是有效数字！").arg(badKey));
        return;
    case ChannelConfigIni::Result::OutOfRange:
        refuse(tr("参数文件中%1的值超出仪器可用的范围！").arg(badKey));
        return;
    case ChannelConfigIni::Result::TooLarge:
        // The limit is shown in kilobytes, as MaxFileBytes divided by 1024.
        refuse(tr("参数文件过大（超过%1 KB），不是通道配置文件！").arg(ChannelConfigIni::MaxFileBytes / 1024));
        return;
    case ChannelConfigIni::Result::NoConfiguration:
        refuse(tr("文件中没有通道配置参数！"));
        return;
    case ChannelConfigIni::Result::Read:
        break;
    }
    // Every refusal above returns before any cell is touched, so a refused import leaves the table
    // unchanged.
    commitOpenEditor();
    const QList<ChannelConfigIni::Key>& keys = ChannelConfigIni::keys();
    // Each key names its column, and lists.at(k) holds that key's values in row order. Rows past
    // the end of a list keep their current cell.
    for (int row = 0; row < ui->tableWidget_List->rowCount(); ++row)
        for (int k = 0; k < keys.size(); ++k)
            if (row < lists.at(k).size())
                setCell(row, keys.at(k).column, lists.at(k).at(row));
    ui->tableWidget_List->resizeColumnsToContents();
}

// ---- save ----------------------------------------------------------------

Tool::Struct_ChannelConfig ChannelConfigAdd::collect() const
{
    // Starting from the stored record keeps its name, mode, modules and compensation; only the
    // time stamp and the per-row lists are filled here.
    Tool::Struct_ChannelConfig copy = m_config;
    copy.Time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    for (int row = 0; row < ui->tableWidget_List->rowCount(); ++row) {
        copy.ChannelNumber << cell(row, ColNumber);
        copy.ChannelLabel << cell(row, ColLabel);
        // Type and wire are stored untranslated, the form that ShowChannelConfig translates for
        // display.
        copy.ChannelType << Tool::UntranslateText(cell(row, ColType));
        copy.ChannelRange << cell(row, ColRange);
        copy.ChannelWire << Tool::UntranslateText(cell(row, ColWire));
        copy.MX_B_M << cell(row, ColM);
        copy.MX_B_B << cell(row, ColB);
        copy.ChannelUnit << cell(row, ColUnit);
        copy.A_C0 << cell(row, ColA_C0);
        copy.B_C1 << cell(row, ColB_C1);
        copy.C_C2 << cell(row, ColC_C2);
        copy.D_C3 << cell(row, ColD_C3);
        copy.R0_C4 << cell(row, ColR0_C4);
        copy.A4_C5 << cell(row, ColA4_C5);
        copy.B4_C6 << cell(row, ColB4_C6);
    }
    return copy;
}

// The validator lets "-" and "." through, and an import or a batch may
// leave a used coefficient empty; such a factor would silently scale every
// reading by 0, so each row's M, B and used coefficients must be numbers.
bool ChannelConfigAdd::checkNumbers(const Tool::Struct_ChannelConfig& c)
{
    const QStringList* const coefficients[] = {&c.A_C0, &c.B_C1, &c.C_C2, &c.D_C3, &c.R0_C4, &c.A4_C5, &c.B4_C6};
    for (int i = 0; i < c.ChannelNumber.size(); ++i) {
        bool ok = NumberText::isPlainNumber(c.MX_B_M.at(i)) && NumberText::isPlainNumber(c.MX_B_B.at(i));
        // The driver's flags for the row's range tell which of the seven coefficients are in use.
        // For example, flags true,true,false require A/B0 and B/B1 to be numbers and leave the
        // rest unchecked; M and B are checked on every row.
        const QList<bool> used = m_device->GetCoefficientFlags(c.ChannelRange.at(i));
        for (int k = 0; ok && k < 7 && k < used.size(); ++k)
            if (used.at(k))
                ok = NumberText::isPlainNumber(coefficients[k]->at(i));
        if (!ok) {
            // Only the first bad row is reported.
            refuse(tr("通道") + c.ChannelNumber.at(i) + tr("参数不是有效数字！"));
            return false;
        }
    }
    return true;
}

void ChannelConfigAdd::pt_Save_clicked()
{
    // The user sees the editor's text; that is what must be stored.
    commitOpenEditor();
    const Tool::Struct_ChannelConfig copy = collect();

    // Duplicates are found by comparing the count of distinct numbers with the count of rows.
    if (QSet<QString>(copy.ChannelNumber.begin(), copy.ChannelNumber.end()).size() != copy.ChannelNumber.size()) {
        refuse(tr("通道编号不能重复！"));
        return;
    }
    // Numbers must rise strictly by integer value. For example, 101, 102, 105 passes and 102, 101
    // is refused; a number that is not an integer counts as 0.
    for (int i = 0; i + 1 < copy.ChannelNumber.size(); ++i) {
        if (copy.ChannelNumber.at(i).toInt() >= copy.ChannelNumber.at(i + 1).toInt()) {
            refuse(tr("通道编号需要递增！"));
            return;
        }
    }
    // Labels are list entries here and in run records, where "," splits.
    for (int i = 0; i < copy.ChannelLabel.size(); ++i) {
        if (copy.ChannelLabel.at(i).contains(QLatin1Char(','))) {
            refuse(tr("通道") + copy.ChannelNumber.at(i) + tr("标签不能含有逗号！"));
            return;
        }
    }
    if (!checkNumbers(copy))
        return;
    QString error;
    // The driver has the last word on the channel combination, and its error text is shown as it
    // comes.
    if (!m_device->CheckChannel(BuildChannelList(copy), error)) {
        refuse(error);
        return;
    }
    // A configuration stored whose entry could not be is taken back.
    bool added = false;
    // added tells a failed store apart from a failure after the store succeeded. Without an audit
    // callback, the store alone decides success.
    if (Tool::runInTransaction([&] { return (added = Tool::addChannelConfig(copy)) && (!m_audit || m_audit(copy.Name)); })) {
        Prompt::instance().information(this, m_information, tr("添加成功！"));
        accept();
    } else if (added) {
        AuditedChange::refuse(this);
    } else {
        refuse(tr("添加数据失败！"));
    }
}

// The channel list that the driver checks is the one ConfigChannels builds from the record.
QList<Collection::Channel> ChannelConfigAdd::BuildChannelList(const Tool::Struct_ChannelConfig& c)
{
    return ConfigChannels::of(c);
}

void ChannelConfigAdd::pt_Cancel_clicked()
{
    reject();
}

void ChannelConfigAdd::refuse(const QString& text)
{
    Prompt::instance().information(this, m_warning, text);
}
