#pragma once

#include "drywell/FieldRmhbTank.h"

// RMHB-11-R to RMHB-15-R: the temperature is read with "r", answered "r:".
class FieldRmhbTankR : public FieldRmhbTank
{
    Q_OBJECT
public:
    FieldRmhbTankR();
};
