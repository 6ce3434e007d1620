#pragma once

#include <QString>

#include <atomic>

class Collection;

// Downloads one log file from an open instrument into a new local file, line
// by line as the driver hands the lines back. The file is written in UTF-8,
// the encoding the log readers read. Blocking; for worker threads.
class LogDownload
{
public:
    enum class Result {
        Done,          // the instrument ended the transfer; the file is complete
        RequestFailed, // the request could not be sent
        FileFailed,    // the file exists already, cannot be created or written
        Stalled,       // the transfer stopped before its end; the file was removed
        Stopped,       // stop was set between two lines; the file was removed
    };

    static Result run(Collection& collector, const QString& name, const QString& path,
                      const std::atomic<bool>* stop = nullptr);
};
