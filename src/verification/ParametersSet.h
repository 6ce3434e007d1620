#pragma once

#include "Tool.h"

#include <QDialog>
#include <QList>

struct SystemContext;

namespace Ui {
class ParametersSet;
}

// Settings of one project of a verification run: name, remark, verification
// device, sterilisation type with T0 and z, start mode of the F value and
// layout. Writes its slot of the context only when every check passed.
class ParametersSet : public QDialog
{
    Q_OBJECT

public:
    explicit ParametersSet(QWidget* parent = nullptr);
    ~ParametersSet() override;

    void SetSystemContext(SystemContext* context, int index);

public slots:
    void cb_Type_clicked(QString text);
    void cb_Mode_clicked(QString text);
    void pt_OK_clicked();

private:
    void warn(const QString& text);

    Ui::ParametersSet* ui;
    SystemContext* m_context = nullptr;
    int m_index = 0;
    QList<Tool::Struct_VerifyDevice> m_devices;
    QString m_info;
    QString m_warning;
};
