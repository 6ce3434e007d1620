#pragma once

#include <QString>
#include <QtGlobal>

// Appends every message of the process, from any thread, to the log file of
// the day ("log_yyyy-MM-dd.log" in the working directory, UTF-8).
void MessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
