#pragma once

#include <QString>

// One project of a verification run; the same meaning as the columns of the
// same names of a stored run.
struct ProjectRecord
{
    QString Name;
    QString Remarks;
    QString VerifySerialNumber;
    QString Type;
    QString T0;
    QString Z;
    QString CalcMode;
    QString CalcValue;
    QString LayoutName;
};
