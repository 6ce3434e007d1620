#pragma once

#include "Tool.h"

#include <QString>
#include <QWidget>

struct SystemContext;

namespace Ui {
class VerifyDevice;
}

// The register of the equipment under validation; a project names one of
// these devices by its serial number.
class VerifyDevice : public QWidget
{
    Q_OBJECT

public:
    explicit VerifyDevice(QWidget* parent = nullptr);
    ~VerifyDevice() override;

    void SetSystemContext(SystemContext* context);
    void RefreshTable();

public slots:
    void tw_doubleClicked(int row, int column);
    void pt_Save_clicked();
    void pt_Delete_clicked();

private:
    void InitTable();
    bool AddDevice(const Tool::Struct_VerifyDevice& device);
    bool ModifyDevice(const Tool::Struct_VerifyDevice& device);
    void audit(const QString& content);
    bool auditStored(const QString& content);

    Ui::VerifyDevice* ui;
    SystemContext* Context = nullptr;
    QString CurrentSerialNumber;
    QString TitleInformation;
    QString TitleWarning;
};
