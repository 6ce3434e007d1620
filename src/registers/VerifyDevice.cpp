/*
 * Lists verification devices and lets the user add, update or delete them, keyed by serial number.
 * RefreshTable reloads the table from Tool::getVerifyDevice and marks expired or unreadable dates
 * in red. Clicking a row copies it into the editors and sets CurrentSerialNumber. Save then
 * updates that row when the serial number is unchanged, or adds a new one after checking the
 * number is unused. Each change and its audit entry run together, so a change whose entry fails is
 * taken back. SetSystemContext must come before Save or Delete, which need Context, and it
 * disables the buttons the current user may not use.
 */
#include "VerifyDevice.h"

#include "AuditedChange.h"
#include "Prompt.h"
#include "SystemContext.h"
#include "ui_VerifyDevice.h"

#include <QDateTime>
#include <QHeaderView>

namespace {
// The expiry date format, used both to colour the table and to validate a typed date.
const QString kFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
}

VerifyDevice::VerifyDevice(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::VerifyDevice)
{
    ui->setupUi(this);
    TitleInformation = tr("提示");
    TitleWarning = tr("警告");
    InitTable();
    // A single click on any cell loads its row into the editors.
    connect(ui->tableWidget, &QTableWidget::cellClicked, this, &VerifyDevice::tw_doubleClicked);
    connect(ui->pushButton_Save, &QPushButton::clicked, this, &VerifyDevice::pt_Save_clicked);
    connect(ui->pushButton_Delete, &QPushButton::clicked, this, &VerifyDevice::pt_Delete_clicked);
    RefreshTable();
}

VerifyDevice::~VerifyDevice()
{
    delete ui;
}

void VerifyDevice::InitTable()
{
    QTableWidget* table = ui->tableWidget;
    // The column order must match the texts in RefreshTable and the column indices in
    // tw_doubleClicked.
    table->setColumnCount(7);
    table->setHorizontalHeaderLabels(
        {tr("序号"), tr("设备名称"), tr("设备型号"), tr("出厂编号"), tr("制造单位"), tr("失效日期"), tr("备注")});
    table->verticalHeader()->setVisible(false);
    // Cells are read-only; changes go through the line edits and Save.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
}

void VerifyDevice::SetSystemContext(SystemContext* context)
{
    Context = context;
    // The buttons are only ever disabled here; nothing on this page enables them again.
    if (!Context->CurrentUser.SaveVerify)
        ui->pushButton_Save->setEnabled(false);
    if (!Context->CurrentUser.DeleteVerify)
        ui->pushButton_Delete->setEnabled(false);
    audit(tr("查看验证设备信息"));
}

// Looking at the page changes nothing: an entry that cannot be stored is
// logged, since the page is only being set up.
void VerifyDevice::audit(const QString& content)
{
    AuditedChange::noteLogged(Context->CurrentUser.Name, tr("验证设备"), content);
}

// Returns whether the entry was written, so a failure inside a transaction rolls back the change
// it records.
bool VerifyDevice::auditStored(const QString& content)
{
    return Tool::appendAuditLog(Context->CurrentUser.Name, tr("验证设备"), content);
}

void VerifyDevice::RefreshTable()
{
    QTableWidget* table = ui->tableWidget;
    // Cleared first, so a failed query leaves an empty table rather than stale rows.
    table->setRowCount(0);
    QList<Tool::Struct_VerifyDevice> devices;
    if (!Tool::getVerifyDevice(devices, QString()))
        return;
    const QDateTime now = QDateTime::currentDateTime();
    table->setRowCount(devices.size());
    for (int row = 0; row < devices.size(); ++row) {
        const Tool::Struct_VerifyDevice& d = devices.at(row);
        const QStringList texts{QString::number(d.Number), d.Name, d.Mode, d.SerialNumber, d.Manufacturer, d.Date, d.Note};
        for (int c = 0; c < texts.size(); ++c)
            table->setItem(row, c, new QTableWidgetItem(texts.at(c)));
        const QDateTime expiry = QDateTime::fromString(d.Date, kFormat);
        // A date that does not parse, or one not later than now, is shown in red. An expiry
        // exactly at the current second gives secsTo of 0 and is red.
        if (!expiry.isValid() || now.secsTo(expiry) <= 0)
            table->item(row, 5)->setForeground(QColor(255, 0, 0));
    }
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    table->resizeColumnsToContents();
}

void VerifyDevice::tw_doubleClicked(int, int)
{
    // Reads the selection rather than the clicked cell. With single-row selection, the first
    // item's row is the clicked one.
    const QList<QTableWidgetItem*> items = ui->tableWidget->selectedItems();
    if (items.isEmpty())
        return;
    const int row = items.first()->row();
    // Missing cells read as empty text.
    auto cell = [&](int column) {
        const QTableWidgetItem* item = ui->tableWidget->item(row, column);
        return item ? item->text() : QString();
    };
    // This key decides whether Save updates or adds.
    CurrentSerialNumber = cell(3);
    ui->lineEdit_Name->setText(cell(1));
    ui->lineEdit_Model->setText(cell(2));
    ui->lineEdit_Number->setText(cell(3));
    ui->lineEdit_Manufacturer->setText(cell(4));
    ui->lineEdit_Date->setText(cell(5));
    ui->lineEdit_Note->setText(cell(6));
}

