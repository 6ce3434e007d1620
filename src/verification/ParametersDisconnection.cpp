/*
 * Runs an offline verification dialog for up to four instruments. Query opens each instrument on a
 * worker thread and lists its log files. Download then fetches the file selected in each table
 * into that instrument's download path, and OK stores the run from those files through
 * LoggedRunStore. The worker reports only through three signals connected to the dialog's own
 * slots, so table and message updates happen in the GUI thread. A non-null m_worker marks a
 * running job: it blocks the buttons and closing, and MessageBox_slots joins the thread and clears
 * it. SetSystemContext must be called first, because every button does nothing until the store
 * exists.
 */
#include "ParametersDisconnection.h"
#include "ui_ParametersDisconnection.h"

#include "ExitHook.h"
#include "LogDownload.h"
#include "LoggedRunStore.h"
#include "Prompt.h"
#include "QWaiting.h"
#include "SystemContext.h"
#include "Tool.h"
#include "collection/Collection.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QThread>

namespace {
// There are exactly four file tables and download paths, indexed 0 to 3.
const int MaxDevices = 4;
}

ParametersDisconnection::ParametersDisconnection(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::ParametersDisconnection>())
{
    ui->setupUi(this);
    connect(ui->pushButton_Query, &QPushButton::clicked, this, &ParametersDisconnection::pt_Query_clicked);
    connect(ui->pushButton_Download, &QPushButton::clicked, this, &ParametersDisconnection::pt_Download_clicked);
    connect(ui->pushButton_OK, &QPushButton::clicked, this, &ParametersDisconnection::pt_OK_clicked);
    // Emitted by the worker: delivered queued, in the GUI thread.
    connect(this, &ParametersDisconnection::SetDialog_signals, this, &ParametersDisconnection::SetDialog_slots);
    connect(this, &ParametersDisconnection::MessageBox_signals, this, &ParametersDisconnection::MessageBox_slots);
    connect(this, &ParametersDisconnection::TableWidgetRefresh_signals, this,
            &ParametersDisconnection::TableWidgetRefresh_slots);
    InitFileTables();
    // Files left by an earlier dialog are removed, so a save cannot pick up a stale download.
    removeDownloads();
    // Leaving the program from the lock screen must not end it under a
    // download that is still writing its file.
    m_stopper = ExitHook::addStopper([this] { stopForExit(); });
}

ParametersDisconnection::~ParametersDisconnection()
{
    // The hook is removed first, so it cannot call stopForExit on a dialog being destroyed; the
    // worker is then joined, because it uses the dialog's members.
    ExitHook::removeStopper(m_stopper);
    if (m_worker)
        m_worker->wait();
    delete m_waiting;
    removeDownloads();
}

QString ParametersDisconnection::downloadPath(int index)
{
    // Index 2 gives "WiredData_2.csv", relative to the working directory.
    return QStringLiteral("WiredData_%1.csv").arg(index);
}

QTableWidget* ParametersDisconnection::table(int index) const
{
    QTableWidget* tables[] = {ui->tableWidget_List1, ui->tableWidget_List2, ui->tableWidget_List3,
                              ui->tableWidget_List4};
    // An index outside 0 to 3 gives null, which TableWidgetRefresh_slots checks for.
    return index >= 0 && index < MaxDevices ? tables[index] : nullptr;
}

void ParametersDisconnection::InitFileTables()
{
    for (int i = 0; i < MaxDevices; ++i) {
        QTableWidget* t = table(i);
        t->setColumnCount(1);
        t->setHorizontalHeaderLabels({tr("文件名称")});
        t->verticalHeader()->setVisible(false);
        t->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setSelectionBehavior(QAbstractItemView::SelectRows);
    }
}

void ParametersDisconnection::SetSystemContext(SystemContext* context)
{
    m_context = context;
    m_store = std::make_unique<LoggedRunStore>(LoggedRunStore::fromContext(*context));
    // With two devices, tables 2 and 3 are hidden.
    for (int i = m_store->deviceCount(); i < MaxDevices; ++i)
        table(i)->hide();
}

void ParametersDisconnection::removeDownloads()
{
    // All four paths are removed whatever the device count; a missing file is simply not removed.
    for (int i = 0; i < MaxDevices; ++i)
        QFile::remove(downloadPath(i));
}

// Ends a query or download as closing the dialog after it would: the
// instruments closed, no partial download file left behind.
void ParametersDisconnection::stopForExit()
{
    // The flag is set before joining, so the download loop and LogDownload::run can end early; a
    // query does not check it and is waited out to its end.
    m_stop = true;
    if (m_worker) {
        m_worker->wait();
        m_worker.reset();
    }
    removeDownloads();
}

void ParametersDisconnection::setButtonsEnabled(bool on)
{
    ui->pushButton_Query->setEnabled(on);
    ui->pushButton_Download->setEnabled(on);
    ui->pushButton_OK->setEnabled(on);
}

void ParametersDisconnection::reject()
{
    // The worker uses the instrument objects the dialog owns.
    if (m_worker)
        return;
    // Escape and the window close button both reach reject, so returning above keeps the dialog
    // open while a job runs.
    QDialog::reject();
}

void ParametersDisconnection::startWorker(std::function<void()> work)
{
    setButtonsEnabled(false);
    // Callers start a worker only when none is running, so no running thread is replaced; the
    // unique_ptr owns the thread until MessageBox_slots or stopForExit joins and resets it.
    m_worker.reset(QThread::create(std::move(work)));
    m_worker->start();
}

void ParametersDisconnection::pt_Query_clicked()
{
    if (!m_store || m_worker)
        return;
    startWorker([this] { QueryThread(); });
}

