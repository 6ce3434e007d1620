#pragma once

#include <QString>
#include <QtGlobal>

// Appends every message of the process, from any thread, to the log file of
// the day ("log_yyyy-MM-dd.log" in the working directory, UTF-8). The file
// is the program's account's alone (0600 from its creation) and is never
// opened through a link; one that others could open is replaced by a new
// private file holding its lines. A line that cannot go there goes to the
// standard error output, and so does every line once the working folder's
// file system has shown a new private file open to others (fixed modes).
void MessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);

// The working folder the start refuses: from now on no log is made or
// written in it, every line goes to the standard error output.
void MessageHandlerRefuseFolder();
