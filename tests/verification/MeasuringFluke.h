#pragma once

#include "SerialAnswers.h"
#include "fluke1586a/Sim1586A.h"

// The scanning instruments of the run tests measure as real ones do: each
// scan shows in the memory some time after its timer took it (tens of
// milliseconds a channel, nearly the same every scan). Rows that pin the
// measuring time give their own; 0 shows each scan the moment it is taken.
// They answer as serial instruments do (SerialAnswers) unless asked to
// answer at once.
namespace MeasuringFluke {

constexpr int kMeasureMsPerChannel = 50;

inline Sim1586A* make(int measureMsPerChannel = kMeasureMsPerChannel, int answerMs = SerialAnswers::kDrawn)
{
    auto* sim = new Sim1586A;
    sim->setMeasureMs(measureMsPerChannel);
    sim->setFaults(SerialAnswers::faults(answerMs));
    return sim;
}

} // namespace MeasuringFluke
