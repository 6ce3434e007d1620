#pragma once

#include <QStringList>
#include <QWidget>

struct SystemContext;

namespace Ui {
class SystemSet;
}

// General and backup settings, manual backup and restore of the database.
class SystemSet : public QWidget
{
    Q_OBJECT

public:
    explicit SystemSet(QWidget* parent = nullptr);
    ~SystemSet() override;

    void SetSystemContext(SystemContext* context);
    void Retranslate();

signals:
    void SQListClose_signals();
    void SQListOpen_signals();
    void Language_signals(QString language);

public slots:
    void pt_Set_clicked();
    void pt_AutoBackup_clicked();
    void pt_Select1_clicked();
    void pt_Backups_clicked();
    void pt_Recovery_clicked();

private:
    void audit(const QString& content);
    bool auditStored(const QString& content);
    // What the user is told when a setting was not stored, with the
    // database's words for it when it gave any; the log keeps them too.
    static QString notStored();
    bool restoreFrom(const QString& chosen, QString& kept);

    Ui::SystemSet* ui;
    SystemContext* m_context = nullptr;
    QString m_info;
    QString m_warning;
    QStringList m_languages;
    QStringList m_accuracies;
};
