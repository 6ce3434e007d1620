/*
 * Shows one stored channel configuration read-only: a fifteen-column table, with the
 * configuration's name, channel count, mode and six module boxes above it. SetSystemContext must
 * come first, because it gates the New and Delete buttons by the current user's rights, and audit,
 * pt_New_clicked and pt_Delete_clicked all read the user from that context. Open and New each run
 * a dialog and, once it is accepted, show the chosen or created configuration through
 * ShowChannelConfig. Delete removes the configuration whose name is in the name field.
 */
#include "ChannelConfig.h"

#include "ChannelConfigNew.h"
#include "ChannelConfigOpen.h"
#include "AuditedChange.h"
#include "Prompt.h"
#include "SystemContext.h"
#include "Tool.h"
#include "ui_ChannelConfig.h"

#include <QCheckBox>
#include <QHeaderView>

ChannelConfig::ChannelConfig(QWidget* parent)
    : QWidget(parent), ui(new Ui::ChannelConfig)
{
    ui->setupUi(this);
    m_information = tr("提示");
    m_warning = tr("警告");
    // ShowChannelConfig fills cells in this same order, so a header added or moved here needs the
    // same change to its cells list.
    const QStringList headers = {tr("序号"), tr("通道编号"), tr("通道标签"), tr("通道类型"), tr("通道功能"),
                                 tr("接线线制"), QStringLiteral("Mx+B"), tr("单位"), QStringLiteral("A/B0"),
                                 QStringLiteral("B/B1"), QStringLiteral("C/B2"), QStringLiteral("D/B3"),
                                 QStringLiteral("R0/C4"), QStringLiteral("A4/C5"), QStringLiteral("B4/C6")};
    QTableWidget* table = ui->tableWidget_List;
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    // Cells are never edited on this page; new configurations are made in the dialog behind New.
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->verticalHeader()->hide();
    connect(ui->pushButton_Open, &QPushButton::clicked, this, &ChannelConfig::pt_Open_clicked);
    connect(ui->pushButton_New, &QPushButton::clicked, this, &ChannelConfig::pt_New_clicked);
    connect(ui->pushButton_Delete, &QPushButton::clicked, this, &ChannelConfig::pt_Delete_clicked);
}

ChannelConfig::~ChannelConfig()
{
    delete ui;
}

void ChannelConfig::SetSystemContext(SystemContext* context)
{
    m_context = context;
    // The context is dereferenced at once, so it must not be null, and the later handlers keep
    // using it.
    ui->pushButton_New->setEnabled(m_context->CurrentUser.AddChannel);
    ui->pushButton_Delete->setEnabled(m_context->CurrentUser.DeleteChannel);
}

// Opening a configuration changes nothing: an entry that cannot be stored is
// named to the user on this page.
void ChannelConfig::audit(const QString& content)
{
    AuditedChange::noteShown(this, m_context->CurrentUser.Name, tr("通道配置"), content);
}

void ChannelConfig::ShowChannelConfig(const QString& name)
{
    QTableWidget* table = ui->tableWidget_List;
    table->setRowCount(0);
    QList<Tool::Struct_ChannelConfig> list;
    Tool::getChannelConfig(list, name);
    // An unknown name leaves the table cleared, while the fields above it still show the previous
    // configuration.
    if (list.isEmpty())
        return;
    // When several records come back under one name, the last one returned is shown.
    const Tool::Struct_ChannelConfig c = list.last();
    ui->lineEdit_Name->setText(c.Name);
    ui->lineEdit_Number->setText(QString::number(c.Number));
    ui->lineEdit_Mode->setText(c.Mode);
    // Module is a comma list with one flag per box. For example, "1,0,1" checks boxes 1 and 3 and
    // clears boxes 4 to 6, because a missing entry reads as empty and so is not 1.
    const QStringList modules = c.Module.split(QLatin1Char(','));
    QCheckBox* const boxes[] = {ui->checkBox_Module1, ui->checkBox_Module2, ui->checkBox_Module3,
                                ui->checkBox_Module4, ui->checkBox_Module5, ui->checkBox_Module6};
    for (int k = 0; k < 6; ++k)
        boxes[k]->setChecked(modules.value(k).toInt() == 1);

    // A stored record with short lists shows the missing entries empty.
    const int rows = qMax(0, c.Number);
    // qMax keeps a negative stored count away from setRowCount, so such a record shows no rows.
    table->setRowCount(rows);
    for (int i = 0; i < rows; ++i) {
        // Type and wire are stored untranslated and translated only here for display. M and B
        // share one column joined by an underscore, so M 1 and B 0 show as 1_0.
        const QStringList cells = {
            QString::number(i + 1),
            c.ChannelNumber.value(i),
            c.ChannelLabel.value(i),
            Tool::TranslateText(c.ChannelType.value(i)),
            c.ChannelRange.value(i),
            Tool::TranslateText(c.ChannelWire.value(i)),
            c.MX_B_M.value(i) + QLatin1Char('_') + c.MX_B_B.value(i),
            c.ChannelUnit.value(i),
            c.A_C0.value(i),
            c.B_C1.value(i),
            c.C_C2.value(i),
            c.D_C3.value(i),
            c.R0_C4.value(i),
            c.A4_C5.value(i),
            c.B4_C6.value(i),
        };
        for (int col = 0; col < cells.size(); ++col)
            table->setItem(i, col, new QTableWidgetItem(cells.at(col)));
    }
    table->resizeColumnsToContents();
}

void ChannelConfig::pt_Open_clicked()
{
    ChannelConfigOpen dialog;
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.FileName;
    audit(tr("查看通道文件：") + name);
    ShowChannelConfig(name);
}

void ChannelConfig::pt_New_clicked()
{
    ChannelConfigNew dialog;
    // The new configuration and its entry are stored together by the editor.
    const QString user = m_context->CurrentUser.Name;
    // The user name is copied into the callback, so the dialog can write the entry under it
    // without reaching this page's context. The callback returns whatever appendAuditLog returns.
    dialog.setAudit([user](const QString& name) {
        return Tool::appendAuditLog(user, tr("通道配置"), tr("新建通道文件：") + name);
    });
    if (dialog.exec() != QDialog::Accepted)
        return;
    ShowChannelConfig(dialog.FileName);
}

void ChannelConfig::pt_Delete_clicked()
{
    const QString name = ui->lineEdit_Name->text();
    if (name.isEmpty()) {
        Prompt::instance().information(this, m_warning, tr("请先选择需要删除的文件!"));
        return;
    }
    if (Prompt::instance().question(this, m_information, name + tr(":是否删除?"), QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::NoButton)
        != QMessageBox::Yes)
        return;
    bool deleted = false;
    // deleted records whether the deletion ran and changed at least one row. This splits a false
    // result from changeAudited into two cases: a deletion that failed, and a failure after the
    // deletion itself succeeded.
    if (Tool::changeAudited([&] { return deleted = Tool::deleteChannelConfig(name) && Tool::changedRows() > 0; },
                            m_context->CurrentUser.Name, tr("通道配置"), tr("删除通道文件：") + name)) {
        ui->tableWidget_List->setRowCount(0);
    } else if (deleted) {
        AuditedChange::refuse(this);
    } else {
        Prompt::instance().information(this, m_warning, tr("删除文件失败!"));
    }
}