void ParametersDisconnection::closeOpenCollectors()
{
    // Only collectors that report themselves open are closed, so this is right after a loop
    // stopped early.
    for (int i = 0; i < m_store->deviceCount(); ++i) {
        Collection* c = m_store->collector(i);
        if (c && c->IsOpen())
            c->Close();
    }
}

// Worker thread: reads only the device records and instrument objects, which
// stay as they are while it runs, and reports through the three signals.
void ParametersDisconnection::QueryThread()
{
    // The text starts as success and is replaced by the first failure. The break leaves later
    // instruments unqueried, and their tables keep their earlier rows.
    QString text = tr("获取成功！");
    for (int i = 0; i < m_store->deviceCount(); ++i) {
        const Tool::Struct_AcquisitionDevice& d = m_store->run().devices.at(i);
        Collection* c = m_store->collector(i);
        // A missing instrument object counts as a connection failure.
        if (!c || !c->Open(d.SignalMode, d.IP_COM, d.Port_BaudRate)) {
            text = tr("设备连接失败,请重试！");
            break;
        }
        QStringList names;
        if (!c->GetLogFiles(names)) {
            text = tr("获取文件名失败,请重试！");
            break;
        }
        emit TableWidgetRefresh_signals(i, names);
    }
    // Every collector is closed whether the loop finished or broke.
    closeOpenCollectors();
    emit MessageBox_signals(tr("提示"), text);
}

void ParametersDisconnection::pt_Download_clicked()
{
    if (!m_store || m_worker)
        return;
    // The selection is read here in the GUI thread into names, so the worker never touches a
    // widget.
    setButtonsEnabled(false);
    m_waiting = new QWaiting(this);
    m_waiting->SetText(tr("文件下载中，请稍等..."));
    m_waiting->show();
    removeDownloads();
    QStringList names;
    for (int i = 0; i < m_store->deviceCount(); ++i) {
        const QList<QTableWidgetItem*> selected = table(i)->selectedItems();
        // The tables have one column, so the first selected item is the file name; no selection
        // gives an empty name.
        names << (selected.isEmpty() ? QString() : selected.first()->text());
    }
    startWorker([this, names] { DownloadThread(names); });
}

void ParametersDisconnection::DownloadThread(QStringList names)
{
    QString text = tr("设备下载完成！");
    // The loop ends once the exit stop is requested.
    for (int i = 0; i < m_store->deviceCount() && !m_stop; ++i) {
        // An empty name stops the loop, and files already downloaded for earlier instruments stay
        // on disk.
        if (names.value(i).isEmpty()) {
            text = tr("请先选中文件！");
            break;
        }
        const Tool::Struct_AcquisitionDevice& d = m_store->run().devices.at(i);
        Collection* c = m_store->collector(i);
        if (!c || !c->Open(d.SignalMode, d.IP_COM, d.Port_BaudRate)) {
            text = tr("设备连接失败,请重试！");
            break;
        }
        // The stop flag is passed in, so a transfer can end midway.
        const LogDownload::Result result = LogDownload::run(*c, names.at(i), downloadPath(i), &m_stop);
        if (result == LogDownload::Result::Stopped)
            break;
        if (result == LogDownload::Result::FileFailed) {
            text = tr("写文件失败，请重试！");
            break;
        }
        // Any result other than Done reports a general download failure.
        if (result != LogDownload::Result::Done) {
            text = tr("下载失败，请重试！");
            break;
        }
    }
    closeOpenCollectors();
    if (m_stop)
        return;  // the program is ending; nobody is there to read a message
    // Both signals are queued to the same receiver, so the waiting box closes before the message
    // appears.
    emit SetDialog_signals();
    emit MessageBox_signals(tr("提示"), text);
}

void ParametersDisconnection::SetDialog_slots()
{
    // A query creates no waiting box, so this may be null.
    if (m_waiting) {
        m_waiting->close();
        delete m_waiting;
        m_waiting = nullptr;
    }
}

void ParametersDisconnection::MessageBox_slots(QString title, QString text)
{
    // The final message is the worker's last act.
    if (m_worker) {
        // The message is the worker's last emit, so the join is short, and the reset clears the
        // running state before the buttons come back.
        m_worker->wait();
        m_worker.reset();
    }
    Prompt::instance().information(this, title, text);
    setButtonsEnabled(true);
}

void ParametersDisconnection::TableWidgetRefresh_slots(int index, QStringList names)
{
    QTableWidget* t = table(index);
    if (!t)
        return;
    // Earlier rows are dropped, so the table holds exactly the latest list.
    t->setRowCount(0);
    for (const QString& name : names) {
        const int row = t->rowCount();
        t->insertRow(row);
        t->setItem(row, 0, new QTableWidgetItem(name));
    }
    t->resizeColumnsToContents();
    t->horizontalHeader()->setStretchLastSection(true);
}

void ParametersDisconnection::pt_OK_clicked()
{
    if (!m_store || m_worker)
        return;
    QStringList paths;
    // Every device gets a path, downloaded or not; save reports a failure that is then shown.
    for (int i = 0; i < m_store->deviceCount(); ++i)
        paths << downloadPath(i);
    // The save runs synchronously in the GUI thread, so the wait cursor covers it.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const LoggedRunStore::Failure failure =
        m_store->save(paths, m_context->CurrentUser.Name, tr("数据验证"), tr("脱机导入验证数据："));
    QApplication::restoreOverrideCursor();
    if (failure != LoggedRunStore::Failure::None) {
        Prompt::instance().information(this, tr("提示"), m_store->failureText(failure));
        return;
    }
    // The dialog closes only after a save with no failure.
    accept();
}
