#pragma once

#include <QDialog>
#include <QString>

namespace Ui {
class ChannelConfigOpen;
}

// Lists the stored channel configurations; a double click picks one.
class ChannelConfigOpen : public QDialog
{
    Q_OBJECT

public:
    explicit ChannelConfigOpen(QWidget* parent = nullptr);
    ~ChannelConfigOpen() override;

    QString FileName;

public slots:
    void pt_TableWidget_clicked(int row, int column);

private:
    void LoadConfigList();

    Ui::ChannelConfigOpen* ui;
};
