#pragma once

#include "Tool.h"

#include <QDialog>

namespace Ui {
class FirstRun;
}

// Asks once, on a newly created database, for the password of the default
// account "Admin".
class FirstRun : public QDialog
{
    Q_OBJECT

public:
    explicit FirstRun(QWidget* parent = nullptr);
    ~FirstRun() override;

    QString password() const;

    // The default account: administrator with every right.
    static Tool::Struct_UesrManagement administrator(const QString& password);

private slots:
    void pt_OK_clicked();

private:
    Ui::FirstRun* ui;
    QString m_password;
};
