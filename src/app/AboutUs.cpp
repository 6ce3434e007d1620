/*
 * Builds the about dialog from its generated form, shows a given version, and closes when OK is
 * clicked.
 */
#include "AboutUs.h"

#include "ui_AboutUs.h"

AboutUs::AboutUs(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::AboutUs)
{
    ui->setupUi(this);
    connect(ui->pushButton_OK, &QPushButton::clicked, this, &AboutUs::pt_OK_clicked);
}

AboutUs::~AboutUs()
{
    delete ui;
}

void AboutUs::setVersion(const QString& version)
{
    // Replaces the label's whole text with the translated prefix and the version.
    ui->label_2->setText(tr("版本：") + version);
}

void AboutUs::pt_OK_clicked()
{
    close();
}
