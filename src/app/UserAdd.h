#pragma once

#include "Tool.h"

#include <QStringList>
#include <QWidget>

struct SystemContext;

namespace Ui {
class UserAdd;
}

// Creates a user account with the roles and rights the logged-in user may
// hand out.
class UserAdd : public QWidget
{
    Q_OBJECT

public:
    explicit UserAdd(QWidget* parent = nullptr);
    ~UserAdd() override;

    void SetSystemContext(SystemContext* context);

public slots:
    void pt_Save_clicked();
    void cb_Rights_clicked(QString role);

private:
    Ui::UserAdd* ui;
    SystemContext* m_context = nullptr;
    Tool::Struct_UesrManagement m_record;
    QString m_info;
    QString m_warning;
    QStringList m_questions;
};
