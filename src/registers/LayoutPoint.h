#pragma once

#include <QList>
#include <QString>

// One sensor point of a layer, in units of the outline's half size, measured
// from the outline's centre to the dot's top-left corner.
struct LayoutPoint
{
    float x = 0.0f;
    float y = 0.0f;
    QString label;
};
