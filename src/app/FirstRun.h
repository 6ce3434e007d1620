#pragma once

#include "Tool.h"

#include <QDialog>

namespace Ui {
class FirstRun;
}

// Asks once, on a newly created database, for the password of the default
// account "Admin" and for its security question and answer, so that a
// forgotten password can be replaced later.
class FirstRun : public QDialog
{
    Q_OBJECT

public:
    explicit FirstRun(QWidget* parent = nullptr);
    ~FirstRun() override;

    QString password() const;
    QString problem() const;
    QString answer() const;

    // The default account: administrator with every right. Without a
    // question it carries "初始用户", which the forgotten-password path
    // refuses.
    static Tool::Struct_UesrManagement administrator(const QString& password, const QString& problem = QString(),
                                                     const QString& answer = QString());

private slots:
    void pt_OK_clicked();

private:
    Ui::FirstRun* ui;
    QString m_password;
    QString m_problem;
    QString m_answer;
};
