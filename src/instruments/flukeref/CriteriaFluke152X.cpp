/*
 * Sends "CAL:DEV:AUTO OFF" and "UNIT:TEMP C", reads with "READ? 1", and falls back to "FETC? 1".
 */
#include "flukeref/CriteriaFluke152X.h"

CriteriaFluke152X::CriteriaFluke152X()
    : CriteriaFluke15XX(Model{{QStringLiteral("CAL:DEV:AUTO OFF\r\n"), QStringLiteral("UNIT:TEMP C\r\n")},
                              QStringLiteral("READ? 1\r\n"), QStringLiteral("FETC? 1\r\n")})
{
}
