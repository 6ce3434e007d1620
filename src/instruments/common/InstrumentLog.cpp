#include "common/InstrumentLog.h"

Q_LOGGING_CATEGORY(lcInstruments, "hm.instruments")
