/*
 * Defines both driver categories; wire messages below info are off by default.
 */
#include "common/InstrumentLog.h"

Q_LOGGING_CATEGORY(lcInstruments, "hm.instruments")
Q_LOGGING_CATEGORY(lcInstrumentWire, "hm.instruments.wire", QtInfoMsg)
