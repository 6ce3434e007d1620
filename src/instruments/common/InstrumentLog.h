#pragma once

#include <QLoggingCategory>

// One category for the whole instrument subsystem. Raw frames and bytes go
// out at debug level only ("hm.instruments.debug=true" to see them); the
// driver messages the log files rely on ("读取失败：" ...) use qDebug as well.
Q_DECLARE_LOGGING_CATEGORY(lcInstruments)
