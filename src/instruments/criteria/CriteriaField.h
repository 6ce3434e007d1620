#pragma once

#include "criteria/Criteria.h"

class Field;

// The temperature source's own reading as the reference thermometer. The
// source belongs to its creator, who opens and closes it.
class CriteriaField : public Criteria
{
    Q_OBJECT
public:
    explicit CriteriaField(Field* field);

    bool GetIDN(QString& id, QString& error) override;
    bool SetProbe(QString range, QString wire, double A, double B, double C, double D, double R0,
                  double A4, double B4) override;
    bool ReadTemperature(double& value, QString& error) override;
    // Those of the readings the instrument behind it hands out.
    quint64 LastReadingTicket() const override;
    ReadingStep ReadingInStep(quint64 ticket) const override;
    bool SettleReadings() override;

private:
    Field* SourceField;
};
