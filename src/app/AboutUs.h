#pragma once

#include <QDialog>

namespace Ui {
class AboutUs;
}

// The about box: names, version and rights line of the program.
class AboutUs : public QDialog
{
    Q_OBJECT

public:
    explicit AboutUs(QWidget* parent = nullptr);
    ~AboutUs() override;

    void setVersion(const QString& version);

private slots:
    void pt_OK_clicked();

private:
    Ui::AboutUs* ui;
};
