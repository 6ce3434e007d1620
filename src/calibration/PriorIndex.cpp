/*
 * A dialog that collects the calibration parameters. Its construction fills nine fields from
 * stored settings, and its destruction writes them back; kKeys and persistedFields pair each key
 * with a field by index. SetSystemContext has to come before Start, because pt_Start_clicked
 * dereferences m_context. Start checks that the name is unused, picks the instrument and validates
 * the probe count and set points. It then copies everything into the shared SystemContext and
 * calls accept(). Finishing an edit of the set-point count rebuilds the table.
 */
#include "PriorIndex.h"

#include "DIntValidator.h"
#include "Prompt.h"
#include "SystemContext.h"
#include "Tool.h"
#include "ui_PriorIndex.h"

#include <QDoubleValidator>
#include <QHeaderView>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {
// Nine keys, in the same order as persistedFields(): entry i is the setting for field i, so
// reordering either list mixes the settings up.
const char* const kKeys[] = {"Prior_ChannelNumber", "Prior_Delay", "Prior_Cooling", "Prior_StabilityTemp",
                             "Prior_StabilityTime", "Prior_Criteria", "Prior_Offset", "Prior_PosterioriOffset",
                             "Prior_CalibrationTime"};
}

PriorIndex::PriorIndex(QWidget* parent)
    : QDialog(parent), ui(new Ui::PriorIndex)
{
    ui->setupUi(this);
    m_orders = QStringList{tr("升温"), tr("降温")};
    m_title = tr("警告");

    const QList<QLineEdit*> fields = persistedFields();
    for (int i = 0; i < fields.size(); ++i) {
        QString value;
        // Loading stops at the first key that cannot be read, and that field and every later one
        // keep their designer text.
        if (!Tool::getSystemSet(QString::fromLatin1(kKeys[i]), value))
            break;
        fields[i]->setText(value);
    }

    // A field squeezed by longer (translated) labels shows the end of its
    // text, "0.1" as ".1": each field keeps room for its longest entry.
    ensurePolished();
    // Minimum width is the width of `length` zeros plus 16 pixels, so a 4-character field reserves
    // room for "0000" plus margin.
    const auto roomFor = [](QLineEdit* edit, int length) {
        edit->ensurePolished();
        edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QString(length, QLatin1Char('0'))) + 16);
    };
    // Integer fields get a DIntValidator over [bottom, top], and the maximum length caps how many
    // characters can be typed regardless of the range.
    const auto integer = [&](QLineEdit* edit, int bottom, int top, int length) {
        edit->setValidator(new DIntValidator(bottom, top, edit));
        edit->setMaxLength(length);
        roomFor(edit, length);
    };
    // Real fields accept up to 3 decimals, and standard notation rejects exponent forms such as
    // "1e2".
    const auto real = [&](QLineEdit* edit, double bottom, double top, int length) {
        auto* validator = new QDoubleValidator(bottom, top, 3, edit);
        validator->setNotation(QDoubleValidator::StandardNotation);
        edit->setValidator(validator);
        edit->setMaxLength(length);
        roomFor(edit, length);
    };
    integer(ui->lineEdit_ChannelNumber, 1, 100, 2);
    integer(ui->lineEdit_Delay, 1, 100000, 3);
    real(ui->lineEdit_Cooling, -40, 120, 6);
    real(ui->lineEdit_StabilityTemp, -5, 5, 4);
    integer(ui->lineEdit_StabilityTime, 1, 100000, 2);
    real(ui->lineEdit_Criteria, -5, 5, 4);
    real(ui->lineEdit_Offset, -5, 5, 4);
    real(ui->lineEdit_PosterioriOffset, -5, 5, 4);
    integer(ui->lineEdit_CalibrationTime, 1, 100000, 2);
    // The set-point count is limited to 1..8, and this number becomes the table's column count.
    integer(ui->lineEdit_CalibrationNumber, 1, 8, 2);

    // The table starts with three set points, each "0".
    BuildTable(3);
    connect(ui->pushButton_Start, &QPushButton::clicked, this, &PriorIndex::pt_Start_clicked);
    // Finishing an edit of the count rebuilds the table, so any temperatures already entered are
    // replaced by "0".
    connect(ui->lineEdit_CalibrationNumber, &QLineEdit::editingFinished, this, &PriorIndex::pt_CalibrationTemp_clicked);
}

PriorIndex::~PriorIndex()
{
    const QList<QLineEdit*> fields = persistedFields();
    // Saving stops at the first failed write, so the remaining fields are not stored.
    for (int i = 0; i < fields.size(); ++i)
        if (!Tool::modifySystemSet(QString::fromLatin1(kKeys[i]), fields[i]->text()))
            break;
}

QList<QLineEdit*> PriorIndex::persistedFields() const
{
    return {ui->lineEdit_ChannelNumber, ui->lineEdit_Delay,   ui->lineEdit_Cooling,
            ui->lineEdit_StabilityTemp, ui->lineEdit_StabilityTime, ui->lineEdit_Criteria,
            ui->lineEdit_Offset,        ui->lineEdit_PosterioriOffset, ui->lineEdit_CalibrationTime};
}

// Mode 1 selects the post-verification check, and any other value selects pre-verification.
void PriorIndex::SetSystemContext(SystemContext* context, int mode)
{
    m_context = context;
    m_posteriori = mode == 1;
    ui->comboBox_AcquisitionDevice->clear();
    // Combo entries follow ConnectedDevices in order, so the combo index is also the device index
    // that pt_Start_clicked uses.
    for (const Tool::Struct_AcquisitionDevice& device : context->ConnectedDevices)
        ui->comboBox_AcquisitionDevice->addItem(QString::number(device.Number) + QLatin1Char('_') + device.Mode);
    ui->comboBox_Order->clear();
    ui->comboBox_Order->addItems(m_orders);
}

