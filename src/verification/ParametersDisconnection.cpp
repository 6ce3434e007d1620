#include "ParametersDisconnection.h"

#include "Prompt.h"
#include "QWaiting.h"
#include "ui_ParametersDisconnection.h"

#include <QFile>
#include <QHeaderView>
#include <QThread>

ParametersDisconnection::ParametersDisconnection(QWidget* parent)
    : LoggedRunDialog(parent)
    , ui(new Ui::ParametersDisconnection)
{
    ui->setupUi(this);
    connect(this, &ParametersDisconnection::SetDialog_signals, this, &ParametersDisconnection::SetDialog_slots,
            Qt::QueuedConnection);
    connect(this, &ParametersDisconnection::MessageBox_signals, this, &ParametersDisconnection::MessageBox_slots,
            Qt::QueuedConnection);
    connect(this, &ParametersDisconnection::TableWidgetRefresh_signals, this,
            &ParametersDisconnection::TableWidgetRefresh_slots, Qt::QueuedConnection);
    connect(ui->pushButton_Query, &QPushButton::clicked, this, &ParametersDisconnection::pt_Query_clicked);
    connect(ui->pushButton_Download, &QPushButton::clicked, this, &ParametersDisconnection::pt_Download_clicked);
    connect(ui->pushButton_OK, &QPushButton::clicked, this, &ParametersDisconnection::pt_OK_clicked);
    m_tables = {ui->tableWidget_List1, ui->tableWidget_List2, ui->tableWidget_List3, ui->tableWidget_List4};
    InitFileTables();
    removeDownloads();
}

ParametersDisconnection::~ParametersDisconnection()
{
    joinWorker();
    removeDownloads();
    delete ui;
}

QString ParametersDisconnection::downloadPath(int index)
{
    return QStringLiteral("WiredData_") + QString::number(index) + QStringLiteral(".csv");
}

void ParametersDisconnection::removeDownloads()
{
    for (int i = 0; i < 4; ++i)
        QFile::remove(downloadPath(i));
}

void ParametersDisconnection::InitFileTables()
{
    for (QTableWidget* table : qAsConst(m_tables)) {
        table->setColumnCount(1);
        table->setHorizontalHeaderLabels({tr("文件名称")});
        table->verticalHeader()->setVisible(false);
        table->horizontalHeader()->setStretchLastSection(true);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
    }
}

void ParametersDisconnection::SetSystemContext(SystemContext* context)
{
    setUpRun(context);
    for (int i = m_deviceCount; i < 4; ++i)
        m_tables.at(i)->hide();
}

bool ParametersDisconnection::isWorking() const
{
    return m_worker && m_worker->isRunning();
}

void ParametersDisconnection::setButtonsEnabled(bool enabled)
{
    ui->pushButton_Query->setEnabled(enabled);
    ui->pushButton_Download->setEnabled(enabled);
    ui->pushButton_OK->setEnabled(enabled);
}

void ParametersDisconnection::joinWorker()
{
    if (!m_worker)
        return;
    m_worker->wait();
    delete m_worker;
    m_worker = nullptr;
}

void ParametersDisconnection::startWorker(std::function<void()> body)
{
    joinWorker();
    // One worker at a time uses the instrument objects.
    setButtonsEnabled(false);
    m_worker = QThread::create(std::move(body));
    m_worker->start();
}

void ParametersDisconnection::reject()
{
    if (isWorking()) {
        Prompt::instance().information(this, m_info, tr("正在与设备通讯，请稍候！"));
        return;
    }
    QDialog::reject();
}

void ParametersDisconnection::closeAll()
{
    for (Collection* collector : qAsConst(m_collectors)) {
        if (collector && collector->IsOpen())
            collector->Close();
    }
}

void ParametersDisconnection::pt_Query_clicked()
{
    startWorker([this] { QueryThread(); });
}

void ParametersDisconnection::QueryThread()
{
    QString text = tr("获取成功！");
    for (int i = 0; i < m_deviceCount; ++i) {
        const Tool::Struct_AcquisitionDevice& device = m_devices.at(i);
        Collection* collector = m_collectors.at(i);
        if (!collector || !collector->Open(device.SignalMode, device.IP_COM, device.Port_BaudRate)) {
            text = tr("设备连接失败,请重试！");
            break;
        }
        QStringList names;
        if (!collector->GetLogFiles(names)) {
            text = tr("获取文件名失败,请重试！");
            break;
        }
        emit TableWidgetRefresh_signals(i, names);
    }
    closeAll();
    emit MessageBox_signals(m_info, text);
}

void ParametersDisconnection::pt_Download_clicked()
{
    m_waiting = new QWaiting(this);
    m_waiting->SetText(tr("文件下载中，请稍等..."));
    m_waiting->show();
    removeDownloads();
    QStringList names;
    for (int i = 0; i < m_deviceCount; ++i) {
        const QList<QTableWidgetItem*> selected = m_tables.at(i)->selectedItems();
        names << (selected.isEmpty() ? QString() : selected.first()->text());
    }
    startWorker([this, names] { DownloadThread(names); });
}

void ParametersDisconnection::DownloadThread(QStringList names)
{
    QString text = tr("设备下载完成！");
    for (int i = 0; i < m_deviceCount; ++i) {
        if (names.value(i).isEmpty()) {
            text = tr("请先选中文件！");
            break;
        }
        const Tool::Struct_AcquisitionDevice& device = m_devices.at(i);
        Collection* collector = m_collectors.at(i);
        if (!collector || !collector->Open(device.SignalMode, device.IP_COM, device.Port_BaudRate)) {
            text = tr("设备连接失败,请重试！");
            break;
        }
        if (!collector->ReadLogFile(names.at(i))) {
            text = tr("下载失败，请重试！");
            break;
        }
        QFile file(downloadPath(i));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::NewOnly)) {
            text = tr("写文件失败，请重试！");
            break;
        }
        // UTF-8, the encoding the log readers read back.
        QString line;
        while (collector->ReadData(line))
            file.write(line.toUtf8() + '\n');
        file.close();
        // A transfer that stalled is not a log: it would be stored short.
        if (collector->ReadTimedOut()) {
            file.remove();
            text = tr("下载失败，请重试！");
            break;
        }
    }
    closeAll();
    emit SetDialog_signals();
    emit MessageBox_signals(m_info, text);
}

void ParametersDisconnection::SetDialog_slots()
{
    if (m_waiting) {
        m_waiting->close();
        delete m_waiting;
        m_waiting = nullptr;
    }
}

void ParametersDisconnection::MessageBox_slots(QString title, QString text)
{
    joinWorker();
    Prompt::instance().information(this, title, text);
    setButtonsEnabled(true);
}

void ParametersDisconnection::TableWidgetRefresh_slots(int index, QStringList names)
{
    QTableWidget* table = m_tables.value(index);
    if (!table)
        return;
    table->setRowCount(0);
    for (const QString& name : names) {
        const int row = table->rowCount();
        table->insertRow(row);
        table->setItem(row, 0, new QTableWidgetItem(name));
    }
    table->resizeColumnsToContents();
    table->horizontalHeader()->setStretchLastSection(true);
}

void ParametersDisconnection::pt_OK_clicked()
{
    if (isWorking())
        return;
    QStringList paths;
    for (int i = 0; i < m_deviceCount; ++i)
        paths << downloadPath(i);
    saveRun(paths);
}

QString ParametersDisconnection::mismatchMessage(const QDateTime&) const
{
    return tr("采集数据不匹配，未能保存数据！");
}

QString ParametersDisconnection::auditPrefix() const
{
    return tr("脱机导入验证数据：");
}
