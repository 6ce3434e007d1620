#pragma once

#include "drywell/FieldRmhbDry.h"

// RMQW-21-R/22-R/23-R: the temperature is read with "READ?".
class FieldRmhbDryR : public FieldRmhbDry
{
    Q_OBJECT
public:
    FieldRmhbDryR();
};
