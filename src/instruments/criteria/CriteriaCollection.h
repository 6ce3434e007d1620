#pragma once

#include "criteria/Criteria.h"

class Collection;

// The reference channel of an acquisition instrument (a Fluke 1586A whose
// front channel carries the reference probe) as the reference thermometer.
// The instrument belongs to its creator, who opens and closes it.
class CriteriaCollection : public Criteria
{
    Q_OBJECT
public:
    explicit CriteriaCollection(Collection* collection);

    bool Open(QString port, int baud) override;
    bool GetIDN(QString& id, QString& error) override;
    bool SetProbe(QString range, QString wire, double A, double B, double C, double D, double R0,
                  double A4, double B4) override;
    bool ReadTemperature(double& value, QString& error) override;
    // Those of the readings the instrument behind it hands out.
    quint64 LastReadingTicket() const override;
    ReadingStep ReadingInStep(quint64 ticket) const override;
    bool SettleReadings() override;

private:
    Collection* SourceCollection;
};
