/*
 * Sets the unit and reads with "FETC?"; the empty fallback means no other query.
 */
#include "flukeref/CriteriaFluke155X.h"

CriteriaFluke155X::CriteriaFluke155X()
    : CriteriaFluke15XX(Model{{QStringLiteral("UNIT:TEMP C\r\n")}, QStringLiteral("FETC?\r\n"), QString()})
{
}
