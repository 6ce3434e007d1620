#pragma once

#include "Tool.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class Collection;
class QCheckBox;

namespace Ui {
class ChannelConfigNew;
}

// Starts a new channel configuration: name, count, model, modules and the
// cold-junction compensation. The driver of the chosen model supplies the
// lists and the channel limit; "下一步" hands both to the channel table
// editor, and the dialog is accepted once the editor has stored the result.
class ChannelConfigNew : public QDialog
{
    Q_OBJECT

public:
    explicit ChannelConfigNew(QWidget* parent = nullptr);
    ~ChannelConfigNew() override;

    QString FileName;
    // Writes the audit entry of the stored configuration (its name given);
    // handed to the editor, where it runs inside the store's transaction.
    void setAudit(std::function<bool(const QString&)> audit) { m_audit = std::move(audit); }

    // The record "下一步" hands on, built from the form.
    Tool::Struct_ChannelConfig BuildRecord() const;

public slots:
    void cb_Mode_clicked(const QString& model);
    void cb_Type_clicked(const QString& type);
    void cb_Way_clicked(const QString& mode);
    void pt_Next_clicked();
    void pt_Cancel_clicked();

private:
    bool CheckNewConfig(const Tool::Struct_ChannelConfig& record);
    void fillSensorLists(const QString& type);
    void refuse(const QString& text);
    std::function<bool(const QString&)> m_audit;

    Ui::ChannelConfigNew* ui;
    std::unique_ptr<Collection> m_device;
    QList<QCheckBox*> m_modules;
    QString m_information;
    QString m_warning;
};
