/*
 * Gives the defaults for reference types that no driver serves. Opening and closing succeed, and
 * every instrument operation fails without touching its error text. Readings carry ticket 0 and
 * count as Confirmed, so settling has nothing to do and succeeds.
 */
#include "criteria/Criteria.h"

Criteria::Criteria()
    : QObject(nullptr)
{
}

Criteria::~Criteria() = default;

bool Criteria::Open(QString, int)
{
    return true;
}

bool Criteria::Close()
{
    return true;
}

bool Criteria::ReadData(QString&)
{
    return false;
}

bool Criteria::WriteData(QString)
{
    return false;
}

bool Criteria::GetIDN(QString&, QString&)
{
    return false;
}

bool Criteria::SetProbe(QString, QString, double, double, double, double, double, double, double)
{
    return false;
}

bool Criteria::ReadTemperature(double&, QString&)
{
    return false;
}

quint64 Criteria::LastReadingTicket() const
{
    return 0;
}

ReadingStep Criteria::ReadingInStep(quint64) const
{
    return ReadingStep::Confirmed;
}

bool Criteria::SettleReadings()
{
    return true;
}
