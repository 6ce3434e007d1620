#pragma once

#include <QString>
#include <QtGlobal>

#include <atomic>

class Collection;

// Downloads one log file from an open instrument into a new local file, line
// by line as the driver hands the lines back. The file is written in UTF-8,
// the encoding the log readers read. Blocking; for worker threads. Whatever
// ends a download before the instrument does leaves no file behind.
class LogDownload
{
public:
    enum class Result {
        Done,          // the instrument ended the transfer; the file is complete
        RequestFailed, // the request could not be sent
        FileFailed,    // the file exists already, cannot be created or written (disk full)
        Stalled,       // the transfer stopped before its end
        TooLarge,      // the transfer went past the size limit
        Cancelled,     // the user stopped it
    };

    // Far above what a real instrument's log memory holds (a few megabytes):
    // a transfer that goes past it is a device that does not stop.
    static constexpr qint64 MaxBytes = qint64(128) * 1024 * 1024;

    // `cancel`, when given, is looked at after every line. `detail` receives
    // the reason of a failure where there is more to say (the file error,
    // the driver's read failure).
    static Result run(Collection& collector, const QString& name, const QString& path,
                      const std::atomic<bool>* cancel = nullptr, QString* detail = nullptr,
                      qint64 maxBytes = MaxBytes);
};
