#pragma once

#include "LoggedRunDialog.h"

#include <QStringList>

class QTableWidget;
class QThread;
class QWaiting;

namespace Ui {
class ParametersDisconnection;
}

// The offline run: lists the logs the instruments kept, downloads one per
// instrument into "WiredData_<i>.csv" and stores the run from them. The
// query and the download run on worker threads owned by the dialog; while
// one runs, the three buttons are disabled and the dialog does not close.
class ParametersDisconnection : public LoggedRunDialog
{
    Q_OBJECT

public:
    explicit ParametersDisconnection(QWidget* parent = nullptr);
    ~ParametersDisconnection() override;

    void SetSystemContext(SystemContext* context);
    bool isWorking() const;
    static QString downloadPath(int index);

signals:
    void SetDialog_signals();
    void MessageBox_signals(QString title, QString text);
    void TableWidgetRefresh_signals(int index, QStringList names);

public slots:
    void pt_Query_clicked();
    void pt_Download_clicked();
    void pt_OK_clicked();
    void SetDialog_slots();
    void MessageBox_slots(QString title, QString text);
    void TableWidgetRefresh_slots(int index, QStringList names);
    void reject() override;

protected:
    QString mismatchMessage(const QDateTime& step) const override;
    QString auditPrefix() const override;

private:
    void InitFileTables();
    void removeDownloads();
    void setButtonsEnabled(bool enabled);
    void startWorker(std::function<void()> body);
    void joinWorker();
    void QueryThread();
    void DownloadThread(QStringList names);
    void closeAll();

    Ui::ParametersDisconnection* ui;
    QList<QTableWidget*> m_tables;
    QWaiting* m_waiting = nullptr;
    QThread* m_worker = nullptr;
};
