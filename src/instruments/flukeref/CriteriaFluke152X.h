#pragma once

#include "flukeref/CriteriaFluke15XX.h"

// Fluke 1523, and channel 1 of a 1524.
class CriteriaFluke152X : public CriteriaFluke15XX
{
    Q_OBJECT
public:
    CriteriaFluke152X();

protected:
    using CriteriaFluke15XX::CriteriaFluke15XX;
};
