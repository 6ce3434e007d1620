/*
 * Declares the 1551/1552 readout, whose command row its constructor fills.
 */
#pragma once

#include "flukeref/CriteriaFluke15XX.h"

// Fluke 1551 and 1552.
class CriteriaFluke155X : public CriteriaFluke15XX
{
    Q_OBJECT
public:
    CriteriaFluke155X();
};
