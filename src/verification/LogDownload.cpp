#include "LogDownload.h"

#include "collection/Collection.h"

#include <QDebug>
#include <QFile>

namespace {
LogDownload::Result failed(QFile& file, LogDownload::Result result, QString* detail, const QString& why)
{
    file.close();
    file.remove();
    if (detail)
        *detail = why;
    return result;
}
} // namespace

LogDownload::Result LogDownload::run(Collection& collector, const QString& name, const QString& path,
                                     const std::atomic<bool>* cancel, QString* detail, qint64 maxBytes)
{
    if (!collector.ReadLogFile(name))
        return Result::RequestFailed;
    // A file of that name is an old download the dialog could not remove;
    // appending to it or replacing it would mix two logs.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qDebug() << "下载文件无法创建：" << path << file.errorString();
        if (detail)
            *detail = file.errorString();
        return Result::FileFailed;
    }
    qint64 total = 0;
    QString line;
    while (collector.ReadData(line)) {
        if (cancel && cancel->load(std::memory_order_acquire)) {
            qDebug() << "下载已取消：" << name;
            return failed(file, Result::Cancelled, detail, QString());
        }
        QByteArray bytes = line.toUtf8();
        bytes.append('\n');
        total += bytes.size();
        if (total > maxBytes) {
            qDebug() << "下载超出上限：" << name << maxBytes;
            return failed(file, Result::TooLarge, detail, QString());
        }
        // Stops at the first failed write (a full disk): reading on would
        // only keep the instrument talking for nothing.
        if (file.write(bytes) != bytes.size()) {
            qDebug() << "下载文件写入失败：" << path << file.errorString();
            return failed(file, Result::FileFailed, detail, file.errorString());
        }
    }
    if (!file.flush()) {
        qDebug() << "下载文件写入失败：" << path << file.errorString();
        return failed(file, Result::FileFailed, detail, file.errorString());
    }
    file.close();
    if (cancel && cancel->load(std::memory_order_acquire))
        return failed(file, Result::Cancelled, detail, QString());
    // Only an empty line ends a transfer; a time-out leaves a log that lacks
    // its end, and storing from it would fail later at some step without
    // telling why.
    if (!collector.ReadDataEnded()) {
        qDebug() << "下载中断：" << name;
        return failed(file, Result::Stalled, detail, collector.ReadDataFailure());
    }
    return Result::Done;
}
