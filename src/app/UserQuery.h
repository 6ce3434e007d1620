#pragma once

#include "Tool.h"

#include <QWidget>

struct SystemContext;

namespace Ui {
class UserQuery;
}

// Lists the accounts the logged-in role may see and carries the delete and
// modify actions of the ribbon.
class UserQuery : public QWidget
{
    Q_OBJECT

public:
    explicit UserQuery(QWidget* parent = nullptr);
    ~UserQuery() override;

    void SetSystemContext(SystemContext* context);
    void RefreshTable();
    void DeleteSelected();
    void ModifySelected();

public slots:
    void pt_Query_clicked();

private:
    void fill(const QList<Tool::Struct_UesrManagement>& users);
    void audit(const QString& content);
    // For a change's own transaction: false when the entry was not stored.
    bool appendAudit(const QString& content);

    Ui::UserQuery* ui;
    SystemContext* m_context = nullptr;
    QString m_info;
    QString m_warning;
};
