/*
 * Builds the dialog from its designer form and closes it on OK; the form dies with it.
 */
#include "Message.h"

#include "ui_Message.h"

Message::Message(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::Message)
{
    ui->setupUi(this);
    connect(ui->pushButton_OK, &QPushButton::clicked, this, &Message::pt_OK_clicked);
}

Message::~Message()
{
    delete ui;
}

void Message::pt_OK_clicked()
{
    close();
}
