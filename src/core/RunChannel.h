#pragma once

#include <QString>

// One channel chosen for a verification run.
struct RunChannel
{
    int DeviceIndex = 0;
    int ProjectIndex = 0;
    QString State;
    QString Offset;
    QString Number;
    QString Label;
    QString Unit;
};
