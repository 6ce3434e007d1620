/*
 * Dry-well variant that reads its temperature with "READ?" instead of "t"; everything else is
 * inherited.
 */
#include "drywell/FieldRmhbDryR.h"

FieldRmhbDryR::FieldRmhbDryR()
    : FieldRmhbDry(QStringLiteral("READ?\r\n"))
{
}
