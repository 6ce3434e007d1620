#pragma once

#include "Tool.h"

#include <QDialog>
#include <QList>
#include <QStringList>

struct SystemContext;
class QCheckBox;
class QComboBox;

namespace Ui {
class ParametersChannel;
}

// Second dialog of a verification run: the channels of every collector with
// their calibration state, which of them take part and for which project.
// "下一步" writes the run's channel list and trims each collector's
// configuration to the chosen channels.
class ParametersChannel : public QDialog
{
    Q_OBJECT

public:
    explicit ParametersChannel(QWidget* parent = nullptr);
    ~ParametersChannel() override;

    void SetSystemContext(SystemContext* context);

    // The entries that say the run's projects were made, written by whoever
    // stores their rows, inside that transaction: a project is audited as
    // new only once it exists. False when an entry could not be written.
    static bool auditNewProjects(const QList<Tool::Struct_Parameters>& records);

    QCheckBox* checkBox(int row) const;
    QComboBox* projectBox(int row) const;

public slots:
    void pt_All_clicked();
    void pt_Batch_clicked();
    void pt_OK_clicked();

private:
    void warn(const QString& text);
    int collectorOf(int row) const;
    QStringList sourcesLeavingNoChannel() const;

    Ui::ParametersChannel* ui;
    SystemContext* m_context = nullptr;
    int m_collectors = 0;
    QList<Tool::Struct_ChannelConfig> m_configs;
    QList<Tool::Struct_AcquisitionDevice> m_devices;
    QList<QStringList> m_states;
    QList<QStringList> m_offsets;
    QStringList m_rowOffsets;
    QStringList m_rowNumbers;
    QStringList m_rowLabels;
    QStringList m_rowUnits;
    QStringList m_projects;
    QString m_info;
    QString m_warning;
};
