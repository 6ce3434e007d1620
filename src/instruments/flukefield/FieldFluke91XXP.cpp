/*
 * Reads with "READ?"; everything else comes from FieldFluke91XX.
 */
#include "flukefield/FieldFluke91XXP.h"

FieldFluke91XXP::FieldFluke91XXP()
    : FieldFluke91XX(QStringLiteral("READ?\r\n"))
{
}
