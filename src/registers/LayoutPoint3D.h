#pragma once

#include <QString>

// One sensor point of the 3D view; y is the height of its layer.
struct LayoutPoint3D
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    QString label;
};
