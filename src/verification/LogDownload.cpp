#include "LogDownload.h"

#include "collection/Collection.h"

#include <QDebug>
#include <QFile>

LogDownload::Result LogDownload::run(Collection& collector, const QString& name, const QString& path,
                                     const std::atomic<bool>* stop)
{
    if (!collector.ReadLogFile(name))
        return Result::RequestFailed;
    // A file of that name is an old download the dialog could not remove;
    // appending to it or replacing it would mix two logs.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qDebug() << "下载文件无法创建：" << path << file.errorString();
        return Result::FileFailed;
    }
    bool written = true;
    QString line;
    while (collector.ReadData(line)) {
        if (stop && stop->load()) {
            file.close();
            file.remove();
            return Result::Stopped;
        }
        if (written) {
            QByteArray bytes = line.toUtf8();
            bytes.append('\n');
            written = file.write(bytes) == bytes.size();
        }
    }
    written = file.flush() && written;
    file.close();
    if (!written) {
        qDebug() << "下载文件写入失败：" << path;
        file.remove();
        return Result::FileFailed;
    }
    // Only an empty line ends a transfer; a time-out leaves a log that lacks
    // its end, and storing from it would fail later at some step without
    // telling why.
    if (!collector.ReadDataEnded()) {
        qDebug() << "下载中断：" << name;
        file.remove();
        return Result::Stalled;
    }
    return Result::Done;
}
