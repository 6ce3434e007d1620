#pragma once

#include "Tool.h"

#include <QDialog>
#include <QList>
#include <QStringList>

struct SystemContext;
class QComboBox;

namespace Ui {
class ParametersMode;
}

// First dialog of a verification run: how the run acquires (online,
// offline, import), its projects, its collectors with their calibration
// sources, and its period. Commits into the context only when accepted.
class ParametersMode : public QDialog
{
    Q_OBJECT

public:
    enum class Verdict { Ok, Missing, Duplicate, OfflineNotSupported, MixedModels, NoSource };

    explicit ParametersMode(QWidget* parent = nullptr);
    ~ParametersMode() override;

    void SetSystemContext(SystemContext* context);

    // The collector check over the entries and source texts of the first
    // collectors; offline is true in mode "脱机", noSource the displayed "空".
    static Verdict checkCollectors(const QStringList& entries, const QStringList& sources, bool offline,
                                   const QString& noSource);

public slots:
    void cb_Mode_clicked(QString text);
    void cb_Device_clicked(QString text);
    void cb_Project_clicked(QString text);
    void cb_Device1_clicked(int index);
    void cb_Device2_clicked(int index);
    void cb_Device3_clicked(int index);
    void cb_Device4_clicked(int index);
    void pt_Set1_clicked();
    void pt_Set2_clicked();
    void pt_Set3_clicked();
    void pt_OK_clicked();

private:
    void fillCollectors();
    void fillSources(int collector, int index);
    void openProject(int slot);
    void warn(const QString& text);

    Ui::ParametersMode* ui;
    SystemContext* m_context = nullptr;
    QList<Tool::Struct_AcquisitionDevice> m_candidates;
    QList<QComboBox*> m_collectors;
    QList<QComboBox*> m_sources;
    QString m_info;
    QString m_warning;
};
