/*
 * Channel 2 sets only the unit and reads with "READ? 2", falling back to "FETC? 2".
 */
#include "flukeref/CriteriaFluke152X_2.h"

CriteriaFluke152X_2::CriteriaFluke152X_2()
    : CriteriaFluke152X(Model{{QStringLiteral("UNIT:TEMP C\r\n")}, QStringLiteral("READ? 2\r\n"),
                            QStringLiteral("FETC? 2\r\n")})
{
}
