#pragma once

#include "core/SimFaults.h"

// The text instruments of the run tests answer as real serial ones do: each
// answer begins 100-450 ms after its question (drawn per answer, on the
// installed clock) and its bytes follow at 9600 baud. A drift of the
// driver's proof of a reading, or of the run's timing, that only shows with
// answers that slow is caught there and not on the bench. Rows that pin the
// answer time give their own; kAtOnce answers as fast as the link goes.
namespace SerialAnswers {

constexpr int kDrawn = -1;
constexpr int kAtOnce = 0;

// The faults of an instrument answering after `answerMs` (kDrawn: drawn from
// 100-450 ms), every other fault off.
inline SimFaults faults(int answerMs = kDrawn)
{
    SimFaults f;
    f.serialLine = answerMs != kAtOnce;
    if (answerMs > 0)
        f.answerMinMs = f.answerMaxMs = answerMs;
    return f;
}

} // namespace SerialAnswers
