#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class LoggedRunStore;
class QTableWidget;
class QThread;
class QWaiting;
struct SystemContext;

namespace Ui {
class ParametersDisconnection;
}

// An offline verification run: lists the log files the run's instruments
// hold, downloads one chosen file per instrument into "WiredData_<i>.csv" in
// the working directory and stores the run from those files. The query and
// the download run on a worker thread owned by the dialog; while one runs
// the buttons are disabled and the dialog cannot be closed. The download
// files live only as long as the dialog.
class ParametersDisconnection : public QDialog
{
    Q_OBJECT
public:
    explicit ParametersDisconnection(QWidget* parent = nullptr);
    ~ParametersDisconnection() override;

    void SetSystemContext(SystemContext* context);

    // Whether a query or a download is running.
    bool isWorking() const { return m_worker != nullptr; }
    // "WiredData_<index>.csv", relative to the working directory.
    static QString downloadPath(int index);

public slots:
    void reject() override;
    void pt_Query_clicked();
    void pt_Download_clicked();
    void pt_OK_clicked();

signals:
    void SetDialog_signals();
    void MessageBox_signals(QString title, QString text);
    void TableWidgetRefresh_signals(int index, QStringList names);

private slots:
    void SetDialog_slots();
    void MessageBox_slots(QString title, QString text);
    void TableWidgetRefresh_slots(int index, QStringList names);

private:
    void InitFileTables();
    void QueryThread();
    void DownloadThread(QStringList names);
    void removeDownloads();
    void startWorker(std::function<void()> work);
    void setButtonsEnabled(bool on);
    void closeOpenCollectors();
    void stopForExit();
    QTableWidget* table(int index) const;

    std::unique_ptr<Ui::ParametersDisconnection> ui;
    SystemContext* m_context = nullptr;
    std::unique_ptr<LoggedRunStore> m_store;
    std::unique_ptr<QThread> m_worker;
    QWaiting* m_waiting = nullptr;
    std::atomic<bool> m_stop{false};
    int m_stopper = -1;
};
