#pragma once

#include "Tool.h"
#include "collection/Collection.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Ui {
class ChannelConfigAdd;
}

// The channel table editor of a new configuration: one row per channel,
// cell editors whose choices come from the model's driver, batch setting of
// ticked rows, coefficient import from an INI file, and the checks before
// the configuration is stored.
class ChannelConfigAdd : public QDialog
{
    Q_OBJECT

public:
    explicit ChannelConfigAdd(QWidget* parent = nullptr);
    ~ChannelConfigAdd() override;

    // The driver stays owned by the caller.
    void SetChannelConfig(Collection* device, const Tool::Struct_ChannelConfig& config);
    // Writes the audit entry of the stored configuration (its name given);
    // it runs inside the transaction of the store and its failure undoes it.
    void setAudit(std::function<bool(const QString&)> audit) { m_audit = std::move(audit); }

    // The driver's channel numbers for count and modules, less those of the
    // external reference sensor ("101", and "111" when it takes two).
    static QStringList OfferedChannels(Collection* device, int count, const QString& modules, int reference);
    static QList<Collection::Channel> BuildChannelList(const Tool::Struct_ChannelConfig& config);

    enum Column {
        ColCheck, ColIndex, ColNumber, ColLabel, ColType, ColRange, ColWire, ColM, ColB, ColUnit,
        ColA_C0, ColB_C1, ColC_C2, ColD_C3, ColR0_C4, ColA4_C5, ColB4_C6, ColumnCount
    };

public slots:
    void pt_All_clicked();
    void pt_Batch_clicked();
    void pt_Import_clicked();
    void pt_Save_clicked();
    void pt_Cancel_clicked();
    void tw_cellClicked(int row, int column);
    void tw_cellDoubleClicked(int row, int column);

private:
    void ApplyBatchValues(const QStringList& values);
    void OpenComboEditor(const QStringList& choices);
    void OpenLineEditor(bool numbers);
    void CommitComboEditor();
    void CommitLineEditor();
    void commitOpenEditor();
    bool isThermocoupleOnly() const;
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    QCheckBox* checkBox(int row) const;
    Tool::Struct_ChannelConfig collect() const;
    bool checkNumbers(const Tool::Struct_ChannelConfig& config);
    void refuse(const QString& text);

    Ui::ChannelConfigAdd* ui;
    Tool::Struct_ChannelConfig m_config;
    Collection* m_device = nullptr;
    std::function<bool(const QString&)> m_audit;
    int m_reference = 0;
    bool m_editing = false;
    int m_editRow = 0;
    int m_editColumn = 0;
    QString m_editText;
    QComboBox* m_combo = nullptr;
    QLineEdit* m_line = nullptr;
    QList<int> m_ticked;
    QString m_information;
    QString m_warning;
};
