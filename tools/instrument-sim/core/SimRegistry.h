#pragma once

#include <QString>
#include <QStringList>

class SimInstrument;

// The simulated models by name (the model strings the program stores).
QStringList simModelNames();
// A new simulator for the model, or nullptr. The caller owns it.
SimInstrument* createSimInstrument(const QString& model);
