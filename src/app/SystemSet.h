#pragma once

#include "RestoreWorker.h"

#include <QStringList>
#include <QWidget>

#include <memory>

class QWaiting;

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
    // The worker's check ended: the copy is put in place or refused.
    void restoreChecked();
    bool restoreFrom(const RestoreWorker::Result& checked, QString& kept);
    void stopRestore();
    // The lines that name how a backup's tables differ from this version's
    // and what it holds that the program never makes.
    static QString unfitness(const QList<DatabaseLayout::Gap>& gaps, const QList<DatabaseLayout::Foreign>& foreign,
                             bool writeAheadLog);

    Ui::SystemSet* ui;
    SystemContext* m_context = nullptr;
    QString m_info;
    QString m_warning;
    QStringList m_languages;
    QStringList m_accuracies;
    std::unique_ptr<RestoreWorker> m_restore;
    QString m_restoreSource;
    // The database the program ran on when the restore began: the one it replaces.
    RestoreTakeIn::Candidate m_running;
    QWaiting* m_waiting = nullptr;
    int m_stopper = 0;
};
