#pragma once

#include "collection/Collection.h"
#include "CriteriaConnection.h"
#include "FieldConnection.h"
#include "Tool.h"

#include <QList>
#include <QStringList>

// What the calibration worker needs to know, copied before it starts so
// that it reads nothing the GUI thread may change.
struct CalibrationPlan
{
    Tool::Struct_AcquisitionDevice device;
    FieldConnection field;
    CriteriaConnection criteria;
    QList<double> setPoints;
    int scanInterval = 1;        // T, seconds
    int stabilityTime = 0;       // minutes
    double stabilityTemp = 0.0;
    int calibrationTime = 0;     // minutes
    int delay = 0;               // minutes
    bool coolingState = false;
    double cooling = 0.0;
    QStringList channelNumbers;  // every channel of the configuration
    QList<QList<Collection::Channel>> batches;
};
