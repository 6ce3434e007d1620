#pragma once

#include "ReportSettings.h"
#include "Tool.h"

#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>

class QComboBox;
struct SystemContext;

namespace Ui {
class VerificationReportSet;
}

// Edits a report page's ReportSettings in place: signature mode, verifier
// and reviewer (each confirmed with that user's own password), print time,
// logo and verification device. Verification-report mode offers the device
// flag; calibration-report mode ties the mode list to its check box.
class VerificationReportSet : public QDialog
{
    Q_OBJECT

public:
    explicit VerificationReportSet(QWidget* parent = nullptr);
    ~VerificationReportSet() override;

    void SetSystemContext(SystemContext* context, ReportSettings* settings, bool verificationMode);

public slots:
    void pt_Time_clicked(int state);
    void pt_Logo_clicked(int state);
    void pt_Device_clicked(int state);
    void pt_Autograph_clicked(int state);
    void pt_Mode_clicked(QString text);
    void pt_Verifier_clicked(QString text);
    void pt_Reviewer_clicked(QString text);

private:
    // Takes a signature, and the time, after its owner's password; a
    // refusal puts the list back on the field's entry.
    void confirmSignature(const QString& text, QString& field, QString& time, const QString& audit,
                          QComboBox* list);
    static void showSigner(QComboBox* list, const QString& field);
    QString operatorName() const;
    void audit(const QString& content);
    bool storeSetting(const QList<QPair<QString, QString>>& rows, const QString& entry);

    Ui::VerificationReportSet* ui;
    bool m_verificationMode = false;
    ReportSettings* m_settings = nullptr;
    SystemContext* m_context = nullptr;
    QList<Tool::Struct_UesrManagement> m_users;
    const QStringList m_modes{QStringLiteral("全部手签"), QStringLiteral("首尾手签"), QStringLiteral("电子签名")};
};