// Rebuilds the table with one row of `columns` cells, each "0", headed "温度点1" to "温度点N".
void PriorIndex::BuildTable(int columns)
{
    QTableWidget* table = ui->tableWidget_CalibrationTemp;
    table->setRowCount(0);
    table->setColumnCount(columns);
    QStringList headers;
    for (int i = 1; i <= columns; ++i)
        headers << tr("温度点") + QString::number(i);
    table->setHorizontalHeaderLabels(headers);
    table->verticalHeader()->hide();
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->insertRow(0);
    for (int c = 0; c < columns; ++c)
        table->setItem(0, c, new QTableWidgetItem(QStringLiteral("0")));
    table->resizeColumnsToContents();
}

void PriorIndex::pt_CalibrationTemp_clicked()
{
    BuildTable(ui->lineEdit_CalibrationNumber->text().toInt());
}

// Always returns false; every caller here ignores the result and returns itself.
bool PriorIndex::refuse(const QString& text)
{
    Prompt::instance().information(this, m_title, text);
    return false;
}

void PriorIndex::pt_Start_clicked()
{
    SystemContext& c = *m_context;
    const QString name = ui->lineEdit_Name->text();
    // Mode and name reach the context before any check, so a refused start still leaves them set.
    c.PosterioriMode = m_posteriori;
    c.CalibrationName = name;
    if (name.isEmpty()) {
        refuse(tr("请先输入项目名称!"));
        return;
    }
    QList<Tool::Struct_Parameters> projects;
    // When a lookup itself fails, the dialog returns without a message and stays open.
    if (!Tool::getParameters(projects, name))
        return;
    if (!projects.isEmpty()) {
        refuse(tr("项目名称与验证项目名称重复！"));
        return;
    }
    QList<Tool::Struct_Calibration> calibrations;
    if (!Tool::getPriorCalibration(calibrations, name))
        return;
    if (!calibrations.isEmpty()) {
        refuse(tr("项目名称与验前项目名称重复！"));
        return;
    }
    if (!Tool::getPosterioriCalibration(calibrations, name))
        return;
    if (!calibrations.isEmpty()) {
        refuse(tr("项目名称与验后项目名称重复！"));
        return;
    }
    const int device = ui->comboBox_AcquisitionDevice->currentIndex();
    // An empty combo gives index -1; this also guards against an index past the device list.
    if (device < 0 || device >= c.ConnectedDevices.size())
        return;
    c.CalibrationDevice = c.ConnectedDevices.at(device);
    // A post-verification check needs an existing pre-verification calibration for the
    // instrument's channel configuration.
    if (m_posteriori) {
        if (!Tool::getPriorCalibrationConfigName(calibrations, c.CalibrationDevice.ChannelConfig))
            return;
        if (calibrations.isEmpty()) {
            refuse(tr("未找到前校准源!"));
            return;
        }
    }
    c.Order = ui->comboBox_Order->currentText();
    c.ProbeNumber = ui->lineEdit_ChannelNumber->text().toInt();
    // Set points are cleared before the probe check, so a refused start leaves the context without
    // any.
    c.CalibrationTemp.clear();
    // Batches hold this many probes; the batching divides by it.
    if (c.ProbeNumber < 1) {
        refuse(tr("单次探头个数必须大于0!"));
        return;
    }

    // Set points count as the source receives them: with two decimals.
    QList<double> points;
    // Only the first `count` columns are read, and never more than the table actually has.
    const int count = ui->lineEdit_CalibrationNumber->text().toInt();
    QTableWidget* table = ui->tableWidget_CalibrationTemp;
    for (int col = 0; col < count && col < table->columnCount(); ++col) {
        const QTableWidgetItem* item = table->item(0, col);
        // A missing cell counts as 0.
        const double value = item ? item->text().toDouble() : 0.0;
        if (!std::isfinite(value)) {
            refuse(tr("校准温度无效!"));
            return;
        }
        // Rounding to two decimals means 25.004 becomes 25.00, so it collides with an entered 25
        // in the duplicate check below.
        points << QString::number(value, 'f', 2).toDouble();
    }
    // Sorting puts equal values next to each other, so comparing neighbours finds every duplicate.
    std::sort(points.begin(), points.end());
    for (int i = 1; i < points.size(); ++i)
        if (points[i] == points[i - 1]) {
            refuse(tr("校准温度不能相同!"));
            return;
        }
    // The first order keeps the points ascending and the other reverses them: {10, 30, 20} becomes
    // {10, 20, 30}, or {30, 20, 10} for the second order.
    if (c.Order != m_orders.first())
        std::reverse(points.begin(), points.end());
    c.CalibrationTemp = points;
    c.Delay = ui->lineEdit_Delay->text().toInt();
    c.CoolingState = ui->checkBox_Cooling->isChecked();
    c.Cooling = ui->lineEdit_Cooling->text().toDouble();
    c.StabilityTemp = ui->lineEdit_StabilityTemp->text().toDouble();
    c.StabilityTime = ui->lineEdit_StabilityTime->text().toInt();
    c.CriteriaStability = ui->lineEdit_Criteria->text().toDouble();
    c.Offset = ui->lineEdit_Offset->text().toDouble();
    c.PosterioriOffset = ui->lineEdit_PosterioriOffset->text().toDouble();
    c.CalibrationTime = ui->lineEdit_CalibrationTime->text().toInt();
    // This point is reached only after every check has passed.
    accept();
}
