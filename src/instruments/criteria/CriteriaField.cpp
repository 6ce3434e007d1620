/*
 * Hands the reference role to a temperature source. Identification, readings, tickets and settling
 * go to the Field, while Open and Close keep the base's do-nothing success. Without a Field,
 * identification and reading fail with a fixed error text, the ticket is 0, every ticket is
 * Refuted and settling succeeds.
 */
#include "criteria/CriteriaField.h"

#include "field/Field.h"

CriteriaField::CriteriaField(Field* field)
    : SourceField(field)
{
    SourceMode = 20;
}

bool CriteriaField::GetIDN(QString& id, QString& error)
{
    if (!SourceField) {
        error = Criteria::tr("未定义设备！");
        return false;
    }
    return SourceField->GetIDN(id, error);
}

// Probe settings are accepted and dropped, so the source's own reading is used as it comes.
bool CriteriaField::SetProbe(QString, QString, double, double, double, double, double, double, double)
{
    return true;
}

bool CriteriaField::ReadTemperature(double& value, QString& error)
{
    if (!SourceField) {
        error = Criteria::tr("未定义设备！");
        return false;
    }
    return SourceField->ReadTemperature(value, error);
}

quint64 CriteriaField::LastReadingTicket() const
{
    return SourceField ? SourceField->LastReadingTicket() : 0;
}

ReadingStep CriteriaField::ReadingInStep(quint64 ticket) const
{
    return SourceField ? SourceField->ReadingInStep(ticket) : ReadingStep::Refuted;
}

bool CriteriaField::SettleReadings()
{
    return !SourceField || SourceField->SettleReadings();
}
