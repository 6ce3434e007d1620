#pragma once

#include "flukefield/FieldFluke91XX.h"

// Fluke 914X-P and 917X-P: the temperature is read with "READ?".
class FieldFluke91XXP : public FieldFluke91XX
{
    Q_OBJECT
public:
    FieldFluke91XXP();
};
