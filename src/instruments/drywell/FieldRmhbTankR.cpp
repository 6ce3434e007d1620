/*
 * Bath variant whose temperature query is "r", answered with the "r:" prefix.
 */
#include "drywell/FieldRmhbTankR.h"

FieldRmhbTankR::FieldRmhbTankR()
    : FieldRmhbTank(QStringLiteral("r\r\n"), QStringLiteral("r:"))
{
}
