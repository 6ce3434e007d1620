/*
 * Keeps QIntValidator's validation and ranges; only fixup differs, replacing whatever text it gets
 * with the lower bound.
 */
#include "DIntValidator.h"

DIntValidator::DIntValidator(int bottom, int top, QObject* parent)
    : QIntValidator(bottom, top, parent)
{
}

QValidator::State DIntValidator::validate(QString& input, int& pos) const
{
    return QIntValidator::validate(input, pos);
}

void DIntValidator::fixup(QString& input) const
{
    input = QString::number(bottom());
}

void DIntValidator::setRange(int bottom, int top)
{
    QIntValidator::setRange(bottom, top);
}
