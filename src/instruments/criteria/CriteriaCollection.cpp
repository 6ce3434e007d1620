#include "criteria/CriteriaCollection.h"

#include "collection/Collection.h"
#include "field/ReplyNumber.h"

CriteriaCollection::CriteriaCollection(Collection* collection)
    : SourceCollection(collection)
{
    SourceMode = 10;
}

bool CriteriaCollection::Open(QString, int)
{
    // From now on every scan of the instrument starts with the reference.
    if (SourceCollection)
        SourceCollection->EnableReferenceChannel();
    return true;
}

bool CriteriaCollection::GetIDN(QString& id, QString& error)
{
    if (!SourceCollection) {
        error = Criteria::tr("未定义设备！");
        return false;
    }
    return SourceCollection->GetIDN(id);
}

bool CriteriaCollection::SetProbe(QString range, QString wire, double A, double B, double C, double D, double R0,
                                  double A4, double B4)
{
    if (!SourceCollection)
        return false;
    // Full precision: six fixed decimals would cut CVD and ITS-90
    // coefficients such as -5.775e-07 to nothing.
    auto text = &ReplyNumber::fullPrecision;
    return SourceCollection->SetReferenceChannel(range, wire, text(A), text(B), text(C), text(D), text(R0),
                                                 text(A4), text(B4));
}

bool CriteriaCollection::ReadTemperature(double& value, QString& error)
{
    if (!SourceCollection) {
        error = Criteria::tr("未定义设备！");
        return false;
    }
    QString text;
    if (!SourceCollection->GetReferenceData(text))
        return false;
    // No reference reading yet, or not a number: no temperature, never 0.
    return ReplyNumber::parse(text, value);
}

quint64 CriteriaCollection::LastReadingTicket() const
{
    return SourceCollection ? SourceCollection->LastReadingTicket() : 0;
}

ReadingStep CriteriaCollection::ReadingInStep(quint64 ticket) const
{
    return SourceCollection ? SourceCollection->ReadingInStep(ticket) : ReadingStep::Refuted;
}

bool CriteriaCollection::SettleReadings()
{
    return !SourceCollection || SourceCollection->SettleReadings();
}
