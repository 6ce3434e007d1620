#pragma once

#include "LoggedRunDialog.h"

#include <QStringList>

namespace Ui {
class ParametersImport;
}

// Stores a verification run from log files the user picks, one per run
// instrument.
class ParametersImport : public LoggedRunDialog
{
    Q_OBJECT

public:
    explicit ParametersImport(QWidget* parent = nullptr);
    ~ParametersImport() override;

    void SetSystemContext(SystemContext* context);
    QStringList chosenPaths() const { return m_paths; }

public slots:
    void pt_Set1_clicked();
    void pt_Set2_clicked();
    void pt_Set3_clicked();
    void pt_Set4_clicked();
    void pt_OK_clicked();

protected:
    QString mismatchMessage(const QDateTime& step) const override;
    QString auditPrefix() const override;
    void announceSaved() override;

private:
    void choose(int k);

    Ui::ParametersImport* ui;
    QStringList m_paths;
};
