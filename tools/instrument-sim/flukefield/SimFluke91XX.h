#pragma once

#include "field/SimSource.h"

// Fluke dry wells 914X, 917X, 9190 and their -P models (which read with
// "READ?" and do not know "SOUR:SENS:DAT?"). The well judges its own
// stability; the control output is off until "OUTP:STAT 1".
class SimFluke91XX : public SimSource
{
    Q_OBJECT
public:
    SimFluke91XX(const QString& model, bool readWithReadQuery);

protected:
    void command(const QString& line) override;

private:
    QString m_readQuery;
};