void VerifyDevice::pt_Save_clicked()
{
    Tool::Struct_VerifyDevice device;
    device.Name = ui->lineEdit_Name->text();
    device.Mode = ui->lineEdit_Model->text();
    device.SerialNumber = ui->lineEdit_Number->text();
    device.Manufacturer = ui->lineEdit_Manufacturer->text();
    device.Date = ui->lineEdit_Date->text();
    device.Note = ui->lineEdit_Note->text();

    QString refusal;
    // Only the first missing field is reported. The date must match kFormat exactly.
    if (device.Name.isEmpty())
        refusal = tr("请先输入设备名称!");
    else if (device.Mode.isEmpty())
        refusal = tr("请先输入设备型号!");
    else if (device.SerialNumber.isEmpty())
        refusal = tr("请先输入序列号!");
    else if (device.Manufacturer.isEmpty())
        refusal = tr("请先输入制造单位!");
    else if (!QDateTime::fromString(device.Date, kFormat).isValid())
        refusal = tr("请先输入失效日期!");
    if (!refusal.isEmpty()) {
        Prompt::instance().information(this, TitleWarning, refusal);
        return;
    }

    // Changing the serial number of a loaded row therefore adds a new row and leaves the old one
    // in place. With no row loaded, CurrentSerialNumber is empty, so any non-empty number adds.
    const bool update = device.SerialNumber == CurrentSerialNumber;
    if (!update) {
        // The serial number is the key every update and delete goes by; a
        // second row with it could never be told apart.
        QList<Tool::Struct_VerifyDevice> same;
        // A failed query stops the save, so no duplicate can slip in unchecked.
        if (!Tool::getVerifyDeviceSerial(same, device.SerialNumber)) {
            Prompt::instance().information(this, TitleWarning, AuditedChange::withReason(tr("数据保存失败！")));
            return;
        }
        if (!same.isEmpty()) {
            Prompt::instance().information(this, TitleWarning, tr("该出厂编号已存在！"));
            return;
        }
    }
    // The row and the entry that records it commit together.
    // A row stored whose entry could not be is taken back, and the user is
    // told why.
    const QString previous = CurrentSerialNumber;
    bool changed = false;
    const bool saved = Tool::runInTransaction([&] {
        // changed records whether the row itself went in, which chooses between the two messages
        // below.
        changed = update ? ModifyDevice(device) : AddDevice(device);
        return changed
               && auditStored((update ? tr("更新验证设备：") : tr("添加验证设备：")) + device.SerialNumber);
    });
    if (!saved) {
        // The row was not kept, so the key goes back to the row that was loaded.
        CurrentSerialNumber = previous;
        if (changed)
            AuditedChange::refuse(this);
        else
            Prompt::instance().information(this, TitleWarning, AuditedChange::withReason(tr("数据保存失败！")));
        return;
    }
    RefreshTable();
    Prompt::instance().information(this, TitleInformation, tr("数据保存成功！"));
}

bool VerifyDevice::ModifyDevice(const Tool::Struct_VerifyDevice& device)
{
    Tool::Struct_VerifyDevice record = device;
    // The update goes by the loaded key, which Save has already checked equals the typed number.
    record.SerialNumber = CurrentSerialNumber;
    return Tool::modifyVerifyDevice(record);
}

bool VerifyDevice::AddDevice(const Tool::Struct_VerifyDevice& device)
{
    Tool::Struct_VerifyDevice record = device;
    QTableWidget* table = ui->tableWidget;
    const int last = table->rowCount() - 1;
    // Numbering follows the last row shown. When that row shows 7 the new row gets 8; an empty
    // table, a missing cell, or text that does not parse (toInt gives 0) gives 1.
    record.Number = last < 0 || !table->item(last, 0) ? 1 : table->item(last, 0)->text().toInt() + 1;
    if (!Tool::addVerifyDevice(record))
        return false;
    // Set only once the row is in, so a second Save updates this row instead of adding another.
    CurrentSerialNumber = record.SerialNumber;
    return true;
}

void VerifyDevice::pt_Delete_clicked()
{
    // Deletes by the number in the editor, which may have been typed rather than loaded from a
    // row.
    const QString serial = ui->lineEdit_Number->text();
    if (serial.isEmpty()) {
        Prompt::instance().information(this, TitleWarning, tr("请先选择需要删除的文件!"));
        return;
    }
    if (Prompt::instance().question(this, TitleInformation, tr("是否删除") + serial + QStringLiteral("?"),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
        != QMessageBox::Yes)
        return;
    bool deleted = false;
    // A delete that matches no row counts as a failure, because changedRows() must be above zero.
    // deleted tells a removed row whose entry failed apart from a delete that never happened.
    if (!Tool::changeAudited([&] { return deleted = Tool::deleteVerifyDevice(serial) && Tool::changedRows() > 0; },
                             Context->CurrentUser.Name, tr("验证设备"), tr("删除验证设备：") + serial)) {
        if (deleted)
            AuditedChange::refuse(this);
        else
            Prompt::instance().information(this, TitleWarning, tr("删除数据失败!"));
        return;
    }
    // The deleted row can no longer be the update target.
    CurrentSerialNumber.clear();
    RefreshTable();
}
