#pragma once

#include "flukeref/CriteriaFluke152X.h"

// Channel 2 of a Fluke 1524.
class CriteriaFluke152X_2 : public CriteriaFluke152X
{
    Q_OBJECT
public:
    CriteriaFluke152X_2();
};
