/*
 * Lists user accounts in a table, limited by the viewer's role, and lets the viewer search, delete
 * ticked rows or open one row in a UserModify dialog. SetSystemContext must come first: it fills
 * the table and logs the view, and every other method reads the current user through the context.
 * Column 0 holds a checkbox for deletion marks, columns 1 to 6 hold texts, and from column 7 there
 * is one tick column per right box, in the order UserRights::boxes() gives. After a deletion or an
 * accepted edit the table is read again from the database rather than patched in place.
 */
#include "UserQuery.h"

#include "AuditedChange.h"
#include "Prompt.h"
#include "StoredSignatures.h"
#include "SystemContext.h"
#include "UserModify.h"
#include "UserRights.h"
#include "ui_UserQuery.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>

namespace {
const QString kAll = QStringLiteral("select * from UesrManagement");

// The checkbox sits inside a container widget so that it can be centred, so it is found through
// that container. A row without a cell widget yields null.
QCheckBox* rowMark(const QTableWidget* table, int row)
{
    const QWidget* cell = table->cellWidget(row, 0);
    return cell ? cell->findChild<QCheckBox*>() : nullptr;
}
}

UserQuery::UserQuery(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::UserQuery)
{
    ui->setupUi(this);
    m_info = tr("提示");
    m_warning = tr("警告");
    // The seven fixed headings cover the checkbox column and the six texts that fill writes. The
    // right columns follow them.
    QStringList heads{tr("选中"), tr("用户名"), tr("用户权限"), tr("用户状态"), tr("注册时间"), tr("失效时间"),
                      tr("备注")};
    for (const UserRights::Box& entry : UserRights::boxes())
        heads << QCoreApplication::translate("UserQuery", entry.caption);
    QTableWidget* table = ui->tableWidget_List;
    table->setColumnCount(heads.size());
    table->setHorizontalHeaderLabels(heads);
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(ui->pushButton_Search, &QPushButton::clicked, this, &UserQuery::pt_Query_clicked);
}

UserQuery::~UserQuery()
{
    delete ui;
}

void UserQuery::SetSystemContext(SystemContext* context)
{
    m_context = context;
    RefreshTable();
    audit(tr("查看用户信息"));
}

// Looking at users changes nothing: an entry that cannot be stored is
// named to the user on the open page.
void UserQuery::audit(const QString& content)
{
    AuditedChange::noteShown(this, m_context->CurrentUser.Name, tr("用户管理"), content);
}

bool UserQuery::appendAudit(const QString& content)
{
    return Tool::appendAuditLog(m_context->CurrentUser.Name, tr("用户管理"), content);
}

void UserQuery::fill(const QList<Tool::Struct_UesrManagement>& users)
{
    QTableWidget* table = ui->tableWidget_List;
    // Clearing to zero first removes every old row and its checkbox widget before the new count is
    // set.
    table->setRowCount(0);
    table->setRowCount(users.size());
    for (int row = 0; row < users.size(); ++row) {
        const Tool::Struct_UesrManagement& user = users.at(row);
        auto* cell = new QWidget(table);
        auto* layout = new QHBoxLayout(cell);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new QCheckBox(cell), 0, Qt::AlignCenter);
        table->setCellWidget(row, 0, cell);
        const QStringList texts{user.Name,         Tool::TranslateText(user.Rights), Tool::TranslateText(user.State),
                                user.RegistrationTime, user.ExpirationDate,          user.Remarks};
        for (int i = 0; i < texts.size(); ++i)
            table->setItem(row, i + 1, new QTableWidgetItem(texts.at(i)));
        // 7 is the first column after the checkbox column and the six texts (1 + 6).
        int column = 7;
        // A tick reads the same in every language; "true" read as code.
        for (const UserRights::Box& entry : UserRights::boxes()) {
            auto* item = new QTableWidgetItem(user.*(entry.flag) ? QStringLiteral("✓") : QString());
            item->setTextAlignment(Qt::AlignCenter);
            table->setItem(row, column++, item);
        }
    }
    table->resizeColumnsToContents();
}

void UserQuery::RefreshTable()
{
    ui->tableWidget_List->setRowCount(0);
    const Tool::Struct_UesrManagement& me = m_context->CurrentUser;
    QList<Tool::Struct_UesrManagement> users;
    bool ok = false;
    // A supervisor sees the operators and himself, an operator sees only himself, and any other
    // role, such as administrator, sees every account. Names are bound as parameters.
    if (me.Rights == QStringLiteral("主管"))
        ok = Tool::queryUesrManagement(users, kAll + QStringLiteral(" WHERE Rights = ? OR Name = ?"),
                                       {QStringLiteral("操作员"), me.Name});
    else if (me.Rights == QStringLiteral("操作员"))
        ok = Tool::queryUesrManagement(users, kAll + QStringLiteral(" WHERE Name = ?"), {me.Name});
    else
        ok = Tool::queryUesrManagement(users, kAll);
    // If the query fails, the table stays empty, because it was cleared above.
    if (ok)
        fill(users);
}

