#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <atomic>

// The words the calibration worker and its dialog share. Each is written by
// one side and polled by the other; the writer finishes its work first and
// sets the word second, the reader reads the word first.
struct CalibrationHandshake
{
    enum Judge { Wait = 0, GoOn = 1, Redo = 2, Abort = 3 };

    std::atomic<int> judgeState{Wait};
    // The operator's stop has a word of its own, so a judgement written at
    // the same moment cannot swallow it.
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> messageAck{true};
    std::atomic<bool> fieldStable{false};
    std::atomic<bool> savePending{false};
    std::atomic<int> countDown{0};
    // The reference typed by the operator when there is no reference
    // instrument; the worker reads it once per sample.
    std::atomic<double> manualReference{0.0};

    // Written by the dialog before it clears savePending.
    bool saveFailed = false;
    QList<QPair<QString, double>> offsetsToWrite;

    bool aborted() const { return stopRequested.load() || judgeState.load() == Abort; }
    void reset()
    {
        judgeState = Wait;
        stopRequested = false;
        messageAck = true;
        fieldStable = false;
        savePending = false;
        countDown = 0;
        saveFailed = false;
        offsetsToWrite.clear();
    }
};
