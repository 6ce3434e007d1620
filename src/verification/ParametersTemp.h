#pragma once

#include <QDialog>
#include <QStringList>

struct SystemContext;
class QTableWidget;

// "通道确认": one reading per run channel, confirmed by the user before an
// online run starts acquiring. Closing it counts as "不正常".
class ParametersTemp : public QDialog
{
    Q_OBJECT

public:
    explicit ParametersTemp(QWidget* parent = nullptr);

    void SetSystemContext(SystemContext* context, QStringList readings);
    QTableWidget* table() const { return m_table; }

public slots:
    void pt_OK_clicked();
    void pt_Cancel_clicked();

private:
    SystemContext* m_context = nullptr;
    QTableWidget* m_table = nullptr;
};