void UserQuery::pt_Query_clicked()
{
    const Tool::Struct_UesrManagement& me = m_context->CurrentUser;
    const QString text = ui->lineEdit_Name->text();
    // The text is wrapped in % so that LIKE matches it anywhere in a name. An empty field gives
    // "%%", which matches every name the role may see.
    const QString pattern = QStringLiteral("%") + text + QStringLiteral("%");
    QList<Tool::Struct_UesrManagement> users;
    bool ok = false;
    // Only supervisors and administrators can search. For any other role ok stays false, and the
    // method returns with the table and the log unchanged.
    if (me.Rights == QStringLiteral("主管"))
        ok = Tool::queryUesrManagement(users, kAll + QStringLiteral(" WHERE (Rights = ? OR Name = ?) AND Name LIKE ?"),
                                       {QStringLiteral("操作员"), me.Name, pattern});
    else if (me.Rights == QStringLiteral("管理员"))
        ok = Tool::queryUesrManagement(users, kAll + QStringLiteral(" WHERE Name LIKE ?"), {pattern});
    if (!ok)
        return;
    fill(users);
    audit(tr("用户查询：") + text);
}

void UserQuery::DeleteSelected()
{
    Prompt& prompt = Prompt::instance();
    const QTableWidget* table = ui->tableWidget_List;
    QStringList names;
    // A single ticked row that names the current user or "Admin" stops the whole deletion before
    // the question is asked, even when the other rows could be deleted.
    for (int row = 0; row < table->rowCount(); ++row) {
        const QCheckBox* mark = rowMark(table, row);
        if (!mark || !mark->isChecked())
            continue;
        const QString name = table->item(row, 1)->text();
        names << name;
        if (name == m_context->CurrentUser.Name) {
            prompt.warning(this, m_warning, tr("不能删除用户本身!"));
            return;
        }
        if (name == QStringLiteral("Admin")) {
            prompt.warning(this, m_warning, tr("不能删除默认用户!"));
            return;
        }
    }
    if (names.isEmpty()) {
        prompt.warning(this, m_warning, tr("请选中用户!"));
        return;
    }
    if (prompt.question(this, m_info, tr("是否删除选中的用户?"), QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::NoButton)
        != QMessageBox::Yes)
        return;

    // The deletions and the one entry naming them commit together: a
    // deletion nobody can trace is no deletion. A user removed meanwhile is
    // no deletion of ours: say it failed, and delete the others. A removed
    // account's signature leaves the reports with it.
    QStringList deleted;
    int failed = 0;
    // If a signature cannot be cleared, the lambda returns false and the whole batch rolls back.
    // When no name was deleted it returns true without writing an entry, so only the per-name
    // failures are shown.
    const bool committed = Tool::runInTransaction([&] {
        for (const QString& name : names) {
            QList<Tool::Struct_UesrManagement> users;
            if (!Tool::getUesrManagement(users, name) || users.isEmpty() || !Tool::deleteUesrManagement(name)
                || Tool::changedRows() == 0) {
                ++failed;
                continue;
            }
            if (!StoredSignatures::clearOwnedBy(users.first().Image))
                return false;
            deleted << name;
        }
        // A single entry lists the deleted names, joined by commas: deleting a and b writes
        // "删除用户：a,b".
        return deleted.isEmpty() || appendAudit(tr("删除用户：") + deleted.join(QStringLiteral(",")));
    });
    if (!committed) {
        // Nothing was deleted: one refusal with the database's reason.
        AuditedChange::refuse(this);
        RefreshTable();
        return;
    }
    // One warning is shown per name that could not be deleted, so two accounts that vanished
    // meanwhile give two warnings.
    for (int i = 0; i < failed; ++i)
        prompt.warning(this, m_warning, tr("删除数据库失败!"));
    RefreshTable();
}

void UserQuery::ModifySelected()
{
    const QList<QTableWidgetItem*> selected = ui->tableWidget_List->selectedItems();
    if (selected.isEmpty()) {
        Prompt::instance().warning(this, m_warning, tr("请选中用户!"));
        return;
    }
    // With whole-row selection, the first selected item gives the row. The account name is read
    // from column 1, and only that one account is opened.
    const QString name = ui->tableWidget_List->item(selected.first()->row(), 1)->text();
    QList<Tool::Struct_UesrManagement> users;
    // An account removed since the list was filled opens no dialog and shows no message.
    if (!Tool::getUesrManagement(users, name) || users.isEmpty())
        return;
    UserModify dialog;
    dialog.SetSystemContext(m_context, users.first());
    // A cancelled dialog leaves the table as it was and writes no entry.
    if (dialog.exec() != QDialog::Accepted)
        return;
    RefreshTable();
    audit(tr("修改用户：") + name);
}
