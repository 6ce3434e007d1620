#include "LogDownload.h"

#include "collection/Collection.h"

#include <QDebug>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <unistd.h>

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
    // Unbuffered, with lines gathered here: a failed write then reports the
    // system's reason ("No space left on device"), which QFile's own buffer
    // loses.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        qDebug() << "下载文件无法创建：" << path << file.errorString();
        return Result::FileFailed;
    }
    qint64 total = 0;
    QByteArray pending;
    // A short write says nothing; writing the rest again fails with the reason.
    const auto writeOut = [&file, &pending] {
        qint64 done = 0;
        while (done < pending.size()) {
            const qint64 n = file.write(pending.constData() + done, pending.size() - done);
            if (n <= 0)
                return false;
            done += n;
        }
        pending.clear();
        return true;
    };
    QString line;
    while (collector.ReadData(line)) {
        if (cancel && cancel->load(std::memory_order_acquire)) {
            qDebug() << "下载已取消：" << name;
            return failed(file, Result::Cancelled, detail, QString());
        }
        const int before = pending.size();
        pending += line.toUtf8();
        pending += '\n';
        total += pending.size() - before;
        if (total > maxBytes) {
            qDebug() << "下载超出上限：" << name << maxBytes;
            return failed(file, Result::TooLarge, detail, QString());
        }
        // Stops at the first failed write (a full disk): reading on would
        // only keep the instrument talking for nothing.
        if (pending.size() >= 64 * 1024 && !writeOut()) {
            qDebug() << "下载文件写入失败：" << path << file.errorString();
            return failed(file, Result::FileFailed, detail, file.errorString());
        }
    }
    if (!writeOut()) {
        qDebug() << "下载文件写入失败：" << path << file.errorString();
        return failed(file, Result::FileFailed, detail, file.errorString());
    }
    // On the disk before it is called complete: the log is stored from this
    // file, and may have been the instrument's only copy.
    if (::fsync(file.handle()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        qDebug() << "下载文件写入失败：" << path << why;
        return failed(file, Result::FileFailed, detail, why);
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
