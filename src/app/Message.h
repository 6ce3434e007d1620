/*
 * Declares a dialog that owns its designer form, with one private slot for OK.
 */
#pragma once

#include <QDialog>

namespace Ui {
class Message;
}

// The contact box.
class Message : public QDialog
{
    Q_OBJECT

public:
    explicit Message(QWidget* parent = nullptr);
    ~Message() override;

private slots:
    void pt_OK_clicked();

private:
    Ui::Message* ui;
};
