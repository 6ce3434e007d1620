#pragma once

#include "Tool.h"

#include <QDialog>
#include <QStringList>

struct SystemContext;

namespace Ui {
class UserModify;
}

// Changes one user account. The password and the answer are never shown:
// an empty field keeps the stored one.
class UserModify : public QDialog
{
    Q_OBJECT

public:
    explicit UserModify(QWidget* parent = nullptr);
    ~UserModify() override;

    void SetSystemContext(SystemContext* context, Tool::Struct_UesrManagement user);

public slots:
    void pt_Save_clicked();
    void cb_Rights_clicked(QString role);

private:
    bool ownRecord() const;
    bool mayEdit() const;
    bool ownLimits() const;
    bool ownRightsFixed() const;
    static bool holdsEveryRightOf(const Tool::Struct_UesrManagement& editor,
                                  const Tool::Struct_UesrManagement& account);
    void limitBoxes();

    Ui::UserModify* ui;
    SystemContext* m_context = nullptr;
    Tool::Struct_UesrManagement m_record;
    QString m_info;
    QString m_warning;
    QStringList m_states;
    QStringList m_questions;
};
