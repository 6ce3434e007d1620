#pragma once

#include <QLoggingCategory>

// One category for the driver messages the daily log relies on ("读取失败：" ...).
Q_DECLARE_LOGGING_CATEGORY(lcInstruments)
// Raw bytes on the wire, off unless asked for ("hm.instruments.wire.debug=true"):
// a long run would otherwise fill the daily log with every frame.
Q_DECLARE_LOGGING_CATEGORY(lcInstrumentWire)
